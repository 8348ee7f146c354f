#include "toolkit/grids.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "toolkit/application.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/form.h"

namespace virno::toolkit {

namespace {

QWidget* parentWidget(TControl* parent) {
    return parent ? parent->Widget() : nullptr;
}

void dispatch(TComponent* sender, const std::function<void()>& handler) {
    Application::Instance().Dispatch(sender, handler);
}

bool isNumeric(db::FieldKind kind) {
    return kind == db::FieldKind::Float || kind == db::FieldKind::Integer;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Display formats

std::string FormatFloat(const std::string& format, double value) {
    // The section for the sign: "positive;negative;zero".
    std::vector<std::string> sections(1);
    char quote = 0;
    for (char c : format) {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    std::string section = sections[0];
    bool minus = value < 0;
    if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
        section = sections[2];
    } else if (minus && sections.size() > 1 && !sections[1].empty()) {
        section = sections[1];
        minus = false;
    }

    std::string prefix, suffix;
    int intZeros = 0, decimals = 0, decZeros = 0;
    bool placeholders = false, point = false, thousands = false;
    quote = 0;
    for (char c : section) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                (placeholders ? suffix : prefix) += c;
            continue;
        }
        switch (c) {
            case '"':
            case '\'':
                quote = c;
                break;
            case '0':
            case '#':
                placeholders = true;
                suffix.clear();  // text between digits is not written
                if (point) {
                    ++decimals;
                    if (c == '0') decZeros = decimals;
                } else if (c == '0') {
                    ++intZeros;
                }
                break;
            case '.':
                point = true;
                break;
            case ',':
                thousands = true;
                break;
            default:
                (placeholders ? suffix : prefix) += c;
        }
    }
    if (!placeholders) return prefix;

    char digits[400];
    std::snprintf(digits, sizeof digits, "%.*f", decimals, std::fabs(value));
    std::string whole = digits, fraction;
    if (const auto dot = whole.find('.'); dot != std::string::npos) {
        fraction = whole.substr(dot + 1);
        whole.erase(dot);
    }
    while (static_cast<int>(fraction.size()) > decZeros && !fraction.empty() &&
           fraction.back() == '0')
        fraction.pop_back();
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (static_cast<int>(whole.size()) < intZeros)
        whole.insert(0, static_cast<size_t>(intZeros) - whole.size(), '0');
    if (thousands) {
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<size_t>(at), 1, '.');
    }
    const bool zero = whole.find_first_not_of("0.") == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string text = prefix;
    if (minus && !zero) text += '-';
    text += whole;
    if (!fraction.empty()) text += "," + fraction;
    return text + suffix;
}

namespace griddetail {

namespace {

// Rows read at a time when the view needs more.
constexpr int kFetchBatch = 64;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The model of a data set's rows, shared by every grid.
//
// It shows the rows the data set holds, without moving it: values come from Query::rowValues,
// more rows from Query::fetchMore as the view asks (a batch at a time), and the current row is
// the data set's. Rows read at the end show as inserted; any other change of the rows' number or
// order (a new row, a delete, a settled cache, a reopening) resets the model.
class DataSetModel : public QAbstractTableModel {
  public:
    struct Column {
        std::string field;
        std::string title;
        Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        bool titleBold = false;
    };
    // The backgrounds and texts of odd and even rows (rows count from 1).
    struct Looks {
        std::optional<QColor> oddBackground, evenBackground, oddText, evenText;
    };

    explicit DataSetModel(TComponent* sender) : sender_(sender) {}

    void SetSource(db::DataSource* source) { source_ = source; }
    db::Query* DataSet() const { return source_ ? source_->dataSet() : nullptr; }
    db::Query* Open() const {
        db::Query* query = DataSet();
        return query && query->active() ? query : nullptr;
    }

    void SetColumns(std::vector<Column> columns) {
        Changing changing(this);
        beginResetModel();
        columns_ = std::move(columns);
        ResolveFields();
        endResetModel();
        Follow(false);
    }
    void SetTitle(int column, const Column& title) {
        columns_.at(static_cast<size_t>(column)).title = title.title;
        columns_.at(static_cast<size_t>(column)).titleAlignment = title.titleAlignment;
        columns_.at(static_cast<size_t>(column)).titleBold = title.titleBold;
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }
    void SetLooks(const Looks& looks) {
        looks_ = looks;
        RepaintAll();
    }
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }
    bool Editing() const {
        db::Query* query = Open();
        return query && (query->state() == db::DataSetState::Edit ||
                         query->state() == db::DataSetState::Insert);
    }

    // The view follows the current row; `scroll` when it moved and should be shown.
    std::function<void(bool scroll)> onCurrent;
    std::function<QFont()> titleFont;

    int Rows() const { return rows_; }
    int CurrentRow() const { return current_; }
    bool Complete() const {
        db::Query* query = Open();
        return !query || query->allFetched();
    }
    // While the model changes its rows or follows a notification: the view's own moves then are
    // none of the user's.
    bool Busy() const { return notifying_ > 0 || changing_ > 0; }

    int FieldIndex(const std::string& name) const {
        db::Query* query = Open();
        db::Field* field = query ? query->findField(name) : nullptr;
        return field ? field->index() : -1;
    }

    QString Text(int row, int field) const {
        db::Query* query = Open();
        if (!query || row < 0 || row >= Rows() || field < 0 || field >= query->fieldCount())
            return {};
        const std::span<const db::Value> values = query->rowValues(row);
        if (static_cast<size_t>(field) >= values.size()) return {};
        const db::Value& value = values[static_cast<size_t>(field)];
        const db::FieldKind kind = query->field(field).kind();
        if (kind == db::FieldKind::LargeObject) return value.isNull() ? "(blob)" : "(BLOB)";
        return qs(db::formatValue(value, kind));
    }

    // ---- What the data source tells

    void ActiveChanged() {
        Notifying notifying(this);
        Reset();
    }
    void DataSetChanged() { Sync(); }
    void RecordChanged() {
        Notifying notifying(this);
        if (current_ >= 0 && current_ < Rows() && !columns_.empty()) {
            Q_EMIT dataChanged(index(current_, 0), index(current_, columnCount() - 1));
        }
    }
    void StateChanged() {
        Sync();
        if (current_ >= 0 && current_ < Rows())
            Q_EMIT headerDataChanged(Qt::Vertical, current_, current_);
    }

    // ---- What the user does through a grid

    // Makes a row of the model the data set's current row; an edit is posted first.
    void MoveTo(int row) {
        db::Query* query = Open();
        if (!query || row < 0 || row >= Rows() || row == current_) return;
        query->moveToRow(row);
    }
    void First() {
        if (db::Query* query = Open()) query->first();
    }
    void Last() {
        if (db::Query* query = Open()) query->last();
    }
    void Cancel() {
        if (db::Query* query = Open()) query->cancel();
    }

    // The rows of the whole data set (all are read).
    int RecordCount() {
        db::Query* query = Open();
        if (!query) return 0;
        const int count = query->recordCount();
        // The rows read for the count are rows the view may show.
        QTimer::singleShot(0, this, [this] { dispatch(sender_, [this] { Sync(); }); });
        return count;
    }

    // ---- QAbstractTableModel

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Rows();
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(columns_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const int field = fieldOf_.at(static_cast<size_t>(index.column()));
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                return Text(index.row(), field);
            case Qt::TextAlignmentRole: {
                db::Query* query = Open();
                const bool right = query && field >= 0 && field < query->fieldCount() &&
                                   isNumeric(query->field(field).kind());
                return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) |
                                           Qt::AlignVCenter);
            }
            case Qt::BackgroundRole: {
                const auto& color =
                    index.row() % 2 == 0 ? looks_.oddBackground : looks_.evenBackground;
                return color ? QVariant(*color) : QVariant();
            }
            case Qt::ForegroundRole: {
                const auto& color = index.row() % 2 == 0 ? looks_.oddText : looks_.evenText;
                return color ? QVariant(*color) : QVariant();
            }
            default:
                return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation == Qt::Vertical) {
            if (role != Qt::DisplayRole || section != current_) return {};
            db::Query* query = Open();
            switch (query ? query->state() : db::DataSetState::Inactive) {
                case db::DataSetState::Insert:
                    return QStringLiteral("*");
                case db::DataSetState::Edit:
                    return QStringLiteral("I");
                default:
                    return QString(QChar(0x25B8));
            }
        }
        if (section < 0 || section >= columnCount()) return {};
        const Column& column = columns_[static_cast<size_t>(section)];
        switch (role) {
            case Qt::DisplayRole:
                return qs(column.title);
            case Qt::TextAlignmentRole:
                return QVariant::fromValue(column.titleAlignment);
            case Qt::FontRole: {
                if (!column.titleBold) return {};
                QFont font = titleFont ? titleFont() : QApplication::font();
                font.setBold(true);
                return font;
            }
            default:
                return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (!index.isValid() || !editable_) return flags;
        const int field = fieldOf_.at(static_cast<size_t>(index.column()));
        db::Query* query = Open();
        if (query && field >= 0 && field < query->fieldCount() &&
            query->field(field).kind() != db::FieldKind::LargeObject)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        bool written = false;
        dispatch(sender_, [&] {
            MoveTo(index.row());
            db::Query* query = Open();
            const int field = fieldOf_.at(static_cast<size_t>(index.column()));
            if (!query || current_ != index.row() || field < 0) return;
            db::Field& target = query->field(field);
            const std::string text = ss(value.toString());
            if (text == db::formatValue(target.value(), target.kind())) return;
            query->edit();
            target.setAsString(text);
            written = true;
        });
        return written;
    }

    // More rows: rows the data set has still to read, or rows it read for someone else (a count
    // of all rows, a move to the last) that the view does not know of yet.
    bool canFetchMore(const QModelIndex& parent) const override {
        db::Query* query = Open();
        return !parent.isValid() && query &&
               (!query->allFetched() || query->visibleRowCount() > rows_);
    }
    void fetchMore(const QModelIndex& parent) override {
        if (parent.isValid()) return;
        dispatch(sender_, [this] {
            db::Query* query = Open();
            if (!query) return;
            if (query->visibleRowCount() <= rows_) query->fetchMore(kFetchBatch);
            Sync();
        });
    }

  private:
    struct Notifying {
        explicit Notifying(DataSetModel* m) : model(m) { ++model->notifying_; }
        ~Notifying() { --model->notifying_; }
        Notifying(const Notifying&) = delete;
        Notifying& operator=(const Notifying&) = delete;
        DataSetModel* model;
    };
    struct Changing {
        explicit Changing(DataSetModel* m) : model(m) { ++model->changing_; }
        ~Changing() { --model->changing_; }
        Changing(const Changing&) = delete;
        Changing& operator=(const Changing&) = delete;
        DataSetModel* model;
    };

    void ResolveFields() {
        fieldOf_.clear();
        for (const Column& column : columns_)
            fieldOf_.push_back(FieldIndex(column.field));
    }

    void Follow(bool scroll) {
        if (onCurrent) onCurrent(scroll);
    }

    void RepaintAll() {
        if (Rows() > 0 && !columns_.empty())
            Q_EMIT dataChanged(index(0, 0), index(Rows() - 1, columnCount() - 1));
    }

    // Everything anew: opened, closed, or rows inserted or deleted.
    void Reset() {
        db::Query* query = Open();
        {
            Changing changing(this);
            beginResetModel();
            ResolveFields();
            rows_ = query ? query->visibleRowCount() : 0;
            layout_ = query ? query->layoutVersion() : 0;
            current_ = query ? query->recNo() - 1 : -1;
            endResetModel();
        }
        Follow(true);
    }

    // Follows the data set: rows read at the end come in, other changes reset, values repaint and
    // the current row is the data set's.
    void Sync() {
        Notifying notifying(this);
        db::Query* query = Open();
        if (!query || query->layoutVersion() != layout_) {
            Reset();
            return;
        }
        const int now = query->visibleRowCount();
        if (now > rows_) {
            Changing changing(this);
            beginInsertRows({}, rows_, now - 1);
            rows_ = now;
            endInsertRows();
        }
        RepaintAll();
        const int was = current_;
        current_ = query->recNo() - 1;
        for (int r : {was, current_}) {
            if (r >= 0 && r < Rows()) Q_EMIT headerDataChanged(Qt::Vertical, r, r);
        }
        Follow(was != current_);
    }

    TComponent* sender_;
    db::DataSource* source_ = nullptr;
    std::vector<Column> columns_;
    std::vector<int> fieldOf_;  // the field index of each column, -1 for none
    int rows_ = 0;              // the rows the view knows of
    std::uint64_t layout_ = 0;  // the data set's layout they belong to
    int current_ = -1;          // the data set's current row, as known
    Looks looks_;
    bool editable_ = false;
    int notifying_ = 0;
    int changing_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The table view of both grids: its current row is the data set's.

class GridView : public QTableView {
  public:
    explicit GridView(QWidget* parent) : QTableView(parent) {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setWordWrap(false);
        QHeaderView* titles = horizontalHeader();
        titles->setSectionsClickable(true);
        titles->setHighlightSections(false);
        titles->setSectionsMovable(false);
        titles->setMinimumSectionSize(4);
        QHeaderView* rows = verticalHeader();
        rows->setSectionResizeMode(QHeaderView::Fixed);
        rows->setDefaultSectionSize(fontMetrics().height() + 4);
        rows->setMinimumSectionSize(fontMetrics().height() + 4);
        rows->setFixedWidth(12);
        rows->setDefaultAlignment(Qt::AlignCenter);
    }

    TComponent* owner = nullptr;
    DataSetModel* dataModel = nullptr;
    int column = -1;  // the column wanted for the current cell
    bool dblClickOnRowsOnly = false;
    std::function<void(int& key, ShiftState shift)> onKeyDown;
    std::function<void()> onDblClick;

    // The current cell goes to the data set's current row.
    void Follow(bool scroll) {
        if (!dataModel || !selectionModel()) return;
        Syncing syncing(this);
        const int row = dataModel->CurrentRow();
        if (row < 0 || row >= dataModel->Rows()) {
            selectionModel()->clear();
            return;
        }
        const QModelIndex index = dataModel->index(row, WantedColumn());
        if (!index.isValid()) return;
        const auto rowsFlag = selectionBehavior() == QAbstractItemView::SelectRows
                                  ? QItemSelectionModel::Rows
                                  : QItemSelectionModel::NoUpdate;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsFlag);
        if (scroll) scrollTo(index);
    }

    int WantedColumn() const {
        if (!model() || model()->columnCount() == 0) return 0;
        if (column >= 0 && column < model()->columnCount() && !isColumnHidden(column))
            return column;
        for (int c = 0; c < model()->columnCount(); ++c) {
            if (!isColumnHidden(c)) return c;
        }
        return 0;
    }

    void SelectColumn(int logical) {
        column = logical;
        if (!currentIndex().isValid() || !model()) return;
        const QModelIndex index = model()->index(currentIndex().row(), logical);
        Syncing syncing(this);
        const auto rowsFlag = selectionBehavior() == QAbstractItemView::SelectRows
                                  ? QItemSelectionModel::Rows
                                  : QItemSelectionModel::NoUpdate;
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | rowsFlag);
        scrollTo(index);
    }

  protected:
    // The grids search no rows by typing.
    void keyboardSearch(const QString&) override {}

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override {
        QTableView::currentChanged(current, previous);
        if (current.isValid() && !syncing_) column = current.column();
        if (syncing_ || !dataModel || dataModel->Busy() || !current.isValid()) return;
        const int row = current.row();
        if (row == dataModel->CurrentRow()) return;
        dispatch(owner, [&] { dataModel->MoveTo(row); });
        if (dataModel->CurrentRow() != row) {
            // Refused: the cell goes back to the data set's row once the view is done.
            QTimer::singleShot(0, this, [this] { Follow(true); });
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (onKeyDown) {
            int key = VirtualKey(event->key());
            const ShiftState shift = ShiftOf(*event);
            bool ran = false;
            dispatch(owner, [&] {
                onKeyDown(key, shift);
                ran = true;
            });
            if (!ran || key == 0) {
                event->accept();
                return;
            }
        }
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        if (dataModel && ctrl && (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
            const bool home = event->key() == Qt::Key_Home;
            dispatch(owner, [&] { home ? dataModel->First() : dataModel->Last(); });
            event->accept();
            return;
        }
        if (dataModel && event->key() == Qt::Key_Escape && state() != EditingState &&
            dataModel->Editable() && dataModel->Editing()) {
            dispatch(owner, [&] { dataModel->Cancel(); });
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override {
        const bool onRow = indexAt(event->position().toPoint()).isValid();
        QTableView::mouseDoubleClickEvent(event);
        if (onDblClick && (onRow || !dblClickOnRowsOnly)) dispatch(owner, onDblClick);
    }

  private:
    struct Syncing {
        explicit Syncing(GridView* v) : view(v), was(v->syncing_) { view->syncing_ = true; }
        ~Syncing() { view->syncing_ = was; }
        Syncing(const Syncing&) = delete;
        Syncing& operator=(const Syncing&) = delete;
        GridView* view;
        bool was;
    };
    bool syncing_ = false;
};

// ---------------------------------------------------------------------------------------------
// The link through which a grid hears its data source. A grid may go before or after its data
// source (a window's data sources often go first, without telling their controls): the grid's
// link then stays with the source and leaves it the next time the source speaks, never touching a
// source that may be gone.

class GridLink final : public db::DataLink {
  public:
    GridLink(db::DataSource* source, db::DataLink* target) : source_(source), target_(target) {
        source_->addLink(this);
    }

    static void Orphan(GridLink* link) {
        link->target_ = nullptr;
        Orphans().emplace_back(link);
    }

    void activeChanged() override {
        if (target_)
            target_->activeChanged();
        else
            Leave();
    }
    void dataSetChanged() override {
        if (target_)
            target_->dataSetChanged();
        else
            Leave();
    }
    void recordChanged(db::Field* field) override {
        if (target_)
            target_->recordChanged(field);
        else
            Leave();
    }
    void stateChanged() override {
        if (target_)
            target_->stateChanged();
        else
            Leave();
    }

  private:
    static std::vector<std::unique_ptr<GridLink>>& Orphans() {
        static std::vector<std::unique_ptr<GridLink>> orphans;
        return orphans;
    }
    // The source speaks, so it is there: leave it. Frees this link; nothing may follow.
    void Leave() {
        source_->removeLink(this);
        auto& orphans = Orphans();
        const auto it = std::find_if(orphans.begin(), orphans.end(),
                                     [this](const auto& link) { return link.get() == this; });
        if (it != orphans.end()) orphans.erase(it);
    }

    db::DataSource* source_;
    db::DataLink* target_;
};

// What every grid has: its data source, its link and its model, and the view when it has one.
class DataGridCore {
  public:
    DataGridCore(TComponent* owner, db::DataLink* target, GridView* view)
        : target_(target), model_(std::make_unique<DataSetModel>(owner)), view_(view) {
        if (!view) return;
        view->owner = owner;
        view->dataModel = model_.get();
        view->setModel(model_.get());
        model_->onCurrent = [view = QPointer<GridView>(view)](bool scroll) {
            if (view) view->Follow(scroll);
        };
        model_->titleFont = [view = QPointer<GridView>(view)] {
            return view ? view->horizontalHeader()->font() : QApplication::font();
        };
    }
    ~DataGridCore() {
        if (link_) GridLink::Orphan(link_);
        if (view_) {
            view_->dataModel = nullptr;
            view_->setModel(nullptr);
        }
    }
    DataGridCore(const DataGridCore&) = delete;
    DataGridCore& operator=(const DataGridCore&) = delete;

    db::DataSource* Source() const { return source_; }
    void SetSource(db::DataSource* source) {
        if (source == source_) return;
        if (link_) GridLink::Orphan(link_);
        link_ = nullptr;
        source_ = source;
        model_->SetSource(source);
        if (source) link_ = new GridLink(source, target_);
    }
    db::Query* DataSet() const { return model_->DataSet(); }
    DataSetModel& Model() const { return *model_; }
    GridView* View() const { return view_; }

  private:
    db::DataLink* target_;
    db::DataSource* source_ = nullptr;
    GridLink* link_ = nullptr;  // owned by the source's side until orphaned
    std::unique_ptr<DataSetModel> model_;
    QPointer<GridView> view_;
};

// The footer of a table view: its summaries under their columns.
class FooterBar : public QWidget {
  public:
    FooterBar(TcxGridDBTableView* owner, GridView* table, QWidget* parent)
        : QWidget(parent), owner_(owner), table_(table) {
        setAutoFillBackground(true);
        setFixedHeight(fontMetrics().height() + 8);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!table_ || !table_->model()) return;
        QPainter painter(this);
        const QHeaderView* titles = table_->horizontalHeader();
        const int left = table_->viewport()->geometry().left();
        painter.setClipRect(left, 0, table_->viewport()->width(), height());
        for (int i = 0; i < owner_->ColumnCount(); ++i) {
            if (table_->isColumnHidden(i) || i >= titles->count()) continue;
            const QRect cell(left + titles->sectionViewportPosition(i), 2, titles->sectionSize(i),
                             height() - 4);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(cell.adjusted(1, 0, -2, -1));
            std::string text;
            try {
                text = owner_->FooterText(owner_->Column(i));
            } catch (const std::exception&) {
                // Rows that cannot be read are reported where they are read; no count shows.
            }
            if (text.empty()) continue;
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             fontMetrics().elidedText(qs(text), Qt::ElideRight, cell.width() - 8));
        }
    }

  private:
    TcxGridDBTableView* owner_;
    QPointer<GridView> table_;
};

// The panels of a control grid: the current row's panel is a widget that holds the grid's
// controls; the others are painted here.
class CtrlGridArea : public QWidget {
  public:
    CtrlGridArea(TDBCtrlGrid* grid, QWidget* parent) : QWidget(parent), grid_(grid) {
        panel = new QWidget(this);
        panel->setAutoFillBackground(true);
        bar = new QScrollBar(Qt::Vertical, parent);
    }

    QWidget* panel;
    QScrollBar* bar;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DataSetModel& model = grid_->core_->Model();
        const int height = grid_->PanelHeight();
        for (int slot = 0; slot < grid_->RowCount(); ++slot) {
            const int row = grid_->top_ + slot;
            if (row >= model.Rows()) break;
            const int top = slot * height;
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawLine(0, top + height - 1, width(), top + height - 1);
            if (row == model.CurrentRow()) continue;
            for (TControl* control : grid_->Controls()) {
                QWidget* widget = control->Widget();
                if (!widget || !control->Visible()) continue;
                const QRect place = widget->geometry().translated(0, top);
                if (auto* bound = dynamic_cast<DataBinding*>(control)) {
                    const int field = model.FieldIndex(bound->DataField());
                    db::Query* query = model.Open();
                    const bool right = query && field >= 0 && isNumeric(query->field(field).kind());
                    painter.fillRect(place, widget->palette().color(QPalette::Base));
                    painter.setPen(widget->palette().color(QPalette::Mid));
                    painter.drawRect(place.adjusted(0, 0, -1, -1));
                    painter.setPen(widget->palette().color(QPalette::Text));
                    painter.setFont(widget->font());
                    const QRect inner = place.adjusted(3, 0, -3, 0);
                    painter.drawText(
                        inner, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                        QFontMetrics(widget->font())
                            .elidedText(model.Text(row, field), Qt::ElideRight, inner.width()));
                } else if (auto* label = qobject_cast<QLabel*>(widget)) {
                    painter.setPen(label->palette().color(QPalette::WindowText));
                    painter.setFont(label->font());
                    painter.drawText(place, static_cast<int>(label->alignment()), label->text());
                }
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        const int row = grid_->top_ + event->position().toPoint().y() / grid_->PanelHeight();
        DataSetModel& model = grid_->core_->Model();
        if (row < model.Rows() && row != model.CurrentRow())
            dispatch(grid_, [&] { model.MoveTo(row); });
    }

    void wheelEvent(QWheelEvent* event) override { QApplication::sendEvent(bar, event); }

  private:
    TDBCtrlGrid* grid_;
};

}  // namespace griddetail

using griddetail::DataGridCore;
using griddetail::DataSetModel;
using griddetail::GridView;

namespace {

// Relays a widget's resizes (and new children) to a function.
class ResizeRelay : public QObject {
  public:
    ResizeRelay(QWidget* widget, std::function<void()> resized, std::function<void()> childAdded)
        : QObject(widget), resized_(std::move(resized)), childAdded_(std::move(childAdded)) {
        widget->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && resized_) resized_();
        if (event->type() == QEvent::ChildAdded && childAdded_ && watched == parent()) {
            // The child is still being made: place it once control is back in the loop.
            QTimer::singleShot(0, this, childAdded_);
        }
        return false;
    }

  private:
    std::function<void()> resized_, childAdded_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TColumn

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
    : TControl(owner, parent, std::move(name), new GridView(parentWidget(parent))),
      columns_(*this) {
    auto* view = static_cast<GridView*>(Widget());
    core_ = std::make_unique<DataGridCore>(this, this, view);
    view->onKeyDown = [this](int& key, ShiftState shift) {
        if (OnKeyDown) OnKeyDown(this, key, shift);
    };
    view->onDblClick = [this] {
        if (OnDblClick) OnDblClick(this);
    };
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
    // A new model layout sizes the sections anew: the columns' settings come back.
    DataSetModel* model = &core_->Model();
    QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, view,
                     [this] { applying_ = true; });
    QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] {
        applying_ = false;
        for (const auto& column : columns_.items_)
            ApplyColumn(*column);
    });
    SetColor(colors::kWindow);
    ApplyOptions();
    view->show();
}

TDBGrid::~TDBGrid() {
    core_.reset();
}

db::DataSource* TDBGrid::DataSource() const {
    return core_->Source();
}

void TDBGrid::SetDataSource(db::DataSource* source) {
    core_->SetSource(source);
    activeChanged();
}

db::Query* TDBGrid::DataSet() const {
    return core_->DataSet();
}

QTableView* TDBGrid::TableView() const {
    return core_->View();
}

void TDBGrid::activeChanged() {
    if (!columns_.Defined()) {
        MakeColumnsFromFields();
        ApplyColumns();
    }
    core_->Model().ActiveChanged();
}

void TDBGrid::dataSetChanged() {
    core_->Model().DataSetChanged();
}

void TDBGrid::recordChanged(db::Field*) {
    core_->Model().RecordChanged();
}

void TDBGrid::stateChanged() {
    core_->Model().StateChanged();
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
    std::vector<DataSetModel::Column> layout;
    for (const auto& column : columns_.items_) {
        layout.push_back({column->FieldName(), column->Title().Caption(),
                          column->Title().Alignment(), column->Title().Bold()});
    }
    core_->Model().SetColumns(std::move(layout));
}

void TDBGrid::ApplyColumn(const TColumn& column) {
    const int index = column.Index();
    GridView* view = core_->View();
    if (index < 0 || !view || index >= core_->Model().columnCount()) return;
    applying_ = true;
    core_->Model().SetTitle(index, {column.FieldName(), column.Title().Caption(),
                                    column.Title().Alignment(), column.Title().Bold()});
    view->horizontalHeader()->resizeSection(index, column.Width());
    view->setColumnHidden(index, !column.Visible());
    applying_ = false;
    if (!column.Visible() && view->currentIndex().column() == index) view->Follow(false);
}

int TDBGrid::VisibleColumnCount() const {
    return static_cast<int>(std::count_if(columns_.items_.begin(), columns_.items_.end(),
                                          [](const auto& column) { return column->Visible(); }));
}

int TDBGrid::SelectedIndex() const {
    GridView* view = core_->View();
    if (!view) return -1;
    const int logical =
        view->currentIndex().isValid() ? view->currentIndex().column() : view->WantedColumn();
    int visible = 0;
    for (int i = 0; i < columns_.Count(); ++i) {
        if (!columns_[i]->Visible()) continue;
        if (i == logical) return visible;
        ++visible;
    }
    return -1;
}

void TDBGrid::SetSelectedIndex(int index) {
    GridView* view = core_->View();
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
    GridView* view = core_->View();
    if (!view) return nullptr;
    const int logical =
        view->currentIndex().isValid() ? view->currentIndex().column() : view->WantedColumn();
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
    GridView* view = core_->View();
    if (!view) return;
    const bool editable = options_.editing && !readOnly_;
    core_->Model().SetEditable(editable);
    view->setEditTriggers(editable ? QAbstractItemView::DoubleClicked |
                                         QAbstractItemView::EditKeyPressed |
                                         QAbstractItemView::AnyKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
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

// ---------------------------------------------------------------------------------------------
// TcxGrid and its level

TcxGrid::TcxGrid(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    static_cast<QFrame*>(Widget())->setFrameShape(QFrame::StyledPanel);
    new ResizeRelay(
        Widget(), [this] { Realign(); }, nullptr);
    Widget()->show();
}

TcxGrid::~TcxGrid() {
    for (TcxGridLevel* level : levels_)
        level->grid_ = nullptr;
    for (TcxGridDBTableView* view : views_)
        view->grid_ = nullptr;
}

TcxGridDBTableView* TcxGrid::ActiveView() const {
    for (TcxGridLevel* level : levels_) {
        if (level->GridView()) return level->GridView();
    }
    return nullptr;
}

void TcxGrid::ShowActiveView() {
    TcxGridDBTableView* active = ActiveView();
    for (TcxGridDBTableView* view : views_) {
        if (view->Widget()) view->Widget()->setVisible(view == active);
    }
    Realign();
}

TcxGridLevel::TcxGridLevel(TComponent* owner, TcxGrid* grid, std::string name)
    : TComponent(owner, std::move(name)), grid_(grid) {
    if (grid_) grid_->levels_.push_back(this);
}

TcxGridLevel::~TcxGridLevel() {
    if (!grid_) return;
    std::erase(grid_->levels_, this);
    grid_->ShowActiveView();
}

void TcxGridLevel::SetGridView(TcxGridDBTableView* view) {
    view_ = view;
    if (grid_) grid_->ShowActiveView();
}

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
    if (!view_) return;
    const int index = Index();
    GridView* table = view_->core_->View();
    if (index < 0 || !table || index >= view_->core_->Model().columnCount()) return;
    view_->core_->Model().SetTitle(
        index, {fieldName_, caption_, headerAlignment_ | Qt::AlignVCenter, false});
    table->horizontalHeader()->resizeSection(index, width_);
    table->setColumnHidden(index, !visible_);
    if (view_->footer_) view_->footer_->update();
}

// ---------------------------------------------------------------------------------------------
// TcxGridDBTableView

TcxGridDBTableView::TcxGridDBTableView(TComponent* owner, TcxGrid* grid, std::string name)
    : TControl(owner, grid, std::move(name), new QWidget(parentWidget(grid))), grid_(grid) {
    QWidget* box = Widget();
    auto* table = new GridView(box);
    auto* footer = new griddetail::FooterBar(this, table, box);
    footer_ = footer;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(table);
    layout->addWidget(footer);
    box->setFocusProxy(table);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->dblClickOnRowsOnly = true;
    table->horizontalHeader()->setSectionsClickable(false);

    core_ = std::make_unique<DataGridCore>(this, this, table);
    table->onKeyDown = [this](int& key, ShiftState shift) {
        if (OnKeyDown) OnKeyDown(this, key, shift);
    };
    table->onDblClick = [this] {
        if (OnDblClick) OnDblClick(this);
    };
    DataSetModel* model = &core_->Model();
    QObject::connect(model, &QAbstractItemModel::modelReset, box, [this] {
        for (TcxGridDBColumn* column : columns_)
            column->Changed();
    });
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        QObject::connect(model, changed, footer, [footer] { footer->update(); });
    }
    QObject::connect(model, &QAbstractItemModel::modelReset, footer,
                     [footer] { footer->update(); });
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, footer,
                     [footer] { footer->update(); });
    QObject::connect(table->horizontalScrollBar(), &QScrollBar::valueChanged, footer,
                     [footer] { footer->update(); });
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, table,
                     [this](int section, int, int size) {
                         if (section >= 0 && section < ColumnCount() && !core_->Model().Busy() &&
                             Column(section)->Visible())
                             Column(section)->width_ = size;
                     });

    SetOptionsData(optionsData_);
    SetOptionsView(optionsView_);
    ApplyLooks();
    if (grid_) {
        grid_->views_.push_back(this);
        SetAlign(TAlign::Client);
        grid_->ShowActiveView();
    }
    box->show();
}

TcxGridDBTableView::~TcxGridDBTableView() {
    for (TcxGridDBColumn* column : columns_)
        column->view_ = nullptr;
    if (grid_) {
        std::erase(grid_->views_, this);
        for (TcxGridLevel* level : grid_->levels_) {
            if (level->view_ == this) level->view_ = nullptr;
        }
        grid_->ShowActiveView();
    }
    core_.reset();
}

db::DataSource* TcxGridDBTableView::DataSource() const {
    return core_->Source();
}

void TcxGridDBTableView::SetDataSource(db::DataSource* source) {
    core_->SetSource(source);
    activeChanged();
}

db::Query* TcxGridDBTableView::DataSet() const {
    return core_->DataSet();
}

QTableView* TcxGridDBTableView::TableView() const {
    return core_->View();
}

int TcxGridDBTableView::FocusedRowIndex() const {
    GridView* table = core_->View();
    return table && table->currentIndex().isValid() ? table->currentIndex().row() : -1;
}

void TcxGridDBTableView::activeChanged() {
    core_->Model().ActiveChanged();
}

void TcxGridDBTableView::dataSetChanged() {
    core_->Model().DataSetChanged();
}

void TcxGridDBTableView::recordChanged(db::Field*) {
    core_->Model().RecordChanged();
}

void TcxGridDBTableView::stateChanged() {
    core_->Model().StateChanged();
}

void TcxGridDBTableView::SetOptionsData(const TcxGridOptionsData& options) {
    optionsData_ = options;
    core_->Model().SetEditable(options.editing);
    if (GridView* table = core_->View()) {
        table->setEditTriggers(options.editing ? QAbstractItemView::DoubleClicked |
                                                     QAbstractItemView::EditKeyPressed |
                                                     QAbstractItemView::AnyKeyPressed
                                               : QAbstractItemView::NoEditTriggers);
    }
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
        if (item.column != column || !core_->Model().Open()) continue;
        switch (item.kind) {
            case TcxSummaryKind::Count:
                text += FormatFloat(item.format, core_->Model().RecordCount());
                break;
        }
    }
    return text;
}

void TcxGridDBTableView::ColumnGone(TcxGridDBColumn* column) {
    std::erase(columns_, column);
    std::erase_if(summaries_,
                  [column](const TcxGridFooterSummaryItem& item) { return item.column == column; });
    ApplyColumns();
}

void TcxGridDBTableView::ApplyColumns() {
    std::vector<DataSetModel::Column> layout;
    for (const TcxGridDBColumn* column : columns_) {
        layout.push_back({column->FieldName(), column->Caption(),
                          column->HeaderAlignmentHorz() | Qt::AlignVCenter, false});
    }
    core_->Model().SetColumns(std::move(layout));
}

void TcxGridDBTableView::SetStyleSheet(const TcxGridTableViewStyleSheet* sheet) {
    styleSheet_ = sheet;
    ApplyLooks();
}

void TcxGridDBTableView::ApplyLooks() {
    GridView* table = core_->View();
    if (!table) return;
    const TcxGridTableViewStyles plain;
    const TcxGridTableViewStyles& styles = styleSheet_ ? styleSheet_->Styles() : plain;
    auto color = [](const std::optional<unsigned>& value) -> std::optional<QColor> {
        if (!value) return std::nullopt;
        return colors::toQColor(*value);
    };
    auto either = [&](const TcxStyle& style, auto member) {
        return style.*member ? color(style.*member) : color(styles.content.*member);
    };
    auto fontOf = [](const TcxStyle& style, QFont font) {
        if (!style.fontName.empty()) font.setFamily(qs(style.fontName));
        if (style.fontSize > 0) font.setPointSize(style.fontSize);
        if (style.bold) font.setBold(true);
        return font;
    };

    DataSetModel::Looks looks;
    looks.oddBackground = either(styles.contentOdd, &TcxStyle::color);
    looks.evenBackground = either(styles.contentEven, &TcxStyle::color);
    looks.oddText = either(styles.contentOdd, &TcxStyle::textColor);
    looks.evenText = either(styles.contentEven, &TcxStyle::textColor);
    core_->Model().SetLooks(looks);
    table->setFont(fontOf(styles.content, Widget()->font()));

    QPalette palette = table->palette();
    for (auto [group, style] : {std::pair{QPalette::Active, &styles.selection},
                                std::pair{QPalette::Inactive, &styles.inactive}}) {
        if (auto background = color(style->color))
            palette.setColor(group, QPalette::Highlight, *background);
        if (auto text = color(style->textColor))
            palette.setColor(group, QPalette::HighlightedText, *text);
    }
    table->setPalette(palette);

    QHeaderView* header = table->horizontalHeader();
    QString sheet;
    if (auto background = color(styles.header.color))
        sheet += "background-color: " + background->name() + ";";
    if (auto text = color(styles.header.textColor)) sheet += "color: " + text->name() + ";";
    header->setStyleSheet(sheet.isEmpty() ? QString()
                                          : "QHeaderView::section {" + sheet +
                                                " border: 0px; border-right: 1px solid gray;"
                                                " border-bottom: 1px solid gray; padding: 2px; }");
    header->setFont(fontOf(styles.header, Widget()->font()));

    if (footer_) {
        QPalette looksOfFooter = footer_->palette();
        if (auto background = color(styles.footer.color))
            looksOfFooter.setColor(QPalette::Window, *background);
        if (auto text = color(styles.footer.textColor))
            looksOfFooter.setColor(QPalette::WindowText, *text);
        footer_->setPalette(looksOfFooter);
        footer_->setFont(fontOf(styles.footer, Widget()->font()));
        footer_->setFixedHeight(footer_->fontMetrics().height() + 8);
        footer_->update();
    }
}

// ---------------------------------------------------------------------------------------------
// TDBCtrlGrid

TDBCtrlGrid::TDBCtrlGrid(TComponent* owner, TControl* parent, std::string name)
    : TControl(owner, parent, std::move(name), new QFrame(parentWidget(parent))) {
    auto* area = new griddetail::CtrlGridArea(this, Widget());
    area_ = area;
    core_ = std::make_unique<DataGridCore>(this, this, nullptr);
    DataSetModel* model = &core_->Model();
    model->onCurrent = [this](bool) { Relayout(); };
    for (auto changed : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        QObject::connect(model, changed, area, [this] { Relayout(); });
    }
    QObject::connect(model, &QAbstractItemModel::modelReset, area, [this] { Relayout(); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, area, [area] { area->update(); });
    QObject::connect(area->bar, &QScrollBar::valueChanged, area, [this](int row) {
        DataSetModel& rows = core_->Model();
        if (rows.Busy() || row == rows.CurrentRow()) return;
        dispatch(this, [&] { rows.MoveTo(row); });
        Relayout();
    });
    new ResizeRelay(
        Widget(), [this] { Relayout(); }, [this] { AdoptControls(); });
    SetColor(colors::kBtnFace);
    Resize();
    Widget()->show();
}

TDBCtrlGrid::~TDBCtrlGrid() {
    core_.reset();
}

db::DataSource* TDBCtrlGrid::DataSource() const {
    return core_->Source();
}

void TDBCtrlGrid::SetDataSource(db::DataSource* source) {
    core_->SetSource(source);
    activeChanged();
}

db::Query* TDBCtrlGrid::DataSet() const {
    return core_->DataSet();
}

void TDBCtrlGrid::SetRowCount(int rows) {
    rowCount_ = std::max(rows, 1);
    Resize();
}

void TDBCtrlGrid::SetPanelHeight(int height) {
    panelHeight_ = std::max(height, 1);
    Resize();
}

int TDBCtrlGrid::PanelWidth() const {
    return area_ ? area_->width() : 0;
}

void TDBCtrlGrid::SetPanelWidth(int width) {
    const int bar = area_ ? area_->bar->sizeHint().width() : 0;
    const QMargins frame = Widget()->contentsMargins();
    SetWidth(width + bar + frame.left() + frame.right());
}

void TDBCtrlGrid::Resize() {
    const QMargins frame = Widget()->contentsMargins();
    SetHeight(rowCount_ * panelHeight_ + frame.top() + frame.bottom());
    Relayout();
}

QRect TDBCtrlGrid::PanelRect(int row) const {
    if (!area_ || row < top_ || row >= top_ + rowCount_) return {};
    if (row >= core_->Model().Rows() && !(row == 0 && core_->Model().Rows() == 0)) return {};
    return QRect(area_->x(), area_->y() + (row - top_) * panelHeight_, area_->width(),
                 panelHeight_);
}

QWidget* TDBCtrlGrid::CurrentPanel() const {
    return area_ ? area_->panel : nullptr;
}

void TDBCtrlGrid::activeChanged() {
    top_ = 0;
    core_->Model().ActiveChanged();
}

void TDBCtrlGrid::dataSetChanged() {
    core_->Model().DataSetChanged();
}

void TDBCtrlGrid::recordChanged(db::Field*) {
    core_->Model().RecordChanged();
}

void TDBCtrlGrid::stateChanged() {
    core_->Model().StateChanged();
    Relayout();
}

// The controls made in the grid go into the current row's panel, where they keep their places.
void TDBCtrlGrid::AdoptControls() {
    if (!area_) return;
    for (TControl* control : Controls()) {
        QWidget* widget = control->Widget();
        if (!widget || widget->parentWidget() == area_->panel) continue;
        widget->setParent(area_->panel);
        widget->setVisible(control->Visible());
    }
}

void TDBCtrlGrid::Relayout() {
    if (!area_) return;
    AdoptControls();
    QScrollBar* bar = area_->bar;
    const QRect room = Widget()->contentsRect();
    const int barWidth = bar->sizeHint().width();
    bar->setGeometry(room.right() + 1 - barWidth, room.top(), barWidth, room.height());
    area_->setGeometry(room.left(), room.top(), room.width() - barWidth, room.height());

    DataSetModel& model = core_->Model();
    const int rows = model.Rows();
    const int current = model.CurrentRow();
    if (current >= 0 && current < rows) {
        if (current < top_) top_ = current;
        if (current >= top_ + rowCount_) top_ = current - rowCount_ + 1;
    }
    top_ = std::clamp(top_, 0, std::max(rows - rowCount_, 0));
    {
        const QSignalBlocker quiet(bar);
        bar->setRange(0, std::max(rows - 1, 0));
        bar->setPageStep(rowCount_);
        bar->setValue(std::max(current, 0));
    }
    const bool shown = current < 0 || rows == 0 ||
                       (current >= top_ && current < rows && current < top_ + rowCount_);
    const int slot = current >= 0 && rows > 0 ? current - top_ : 0;
    area_->panel->setGeometry(0, slot * panelHeight_, area_->width(), panelHeight_);
    area_->panel->setVisible(shown);
    area_->update();

    // Rows enough for every panel, once the data set is done with its grids.
    if (rows < top_ + rowCount_ + 1 && model.canFetchMore({})) {
        QTimer::singleShot(0, area_, [this] {
            DataSetModel& more = core_->Model();
            if (more.Rows() < top_ + rowCount_ + 1 && more.canFetchMore({})) more.fetchMore({});
        });
    }
}

}  // namespace virno::toolkit
