#include "toolkit/dbgrid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <algorithm>

#include "toolkit/dataset_model_p.h"
#include "toolkit/grids_p.h"
#include "toolkit/gridview_p.h"

namespace virno::toolkit {

using griddetail::ColumnLayout;
using griddetail::DataSetModel;
using griddetail::dispatch;
using griddetail::GridView;

namespace {

// How a classic grid's column shows in the model.
ColumnLayout LayoutOf(const TColumn& column) {
    return {column.FieldName(), column.Title().Caption(), column.Title().Alignment(),
            column.Title().Bold()};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TColumnTitle

std::string TColumnTitle::Caption() const {
    return caption_ ? *caption_ : column_.FieldName();
}

void TColumnTitle::SetCaption(const std::string& caption) {
    caption_ = caption;
    column_.grid_.ApplyColumn(column_);
}

void TColumnTitle::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    column_.grid_.ApplyColumn(column_);
}

bool TColumnTitle::Bold() const {
    return bold_ ? *bold_ : column_.grid_.TitleBold();
}

void TColumnTitle::SetBold(bool bold) {
    bold_ = bold;
    column_.grid_.ApplyColumn(column_);
}

// ---------------------------------------------------------------------------------------------
// TColumn

int TColumn::Index() const {
    const auto& items = grid_.columns_.items_;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

void TColumn::SetFieldName(const std::string& name) {
    fieldName_ = name;
    grid_.ApplyColumns();
}

db::Field* TColumn::Field() const {
    db::Query* query = grid_.DataSet();
    return query && query->active() ? query->findField(fieldName_) : nullptr;
}

void TColumn::SetWidth(int width) {
    width_ = width;
    grid_.ApplyColumn(*this);
}

void TColumn::SetVisible(bool visible) {
    visible_ = visible;
    grid_.ApplyColumn(*this);
}

// ---------------------------------------------------------------------------------------------
// TDBGridColumns

// The first added column replaces the columns made from the fields.
TColumn* TDBGridColumns::Add() {
    if (!defined_) {
        items_.clear();
        defined_ = true;
    }
    items_.push_back(std::unique_ptr<TColumn>(new TColumn(grid_)));
    grid_.ApplyColumns();
    return items_.back().get();
}

void TDBGridColumns::Clear() {
    items_.clear();
    defined_ = false;
    grid_.MakeColumnsFromFields();
    grid_.ApplyColumns();
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(TComponent* owner, TControl* parent, std::string name)
    : TableGridControl(owner, parent, std::move(name),
                       new GridView(griddetail::parentWidget(parent))),
      columns_(*this) {
    ShowRowsIn(static_cast<GridView*>(Widget()));
    ConnectTitles();
    KeepColumnsOnReset();
    SetColor(colors::kWindow);
    ApplyOptions();
    Widget()->show();
}

TDBGrid::~TDBGrid() {
    ReleaseRows();
}

// A click on a title fires OnTitleClick; the user's resizing of a column is the column's width.
void TDBGrid::ConnectTitles() {
    GridView* view = View();
    QHeaderView* titles = view->horizontalHeader();
    QObject::connect(titles, &QHeaderView::sectionClicked, view, [this](int section) {
        dispatch(this, [this, section] {
            if (OnTitleClick && section >= 0 && section < columns_.Count())
                OnTitleClick(columns_[section]);
        });
    });
    QObject::connect(titles, &QHeaderView::sectionResized, view,
                     [this](int section, int, int size) {
                         if (!applying_ && section >= 0 && section < columns_.Count())
                             columns_[section]->width_ = size;
                     });
}

// A new model layout sizes the sections anew: the columns' settings come back.
void TDBGrid::KeepColumnsOnReset() {
    DataSetModel* model = &Model();
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, View(),
                     [this] { applying_ = true; });
    QObject::connect(model, &QAbstractItemModel::modelReset, View(), [this] {
        applying_ = false;
        for (const auto& column : columns_.items_)
            ApplyColumn(*column);
    });
}

void TDBGrid::activeChanged() {
    if (!columns_.Defined()) {
        MakeColumnsFromFields();
        ApplyColumns();
    }
    TableGridControl::activeChanged();
}

// One column per field, titled with the field's name, as wide as the field's values or its title.
void TDBGrid::MakeColumnsFromFields() {
    columns_.items_.clear();
    db::Query* query = DataSet();
    if (!query || !query->active()) return;
    const QFontMetrics cells(Widget()->font());
    QFont bold = Widget()->font();
    bold.setBold(titleBold_);
    const QFontMetrics titles(bold);
    for (int i = 0; i < query->fieldCount(); ++i) {
        const db::Field& field = query->field(i);
        int characters = 10;
        if (field.kind() == db::FieldKind::Text && field.size() > 0)
            characters = std::min(field.size(), 64);
        auto* column = new TColumn(*this);
        column->fieldName_ = field.name();
        column->width_ = std::max(characters * cells.averageCharWidth(),
                                  titles.horizontalAdvance(qs(field.name()))) +
                         8;
        columns_.items_.emplace_back(column);
    }
}

void TDBGrid::ApplyColumns() {
    std::vector<ColumnLayout> layout;
    for (const auto& column : columns_.items_)
        layout.push_back(LayoutOf(*column));
    Model().SetColumns(std::move(layout));
}

// Shows one column's settings; a hidden column leaves the current cell.
void TDBGrid::ApplyColumn(const TColumn& column) {
    const int index = column.Index();
    applying_ = true;
    const bool shown = ShowColumn(index, LayoutOf(column), column.Width(), column.Visible());
    applying_ = false;
    if (shown && !column.Visible() && View()->currentIndex().column() == index)
        View()->Follow(false);
}

int TDBGrid::VisibleColumnCount() const {
    return static_cast<int>(std::count_if(columns_.items_.begin(), columns_.items_.end(),
                                          [](const auto& column) { return column->Visible(); }));
}

// The logical column of the current cell, or the one it would take (-1 without a view).
int TDBGrid::LogicalOfSelected() const {
    GridView* view = View();
    if (!view) return -1;
    return view->currentIndex().isValid() ? view->currentIndex().column() : view->WantedColumn();
}

int TDBGrid::SelectedIndex() const {
    const int logical = LogicalOfSelected();
    int visible = 0;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (!columns_[i]->Visible()) continue;
        if (i == logical) return visible;
        ++visible;
    }
    return -1;
}

void TDBGrid::SetSelectedIndex(int index) {
    GridView* view = View();
    if (!view) return;
    int visible = 0;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (!columns_[i]->Visible()) continue;
        if (visible++ == index) {
            view->SelectColumn(i);
            return;
        }
    }
}

TColumn* TDBGrid::SelectedColumn() const {
    const int logical = LogicalOfSelected();
    return logical >= 0 && logical < columns_.Count() ? columns_[logical] : nullptr;
}

void TDBGrid::SetOptions(const TDBGridOptions& options) {
    options_ = options;
    ApplyOptions();
}

void TDBGrid::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    ApplyOptions();
}

void TDBGrid::SetTitleBold(bool bold) {
    titleBold_ = bold;
    for (const auto& column : columns_.items_)
        ApplyColumn(*column);
}

void TDBGrid::ApplyOptions() {
    GridView* view = View();
    if (!view) return;
    SetEditable(options_.editing && !readOnly_);
    view->horizontalHeader()->setVisible(options_.titles);
    view->verticalHeader()->setVisible(options_.indicator);
    view->horizontalHeader()->setSectionResizeMode(options_.columnResize ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    view->setShowGrid(options_.colLines || options_.rowLines);
    view->setTabKeyNavigation(options_.tabs);
    view->setSelectionBehavior(options_.rowSelect ? QAbstractItemView::SelectRows
                                                  : QAbstractItemView::SelectItems);
    view->Follow(false);
}

}  // namespace virno::toolkit
