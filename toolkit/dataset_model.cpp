#include "toolkit/dataset_model_p.h"

#include <QApplication>
#include <QTimer>

#include "toolkit/grids_p.h"

namespace virno::toolkit::griddetail {

namespace {

// Rows read at a time when the view needs more.
constexpr int kFetchBatch = 64;

}  // namespace

// Counts a span of the model's work (following a notification, changing its rows) while it
// lives, so that Busy() knows of it.
struct DataSetModel::Scope {
    explicit Scope(int& counter) : count(counter) { ++count; }
    ~Scope() { --count; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    int& count;
};

db::Query* DataSetModel::Open() const {
    db::Query* query = DataSet();
    return query && query->active() ? query : nullptr;
}

void DataSetModel::SetColumns(std::vector<ColumnLayout> columns) {
    Scope changing(changing_);
    beginResetModel();
    columns_ = std::move(columns);
    ResolveFields();
    endResetModel();
    Follow(false);
}

// Takes the title's text, alignment and boldness; the column keeps its field.
void DataSetModel::SetTitle(int column, const ColumnLayout& title) {
    ColumnLayout& target = columns_.at(static_cast<size_t>(column));
    target.title = title.title;
    target.titleAlignment = title.titleAlignment;
    target.titleBold = title.titleBold;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void DataSetModel::SetLooks(const RowLooks& looks) {
    looks_ = looks;
    RepaintAll();
}

bool DataSetModel::Editing() const {
    db::Query* query = Open();
    return query &&
           (query->state() == db::DataSetState::Edit || query->state() == db::DataSetState::Insert);
}

bool DataSetModel::Complete() const {
    db::Query* query = Open();
    return !query || query->allFetched();
}

int DataSetModel::FieldIndex(const std::string& name) const {
    db::Query* query = Open();
    db::Field* field = query ? query->findField(name) : nullptr;
    return field ? field->index() : -1;
}

QString DataSetModel::Text(int row, int field) const {
    db::Query* query = Open();
    if (!query || row < 0 || row >= Rows() || field < 0 || field >= query->fieldCount()) return {};
    const std::span<const db::Value> values = query->rowValues(row);
    if (static_cast<size_t>(field) >= values.size()) return {};
    const db::Value& value = values[static_cast<size_t>(field)];
    const db::FieldKind kind = query->field(field).kind();
    if (kind == db::FieldKind::LargeObject) return value.isNull() ? "(blob)" : "(BLOB)";
    return qs(db::formatValue(value, kind));
}

// ---------------------------------------------------------------------------------------------
// What the data source tells

void DataSetModel::ActiveChanged() {
    Scope notifying(notifying_);
    Reset();
}

void DataSetModel::RecordChanged() {
    Scope notifying(notifying_);
    if (current_ >= 0 && current_ < Rows() && !columns_.empty()) {
        Q_EMIT dataChanged(index(current_, 0), index(current_, columnCount() - 1));
    }
}

// Follows the data set, and the current row's mark shows the new state.
void DataSetModel::StateChanged() {
    Sync();
    if (current_ >= 0 && current_ < Rows())
        Q_EMIT headerDataChanged(Qt::Vertical, current_, current_);
}

// ---------------------------------------------------------------------------------------------
// What the user does through a grid

void DataSetModel::MoveTo(int row) {
    db::Query* query = Open();
    if (!query || row < 0 || row >= Rows() || row == current_) return;
    query->moveToRow(row);
}

void DataSetModel::First() {
    if (db::Query* query = Open()) query->first();
}

void DataSetModel::Last() {
    if (db::Query* query = Open()) query->last();
}

void DataSetModel::Cancel() {
    if (db::Query* query = Open()) query->cancel();
}

int DataSetModel::RecordCount() {
    db::Query* query = Open();
    if (!query) return 0;
    const int count = query->recordCount();
    // The rows read for the count are rows the view may show.
    QTimer::singleShot(0, this, [this] { dispatch(sender_, [this] { Sync(); }); });
    return count;
}

// ---------------------------------------------------------------------------------------------
// QAbstractTableModel

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Rows();
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int field = fieldOf_.at(static_cast<size_t>(index.column()));
    if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row(), field);
    return CellLooks(index, role, field);
}

// A cell's alignment (numbers to the right) and the colours of its row.
QVariant DataSetModel::CellLooks(const QModelIndex& index, int role, int field) const {
    const bool odd = index.row() % 2 == 0;
    switch (role) {
        case Qt::TextAlignmentRole: {
            db::Query* query = Open();
            const bool right = query && field >= 0 && field < query->fieldCount() &&
                               isNumeric(query->field(field).kind());
            return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        }
        case Qt::BackgroundRole: {
            const auto& color = odd ? looks_.oddBackground : looks_.evenBackground;
            return color ? QVariant(*color) : QVariant();
        }
        case Qt::ForegroundRole: {
            const auto& color = odd ? looks_.oddText : looks_.evenText;
            return color ? QVariant(*color) : QVariant();
        }
        default:
            return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return orientation == Qt::Vertical ? RowMark(section, role) : TitleData(section, role);
}

// The mark of the current row: "*" while inserting, "I" while editing, an arrow otherwise.
QVariant DataSetModel::RowMark(int section, int role) const {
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

QVariant DataSetModel::TitleData(int section, int role) const {
    if (section < 0 || section >= columnCount()) return {};
    const ColumnLayout& column = columns_[static_cast<size_t>(section)];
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

// Cells of fields are editable while the model is, but for large objects.
Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || !editable_) return flags;
    const int field = fieldOf_.at(static_cast<size_t>(index.column()));
    db::Query* query = Open();
    if (query && field >= 0 && field < query->fieldCount() &&
        query->field(field).kind() != db::FieldKind::LargeObject)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    bool written = false;
    dispatch(sender_, [&] { WriteCell(index, value, written); });
    return written;
}

// Moves to the cell's row and, when its text differs from the field's, edits the field.
void DataSetModel::WriteCell(const QModelIndex& index, const QVariant& value, bool& written) {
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
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    db::Query* query = Open();
    return !parent.isValid() && query && (!query->allFetched() || query->visibleRowCount() > rows_);
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid()) return;
    dispatch(sender_, [this] {
        db::Query* query = Open();
        if (!query) return;
        if (query->visibleRowCount() <= rows_) query->fetchMore(kFetchBatch);
        Sync();
    });
}

// ---------------------------------------------------------------------------------------------
// Following the data set

void DataSetModel::ResolveFields() {
    fieldOf_.clear();
    for (const ColumnLayout& column : columns_)
        fieldOf_.push_back(FieldIndex(column.field));
}

void DataSetModel::Follow(bool scroll) {
    if (onCurrent) onCurrent(scroll);
}

void DataSetModel::RepaintAll() {
    if (Rows() > 0 && !columns_.empty())
        Q_EMIT dataChanged(index(0, 0), index(Rows() - 1, columnCount() - 1));
}

// Everything anew: opened, closed, or rows inserted or deleted.
void DataSetModel::Reset() {
    db::Query* query = Open();
    {
        Scope changing(changing_);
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
void DataSetModel::Sync() {
    Scope notifying(notifying_);
    db::Query* query = Open();
    if (!query || query->layoutVersion() != layout_) {
        Reset();
        return;
    }
    const int now = query->visibleRowCount();
    if (now > rows_) {
        Scope changing(changing_);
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

}  // namespace virno::toolkit::griddetail
