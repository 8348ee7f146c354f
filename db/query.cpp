#include "db/query.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "db/error.h"
#include "db/stored_row.h"
#include "engine/cleanup.h"
#include "engine/tokenizer.h"

namespace virno::db {

namespace {

FieldKind fieldKindOf(engine::ColumnKind kind) {
    switch (kind) {
        case engine::ColumnKind::Number:
            return FieldKind::Float;
        case engine::ColumnKind::DateTime:
            return FieldKind::DateTime;
        case engine::ColumnKind::LargeObject:
            return FieldKind::LargeObject;
        default:
            return FieldKind::Text;
    }
}

std::string numberText(double number) {
    if (number == std::floor(number) && std::fabs(number) < 1e15) {
        return std::to_string(static_cast<std::int64_t>(number));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", number);
    return text;
}

std::optional<DateTime> parseDate(std::string_view text) {
    DateTime d{};
    int hour = 0, minute = 0, second = 0;
    char rest = 0;
    const std::string copy(text);
    const int read = std::sscanf(copy.c_str(), "%d/%d/%d %d:%d:%d%c", &d.day, &d.month, &d.year,
                                 &hour, &minute, &second, &rest);
    if (read != 3 && read != 5 && read != 6) return std::nullopt;
    d.hour = hour;
    d.minute = minute;
    d.second = second;
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace

std::string formatValue(const Value& value, FieldKind kind) {
    if (value.isNull()) return {};
    if (value.isNumber()) return numberText(value.asDouble());
    if (kind == FieldKind::DateTime || value.kind() == engine::ValueKind::DateTime) {
        const DateTime d = value.asDateTime();
        char text[32];
        if (d.hour || d.minute || d.second) {
            std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month,
                          d.year, d.hour, d.minute, d.second);
        } else {
            std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month, d.year);
        }
        return text;
    }
    return value.asText();
}

Value parseValue(std::string_view text, FieldKind kind, const std::string& what) {
    if (text.empty()) return Value();
    switch (kind) {
        case FieldKind::Float:
        case FieldKind::Integer: {
            std::string number(text);
            if (number.find('.') == std::string::npos)
                std::replace(number.begin(), number.end(), ',', '.');
            const auto parsed = engine::parseNumber(number);
            if (!parsed || (kind == FieldKind::Integer && *parsed != std::floor(*parsed))) {
                throw DbError("'" + std::string(text) + "' is not a valid " +
                              (kind == FieldKind::Integer ? "integer" : "floating point") +
                              " value for " + what);
            }
            return kind == FieldKind::Integer ? Value(static_cast<std::int64_t>(*parsed))
                                              : Value(*parsed);
        }
        case FieldKind::DateTime: {
            const auto date = parseDate(text);
            if (!date)
                throw DbError("'" + std::string(text) + "' is not a valid date and time for " +
                              what);
            return Value(*date);
        }
        default:
            return Value(std::string(text));
    }
}

// ---------------------------------------------------------------------------------------------
// Param and Field

void Param::setValue(Value value) {
    // The server holds no empty text.
    if (const std::string* text = value.textIf(); text && text->empty()) value = Value();
    value_ = std::move(value);
    assigned_ = true;
}

Field::Field(Query& query, int index, std::string name, FieldKind kind, int size)
    : query_(query), index_(index), name_(std::move(name)), kind_(kind), size_(size) {}

const Value& Field::oldValue() const {
    return query_.originalValue(index_);
}

void Field::setEditMask(std::string mask) {
    editMask_ = std::move(mask);
    query_.notifyRecordChanged(this);
}

bool Field::blobModified() const {
    return query_.fieldBlobModified(index_);
}

void Field::setValue(Value value) {
    query_.requireEditing(*this);
    // Values take the field's kind, as the field would hold them.
    if (value.kind() == engine::ValueKind::Text) {
        value = parseValue(*value.textIf(), kind_, name_);
    } else if (kind_ == FieldKind::Text && !value.isNull()) {
        value = Value(formatValue(value, kind_));
    }
    query_.setFieldValue(index_, std::move(value));
}

// ---------------------------------------------------------------------------------------------
// DataSource

DataSource::DataSource(Query* dataSet) {
    setDataSet(dataSet);
}

DataSource::~DataSource() {
    // The controls forget this source; they are not told of the data set's going.
    for (DataLink* link : std::vector<DataLink*>(links_))
        link->dataSourceDestroyed();
    links_.clear();
    setDataSet(nullptr);
}

void DataSource::setDataSet(Query* dataSet) {
    if (dataSet == dataSet_) return;
    if (dataSet_) std::erase(dataSet_->sources_, this);
    dataSet_ = dataSet;
    if (dataSet_) dataSet_->sources_.push_back(this);
    notify([](DataLink& link) { link.activeChanged(); });
}

DataSetState DataSource::state() const {
    return dataSet_ ? dataSet_->state() : DataSetState::Inactive;
}

void DataSource::addLink(DataLink* link) {
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void DataSource::removeLink(DataLink* link) {
    std::erase(links_, link);
}

// ---------------------------------------------------------------------------------------------
// Query: statement, parameters, open and close

Query::Query(std::string databaseName, Session& session)
    : session_(session), databaseName_(std::move(databaseName)) {
    sql_.onChange = [this] {
        if (!writingParts_) parts_.reset();
        close();
        renewParams();
    };
}

const ListStatement& Query::listStatement() const {
    if (!parts_) parts_ = ListStatement::split(sql_.lines());
    return *parts_;
}

void Query::setListStatement(ListStatement parts) {
    std::vector<std::string> lines = parts.lines();
    parts_ = std::move(parts);
    writingParts_ = true;
    engine::finally([&] { sql_.assign(std::move(lines)); }, [this] { writingParts_ = false; });
}

Query::~Query() {
    close();
    for (DataSource* source : std::vector<DataSource*>(sources_))
        source->setDataSet(nullptr);
}

void Query::setDatabaseName(std::string name) {
    close();
    databaseName_ = std::move(name);
}

Database& Query::database() const {
    Database* database = session_.findDatabase(databaseName_);
    if (!database)
        throw DbError("Database '" + databaseName_ + "' is not a connection of the session");
    return *database;
}

namespace {

// Names compare as the database compares unquoted names: ASCII letters without regard to case.
// No copy is made: data-bound controls ask for their field on every row change.
bool sameName(std::string_view a, std::string_view b) {
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

}  // namespace

// Parameters follow the statement: a new text keeps the values of the names it still uses.
void Query::renewParams() {
    std::vector<Param> renewed;
    for (const engine::Token& t : engine::tokenize(sql_.text())) {
        if (t.kind != engine::TokenKind::Parameter) continue;
        const auto same = [&](const Param& p) { return sameName(p.name(), t.text); };
        if (std::any_of(renewed.begin(), renewed.end(), same)) continue;
        const auto kept = std::find_if(params_.begin(), params_.end(), same);
        renewed.push_back(kept != params_.end() ? *kept : Param(t.text));
    }
    params_ = std::move(renewed);
}

Param& Query::param(int index) {
    if (index < 0 || index >= paramCount()) throw DbError("Parameter index out of range");
    return params_[static_cast<size_t>(index)];
}

Param* Query::findParam(const std::string& name) {
    for (Param& p : params_) {
        if (sameName(p.name(), name)) return &p;
    }
    return nullptr;
}

Param& Query::paramByName(const std::string& name) {
    if (Param* p = findParam(name)) return *p;
    throw DbError("Parameter '" + name + "' not found");
}

void Query::bindParams(engine::Statement& statement) const {
    for (const Param& p : params_) {
        if (!p.assigned()) throw DbError("No value for parameter '" + p.name() + "'");
        statement.bind(p.name(), p.value());
    }
}

void Query::open() {
    if (active()) return;
    Database& db = database();
    engine::Statement statement = db.connection().prepare(sql_.text());
    bindParams(statement);
    const bool hasRow = statement.step();
    defineFields(statement);
    cursor_.emplace(std::move(statement));
    rows_.clear();
    store_.reset(fields_.size());
    layoutChanged();
    if (hasRow)
        storeCursorRow();
    else
        cursor_.reset();
    db.attach(this);
    attachedTo_ = &db;
    state_ = DataSetState::Browse;
    current_ = rows_.empty() ? std::nullopt : std::optional<size_t>(0);
    bof_ = true;
    eof_ = rows_.empty();
    for (DataSource* s : sources_)
        s->notify([](DataLink& l) { l.activeChanged(); });
    notifyDataSetChanged();
    fire(afterOpen);
}

void Query::defineFields(const engine::Statement& statement) {
    fields_.clear();
    for (int i = 0; i < statement.columnCount(); ++i) {
        fields_.push_back(std::make_unique<Field>(*this, i, statement.columnName(i),
                                                  fieldKindOf(statement.columnKind(i)),
                                                  statement.columnSize(i)));
    }
}

void Query::close() {
    if (!active()) return;
    cursor_.reset();
    rows_.clear();
    store_.reset(0);
    layoutChanged();
    fields_.clear();
    editBuffer_.clear();
    current_.reset();
    bof_ = eof_ = true;
    state_ = DataSetState::Inactive;
    if (attachedTo_) attachedTo_->detach(this);
    attachedTo_ = nullptr;
    for (DataSource* s : sources_)
        s->notify([](DataLink& l) { l.activeChanged(); });
    fire(afterClose);
}

std::int64_t Query::execSql() {
    engine::Statement statement = database().connection().prepare(sql_.text());
    bindParams(statement);
    while (statement.step()) {
    }
    return statement.rowsChanged();
}

void Query::refresh() {
    checkBrowseMode();
    const int row = recNo();
    close();
    open();
    for (int i = 1; i < row && !eof_; ++i)
        next();
}

// ---------------------------------------------------------------------------------------------
// Fields and rows

const Value Query::kNull;

void Query::fieldIndexOutOfRange() {
    throw DbError("Field index out of range");
}

Field* Query::findField(const std::string& name) {
    for (auto& f : fields_) {
        if (sameName(f->name(), name)) return f.get();
    }
    return nullptr;
}

Field& Query::fieldByName(const std::string& name) {
    if (Field* f = findField(name)) return *f;
    throw DbError("Field '" + name + "' not found");
}

const Value& Query::originalValue(int field) const {
    const Row* row = currentRow();
    return row ? original(*row)[static_cast<size_t>(field)] : kNull;
}

bool Query::fieldBlobModified(int field) const {
    const auto i = static_cast<size_t>(field);
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return editBlobModified_.at(i);
    const Row* row = currentRow();
    return row && row->changes && i < row->changes->blobModified.size() &&
           row->changes->blobModified[i];
}

void Query::requireEditing(const Field& field) const {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) {
        throw DbError("Dataset not in edit or insert mode (field " + field.name() + ")");
    }
}

void Query::setFieldValue(int field, Value value) {
    const auto i = static_cast<size_t>(field);
    editBuffer_.at(i) = std::move(value);
    if (fields_[i]->kind() == FieldKind::LargeObject) editBlobModified_.at(i) = true;
    notifyRecordChanged(fields_[i].get());
}

void Query::storeCursorRow() {
    const engine::Statement& cursor = *cursor_;
    Value* stored = store_.add([&](size_t i) { return cursor.column(static_cast<int>(i)); });
    rows_.emplace_back().stored = stored;
}

bool Query::fetchRow() {
    if (!cursor_) return false;
    if (!cursor_->step()) {
        cursor_.reset();
        return false;
    }
    storeCursorRow();
    if (!visibleStale_) visible_.push_back(rows_.size() - 1);
    return true;
}

void Query::fetchAll() {
    while (fetchRow()) {
    }
}

// ---------------------------------------------------------------------------------------------
// Rows for views

void Query::layoutChanged() {
    visibleStale_ = true;
    ++layoutVersion_;
}

int Query::visibleRowCount() const {
    if (visibleStale_) {
        visible_.clear();
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (isVisible(i)) visible_.push_back(i);
        }
        visibleStale_ = false;
    }
    return static_cast<int>(visible_.size());
}

std::span<const Value> Query::rowValues(int row) const {
    if (row < 0 || row >= visibleRowCount()) return {};
    const size_t at = visible_[static_cast<size_t>(row)];
    if (current_ == at && (state_ == DataSetState::Edit || state_ == DataSetState::Insert)) {
        return editBuffer_;
    }
    return values(rows_[at]);
}

int Query::fetchMore(int count) {
    int read = 0;
    while (read < count && fetchRow())
        ++read;
    return read;
}

void Query::moveToRow(int row) {
    checkBrowseMode();
    if (row < 0 || row >= visibleRowCount()) return;
    const size_t at = visible_[static_cast<size_t>(row)];
    bof_ = at == visible_.front();
    eof_ = false;
    moveTo(at);
}

// ---------------------------------------------------------------------------------------------
// Navigation

bool Query::isVisible(size_t row) const {
    return rows_[row].status != UpdateStatus::Deleted;
}

std::optional<size_t> Query::nextVisible(size_t from) const {
    for (size_t i = from;; ++i) {
        if (i >= rows_.size() && !const_cast<Query*>(this)->fetchRow()) return std::nullopt;
        if (isVisible(i)) return i;
    }
}

std::optional<size_t> Query::priorVisible(size_t from) const {
    for (size_t i = from; i-- > 0;) {
        if (isVisible(i)) return i;
    }
    return std::nullopt;
}

void Query::checkActive() const {
    if (!active()) throw DbError("Cannot perform this operation on a closed dataset");
}

void Query::checkBrowseMode() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) post();
}

void Query::moveTo(std::optional<size_t> row, bool scroll) {
    current_ = row;
    notifyDataSetChanged();
    if (scroll) fire(afterScroll);
}

void Query::first() {
    checkBrowseMode();
    const auto row = nextVisible(0);
    bof_ = true;
    eof_ = !row;
    moveTo(row);
}

void Query::next() {
    checkBrowseMode();
    const auto row = current_ ? nextVisible(*current_ + 1) : std::nullopt;
    if (!row) {
        eof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    moveTo(row);
}

void Query::prior() {
    checkBrowseMode();
    const auto row = current_ ? priorVisible(*current_) : std::nullopt;
    if (!row) {
        bof_ = true;
        return;
    }
    bof_ = false;
    eof_ = false;
    moveTo(row);
}

void Query::last() {
    checkBrowseMode();
    fetchAll();
    const auto row = priorVisible(rows_.size());
    eof_ = true;
    bof_ = !row;
    moveTo(row);
}

bool Query::isEmpty() const {
    checkActive();
    return state_ != DataSetState::Insert && !nextVisible(0);
}

int Query::recNo() const {
    if (!current_) return 0;
    int n = 0;
    for (size_t i = 0; i <= *current_; ++i)
        n += isVisible(i) ? 1 : 0;
    return n;
}

int Query::recordCount() {
    checkActive();
    fetchAll();
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const Row& r) {
        return r.status != UpdateStatus::Deleted;
    }));
}

// ---------------------------------------------------------------------------------------------
// Editing

void Query::setState(DataSetState state) {
    state_ = state;
    for (DataSource* s : sources_)
        s->notify([](DataLink& l) { l.stateChanged(); });
}

void Query::insert() {
    checkBrowseMode();
    insertRowAt(current_ ? *current_ : 0);
}

void Query::append() {
    checkBrowseMode();
    fetchAll();
    insertRowAt(rows_.size());
}

// A new row stands before the row at `at`, in insert state, all fields null.
void Query::insertRowAt(size_t at) {
    fire(beforeInsert);
    Row row;
    row.stored = store_.addNulls();
    rows_.insert(rows_.begin() + static_cast<long>(at), std::move(row));
    layoutChanged();
    editBuffer_.assign(fields_.size(), Value());
    editBlobModified_.assign(fields_.size(), false);
    current_ = at;
    eof_ = bof_ = false;
    setState(DataSetState::Insert);
    notifyDataSetChanged();
    fire(afterInsert);
}

void Query::edit() {
    checkActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (!current_) {
        insert();
        return;
    }
    fire(beforeEdit);
    const Row& row = rows_[*current_];
    editBuffer_.assign(values(row).begin(), values(row).end());
    editBlobModified_ = row.changes ? row.changes->blobModified : std::vector<char>();
    editBlobModified_.resize(fields_.size(), false);
    setState(DataSetState::Edit);
}

void Query::post() {
    checkActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    // What is still being typed into a control belongs to the row being posted.
    for (DataSource* s : std::vector<DataSource*>(sources_))
        s->notify([](DataLink& l) { l.updateRecord(); });
    fire(beforePost);
    Row& row = rows_[*current_];
    const bool inserting = state_ == DataSetState::Insert;
    if (cachedUpdates_) {
        row.changes = std::make_unique<RowChanges>(RowChanges{editBuffer_, editBlobModified_});
        if (inserting)
            row.status = UpdateStatus::Inserted;
        else if (row.status == UpdateStatus::Unmodified)
            row.status = UpdateStatus::Modified;
        if (row.changeOrder == 0) row.changeOrder = ++changeCounter_;
    } else {
        // Without a cache the change goes to the database at once; a failure keeps the input.
        applyChange(inserting ? UpdateStatus::Inserted : UpdateStatus::Modified, original(row),
                    editBuffer_);
        std::copy(editBuffer_.begin(), editBuffer_.end(), original(row).begin());
        row.changes.reset();
    }
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    fire(afterPost);
}

void Query::cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    fire(beforeCancel);
    if (state_ == DataSetState::Insert) {
        rows_.erase(rows_.begin() + static_cast<long>(*current_));
        layoutChanged();
        const size_t at = *current_;
        current_ = nextVisible(at);
        if (!current_) current_ = priorVisible(std::min(at, rows_.size()));
    }
    editBuffer_.clear();
    editBlobModified_.clear();
    eof_ = bof_ = !current_;
    setState(DataSetState::Browse);
    notifyDataSetChanged();
}

void Query::deleteRecord() {
    checkActive();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit) cancel();
    if (!current_) throw DbError("Cannot perform this operation on an empty dataset");
    fire(beforeDelete);
    const size_t at = *current_;
    Row& row = rows_[at];
    const bool keptInCache = cachedUpdates_ && row.status != UpdateStatus::Inserted;
    layoutChanged();
    if (keptInCache) {
        row.status = UpdateStatus::Deleted;
        row.changeOrder = ++changeCounter_;
    } else {
        if (!cachedUpdates_) applyChange(UpdateStatus::Deleted, original(row), values(row));
        rows_.erase(rows_.begin() + static_cast<long>(at));
    }
    current_ = nextVisible(keptInCache ? at + 1 : at);
    if (!current_) current_ = priorVisible(std::min(at, rows_.size()));
    eof_ = bof_ = !current_;
    notifyDataSetChanged();
    fire(afterDelete);
}

// ---------------------------------------------------------------------------------------------
// Cached updates

void Query::setCachedUpdates(bool on) {
    if (!on && updatesPending())
        throw DbError("Cannot turn cached updates off with changes pending");
    cachedUpdates_ = on;
}

bool Query::updatesPending() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const Row& r) { return r.status != UpdateStatus::Unmodified; });
}

UpdateStatus Query::updateStatus() const {
    const Row* row = currentRow();
    return row ? row->status : UpdateStatus::Unmodified;
}

void Query::bindRow(engine::Statement& statement, std::span<const Value> original,
                    std::span<const Value> current) {
    for (const std::string& name : statement.parameterNames()) {
        const bool old = name.rfind("OLD_", 0) == 0;
        Field* column = old ? findField(name.substr(4)) : nullptr;
        if (!column) column = findField(name);
        if (!column) throw DbError("Field '" + name + "' not found for the update statement");
        const auto i = static_cast<size_t>(column->index());
        statement.bind(name,
                       old && column->name().size() + 4 == name.size() ? original[i] : current[i]);
    }
}

// Runs a statement of the update object for one row; returns the rows it changed, or nothing
// when it is made of comments only or is a block, whose changes are not counted.
std::optional<std::int64_t> Query::runUpdate(const StringList& statement,
                                             std::span<const Value> original,
                                             std::span<const Value> current) {
    if (isCommentOnly(statement.text())) return std::nullopt;
    engine::Statement update = database().connection().prepare(statement.text());
    bindRow(update, original, current);
    while (update.step()) {
    }
    // Only a plain statement counts its rows; a block's count says nothing.
    const bool counted = update.kind() == engine::StatementKind::Insert ||
                         update.kind() == engine::StatementKind::Update ||
                         update.kind() == engine::StatementKind::Delete;
    return counted ? std::optional(update.rowsChanged()) : std::nullopt;
}

// Reads the row that `change` names, binding the row's values as read from `key` (the values
// that find it) and calls `column(field, value)` for each column the rows of this query hold.
// Returns false when the statement names no row this way (nothing is read); throws
// RowChangedError when the row is gone.
bool Query::readStoredRow(const StringList& change, std::span<const Value> key,
                          const std::function<void(const Field&, const Value&)>& column) {
    if (isCommentOnly(change.text())) return false;
    const std::optional<std::string> select = storedRowSelect(change.text());
    if (!select) return false;
    engine::Statement stored = database().connection().prepare(*select);
    bindRow(stored, key, key);
    if (!stored.step()) throw RowChangedError(RowChangedError::Reason::Deleted);
    for (int i = 0; i < stored.columnCount(); ++i) {
        if (const Field* field = findField(stored.columnName(i))) column(*field, stored.column(i));
    }
    stored.reset();
    return true;
}

// Throws RowChangedError when the row that `change` is about to write was changed or deleted
// in the database since it was read as `original`.
void Query::checkStoredRow(const StringList& change, std::span<const Value> original) {
    readStoredRow(change, original, [&](const Field& field, const Value& now) {
        if (!sameStoredValue(original[static_cast<size_t>(field.index())], now))
            throw RowChangedError(RowChangedError::Reason::Changed);
    });
}

void Query::applyChange(UpdateStatus change, std::span<const Value> original,
                        std::span<const Value> current) {
    if (!updateObject_) throw DbError("Cannot modify a read-only dataset");
    switch (change) {
        case UpdateStatus::Inserted:
            runUpdate(updateObject_->insertSql, original, current);
            break;
        case UpdateStatus::Modified:
        case UpdateStatus::Deleted: {
            const StringList& statement = change == UpdateStatus::Modified
                                              ? updateObject_->modifySql
                                              : updateObject_->deleteSql;
            checkStoredRow(statement, original);
            // A statement that finds no row (one the check cannot read back) lost its row too.
            if (runUpdate(statement, original, current) == 0)
                throw RowChangedError(RowChangedError::Reason::Deleted);
            break;
        }
        case UpdateStatus::Unmodified:
            break;
    }
}

// The row as stored after its insert or modify was applied: what the statement's expressions
// and the database made of the values; nothing when the modify statement cannot find it by the
// written values (a key the database chose, say), and the row then keeps what was written.
std::optional<std::vector<Value>> Query::storedAfterChange(std::span<const Value> written) {
    std::vector<Value> stored(written.begin(), written.end());
    try {
        const bool read = readStoredRow(updateObject_->modifySql, written,
                                        [&](const Field& field, const Value& now) {
                                            stored[static_cast<size_t>(field.index())] = now;
                                        });
        if (!read) return std::nullopt;
    } catch (const RowChangedError&) {
        return std::nullopt;
    }
    return stored;
}

void Query::applyUpdates() {
    checkBrowseMode();
    std::vector<Row*> changes;
    for (Row& row : rows_) {
        if (row.status != UpdateStatus::Unmodified) changes.push_back(&row);
    }
    std::sort(changes.begin(), changes.end(),
              [](const Row* a, const Row* b) { return a->changeOrder < b->changeOrder; });
    storedAfterApply_.clear();
    for (const Row* row : changes) {
        applyChange(row->status, original(*row), values(*row));
        if (row->status == UpdateStatus::Deleted) continue;
        if (auto stored = storedAfterChange(values(*row)))
            storedAfterApply_.emplace(row->stored, std::move(*stored));
    }
}

void Query::commitUpdates() {
    checkBrowseMode();
    // The rows take what the database holds now that the changes are lasting.
    settleCache(UpdateStatus::Deleted, [this](Row& row) {
        if (auto stored = storedAfterApply_.find(row.stored); stored != storedAfterApply_.end())
            std::move(stored->second.begin(), stored->second.end(), original(row).begin());
        else if (row.changes)
            std::move(row.changes->current.begin(), row.changes->current.end(),
                      original(row).begin());
    });
    storedAfterApply_.clear();
}

void Query::cancelUpdates() {
    checkActive();
    storedAfterApply_.clear();
    cancel();
    settleCache(UpdateStatus::Inserted, [](Row&) {});
}

// Ends the cache: rows of the status `dropped` go, the others keep what `keep` leaves in
// them and count as unchanged; the current row stays where it can.
void Query::settleCache(UpdateStatus dropped, const std::function<void(Row&)>& keep) {
    Rows settled;
    settled.reserve(rows_.size());
    std::optional<size_t> standing;
    for (size_t i = 0; i < rows_.size(); ++i) {
        Row& row = rows_[i];
        if (row.status == dropped) continue;
        keep(row);
        row.changes.reset();
        row.status = UpdateStatus::Unmodified;
        row.changeOrder = 0;
        if (current_ == i) standing = settled.size();
        settled.push_back(std::move(row));
    }
    rows_ = std::move(settled);
    layoutChanged();
    current_ = standing ? standing : nextVisible(0);
    eof_ = bof_ = !current_;
    notifyDataSetChanged();
}

// ---------------------------------------------------------------------------------------------
// Events

void Query::fire(const Event& event) {
    if (event) event(*this);
}

void Query::notifyDataSetChanged() {
    for (DataSource* s : sources_)
        s->notify([](DataLink& l) { l.dataSetChanged(); });
}

void Query::notifyRecordChanged(Field* field) {
    for (DataSource* s : sources_)
        s->notify([&](DataLink& l) { l.recordChanged(field); });
}

}  // namespace virno::db
