#include "toolkit/cxgridtableview.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "toolkit/cxgrid.h"
#include "toolkit/cxgridfooter_p.h"
#include "toolkit/dataset_model_p.h"
#include "toolkit/grids_p.h"
#include "toolkit/gridview_p.h"
#include "toolkit/number_format.h"

namespace virno::toolkit {

using griddetail::ColumnLayout;
using griddetail::DataSetModel;
using griddetail::GridView;

namespace {

// How a table view's column shows in the model; the view's titles are never bold.
ColumnLayout LayoutOf(const TcxGridDBColumn& column) {
    return {column.FieldName(), column.Caption(), column.HeaderAlignmentHorz() | Qt::AlignVCenter,
            false};
}

std::optional<QColor> ColorOf(const std::optional<unsigned>& value) {
    if (!value) return std::nullopt;
    return colors::toQColor(*value);
}

// A style's font: the view's font with the style's family, size and boldness where it gives them.
QFont FontOf(const TcxStyle& style, QFont font) {
    if (!style.fontName.empty()) font.setFamily(qs(style.fontName));
    if (style.fontSize > 0) font.setPointSize(style.fontSize);
    if (style.bold) font.setBold(true);
    return font;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TcxGridDBColumn

TcxGridDBColumn::TcxGridDBColumn(TComponent* owner, TcxGridDBTableView* view, std::string name)
    : TComponent(owner, std::move(name)), view_(view) {
    if (!view_) return;
    view_->columns_.push_back(this);
    view_->ApplyColumns();
}

TcxGridDBColumn::~TcxGridDBColumn() {
    if (view_) view_->ColumnGone(this);
}

int TcxGridDBColumn::Index() const {
    if (!view_) return -1;
    const auto& columns = view_->columns_;
    const auto it = std::find(columns.begin(), columns.end(), this);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

void TcxGridDBColumn::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}

void TcxGridDBColumn::SetFieldName(const std::string& name) {
    fieldName_ = name;
    if (view_) view_->ApplyColumns();
}

db::Field* TcxGridDBColumn::Field() const {
    db::Query* query = view_ ? view_->DataSet() : nullptr;
    return query && query->active() ? query->findField(fieldName_) : nullptr;
}

void TcxGridDBColumn::SetWidth(int width) {
    width_ = width;
    Changed();
}

void TcxGridDBColumn::SetHeaderAlignmentHorz(Qt::Alignment alignment) {
    headerAlignment_ = alignment;
    Changed();
}

void TcxGridDBColumn::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

void TcxGridDBColumn::Changed() {
    if (view_) view_->ApplyColumn(*this);
}

// ---------------------------------------------------------------------------------------------
// TcxGridDBTableView

TcxGridDBTableView::TcxGridDBTableView(TComponent* owner, TcxGrid* grid, std::string name)
    : TableGridControl(owner, grid, std::move(name), new QWidget(griddetail::parentWidget(grid))),
      grid_(grid) {
    BuildBox();
    ConnectFooter();
    ConnectColumns();
    SetOptionsData(optionsData_);
    SetOptionsView(optionsView_);
    ApplyLooks();
    JoinGrid();
    Widget()->show();
}

TcxGridDBTableView::~TcxGridDBTableView() {
    for (TcxGridDBColumn* column : columns_)
        column->view_ = nullptr;
    LeaveGrid();
    ReleaseRows();
}

// The view's widget holds the table of rows over the footer.
void TcxGridDBTableView::BuildBox() {
    QWidget* box = Widget();
    auto* table = new GridView(box);
    footer_ = new griddetail::FooterBar(this, table, box);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(footer_);
    box->setFocusProxy(table);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->dblClickOnRowsOnly = true;
    table->horizontalHeader()->setSectionsClickable(false);
    ShowRowsIn(table);
}

// The columns' settings come back when the model is laid out anew; the user's resizing of a shown
// column is the column's width.
void TcxGridDBTableView::ConnectColumns() {
    QObject::connect(&Model(), &QAbstractItemModel::modelReset, Widget(), [this] {
        for (TcxGridDBColumn* column : columns_)
            column->Changed();
    });
    QObject::connect(View()->horizontalHeader(), &QHeaderView::sectionResized, View(),
                     [this](int section, int, int size) {
                         if (section >= 0 && section < ColumnCount() && !Model().Busy() &&
                             Column(section)->Visible())
                             Column(section)->width_ = size;
                     });
}

// The footer is painted anew when the rows, the columns' widths or the scrolling change.
void TcxGridDBTableView::ConnectFooter() {
    QWidget* footer = footer_;
    const auto repaint = [footer] { footer->update(); };
    DataSetModel* model = &Model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, footer, repaint);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, footer, repaint);
    QObject::connect(model, &QAbstractItemModel::modelReset, footer, repaint);
    QObject::connect(View()->horizontalHeader(), &QHeaderView::sectionResized, footer, repaint);
    QObject::connect(View()->horizontalScrollBar(), &QScrollBar::valueChanged, footer, repaint);
}

// A view made for a grid fills it, shown while a level shows it.
void TcxGridDBTableView::JoinGrid() {
    if (!grid_) return;
    grid_->views_.push_back(this);
    SetAlign(TAlign::Client);
    grid_->ShowActiveView();
}

// The grid and its levels forget the view.
void TcxGridDBTableView::LeaveGrid() {
    if (!grid_) return;
    std::erase(grid_->views_, this);
    for (TcxGridLevel* level : grid_->levels_) {
        if (level->view_ == this) level->view_ = nullptr;
    }
    grid_->ShowActiveView();
}

int TcxGridDBTableView::FocusedRowIndex() const {
    GridView* table = View();
    return table && table->currentIndex().isValid() ? table->currentIndex().row() : -1;
}

void TcxGridDBTableView::SetOptionsData(const TcxGridOptionsData& options) {
    optionsData_ = options;
    SetEditable(options.editing);
}

void TcxGridDBTableView::SetOptionsView(const TcxGridOptionsView& options) {
    optionsView_ = options;
    if (footer_) footer_->setVisible(options.footer);
}

void TcxGridDBTableView::AddFooterSummary(TcxGridDBColumn* column, TcxSummaryKind kind,
                                          std::string format) {
    summaries_.push_back({column, kind, std::move(format)});
    if (footer_) footer_->update();
}

std::string TcxGridDBTableView::FooterText(const TcxGridDBColumn* column) const {
    std::string text;
    for (const TcxGridFooterSummaryItem& item : summaries_) {
        if (item.column != column || !Model().Open()) continue;
        switch (item.kind) {
            case TcxSummaryKind::Count:
                text += FormatFloat(item.format, Model().RecordCount());
                break;
        }
    }
    return text;
}

// A column that goes takes its summaries with it.
void TcxGridDBTableView::ColumnGone(TcxGridDBColumn* column) {
    std::erase(columns_, column);
    std::erase_if(summaries_,
                  [column](const TcxGridFooterSummaryItem& item) { return item.column == column; });
    ApplyColumns();
}

void TcxGridDBTableView::ApplyColumns() {
    std::vector<ColumnLayout> layout;
    for (const TcxGridDBColumn* column : columns_)
        layout.push_back(LayoutOf(*column));
    Model().SetColumns(std::move(layout));
}

void TcxGridDBTableView::ApplyColumn(const TcxGridDBColumn& column) {
    if (!ShowColumn(column.Index(), LayoutOf(column), column.Width(), column.Visible())) return;
    if (footer_) footer_->update();
}

// ---------------------------------------------------------------------------------------------
// Looks

void TcxGridDBTableView::SetStyleSheet(const TcxGridTableViewStyleSheet* sheet) {
    styleSheet_ = sheet;
    ApplyLooks();
}

void TcxGridDBTableView::ApplyLooks() {
    if (!View()) return;
    const TcxGridTableViewStyles plain;
    const TcxGridTableViewStyles& styles = styleSheet_ ? styleSheet_->Styles() : plain;
    ApplyRowLooks(styles);
    ApplyHeaderLooks(styles);
    ApplyFooterLooks(styles);
}

// Odd and even rows (each colour from the content's where the row's style gives none), the
// content's font, and the selected row, active and inactive.
void TcxGridDBTableView::ApplyRowLooks(const TcxGridTableViewStyles& styles) {
    auto either = [&](const TcxStyle& style, auto member) {
        return style.*member ? ColorOf(style.*member) : ColorOf(styles.content.*member);
    };
    griddetail::RowLooks looks;
    looks.oddBackground = either(styles.contentOdd, &TcxStyle::color);
    looks.evenBackground = either(styles.contentEven, &TcxStyle::color);
    looks.oddText = either(styles.contentOdd, &TcxStyle::textColor);
    looks.evenText = either(styles.contentEven, &TcxStyle::textColor);
    Model().SetLooks(looks);
    GridView* table = View();
    table->setFont(FontOf(styles.content, Widget()->font()));

    QPalette palette = table->palette();
    for (auto [group, style] : {std::pair{QPalette::Active, &styles.selection},
                                std::pair{QPalette::Inactive, &styles.inactive}}) {
        if (auto background = ColorOf(style->color))
            palette.setColor(group, QPalette::Highlight, *background);
        if (auto text = ColorOf(style->textColor))
            palette.setColor(group, QPalette::HighlightedText, *text);
    }
    table->setPalette(palette);
}

// The column titles: the header style's colours, as a Qt style sheet of the sections, and its
// font.
void TcxGridDBTableView::ApplyHeaderLooks(const TcxGridTableViewStyles& styles) {
    QHeaderView* header = View()->horizontalHeader();
    QString sheet;
    if (auto background = ColorOf(styles.header.color))
        sheet += "background-color: " + background->name() + ";";
    if (auto text = ColorOf(styles.header.textColor)) sheet += "color: " + text->name() + ";";
    header->setStyleSheet(sheet.isEmpty() ? QString()
                                          : "QHeaderView::section {" + sheet +
                                                " border: 0px; border-right: 1px solid gray;"
                                                " border-bottom: 1px solid gray; padding: 2px; }");
    header->setFont(FontOf(styles.header, Widget()->font()));
}

// The footer's colours and font; its height follows the font.
void TcxGridDBTableView::ApplyFooterLooks(const TcxGridTableViewStyles& styles) {
    if (!footer_) return;
    QPalette palette = footer_->palette();
    if (auto background = ColorOf(styles.footer.color))
        palette.setColor(QPalette::Window, *background);
    if (auto text = ColorOf(styles.footer.textColor)) palette.setColor(QPalette::WindowText, *text);
    footer_->setPalette(palette);
    footer_->setFont(FontOf(styles.footer, Widget()->font()));
    footer_->setFixedHeight(footer_->fontMetrics().height() + 8);
    footer_->update();
}

}  // namespace virno::toolkit
