#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/list_statement.h"
#include "db/row_store.h"
#include "db/session.h"
#include "db/string_list.h"
#include "engine/connection.h"
#include "engine/value.h"

// The data layer's query: a statement with parameters over a session's connection, its rows
// read as they are needed, browsed and edited with cached updates applied through an update
// object, and data sources that tie it to data-bound controls. Every window's data goes through it.

namespace virno::db {

using engine::Blob;
using engine::DateTime;
using engine::Value;

class Query;

enum class DataSetState { Inactive, Browse, Edit, Insert };
enum class FieldKind { Text, Float, Integer, DateTime, LargeObject };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };

// Conversions of field and parameter texts: numbers take "." or "," as the decimal separator;
// dates are "dd/mm/yyyy" with an optional time; an empty text is null.
std::string formatValue(const Value& value, FieldKind kind);
Value parseValue(std::string_view text, FieldKind kind, const std::string& what);

// A statement parameter: its name (as written, without the colon) and its typed value.
class Param {
  public:
    explicit Param(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    const Value& value() const { return value_; }
    bool isNull() const { return value_.isNull(); }
    bool assigned() const { return assigned_; }

    void setValue(Value value);
    void setAsString(const std::string& text) { setValue(Value(text)); }
    void setAsFloat(double number) { setValue(Value(number)); }
    void setAsInteger(std::int64_t number) { setValue(Value(number)); }
    void setAsDateTime(const DateTime& when) { setValue(Value(when)); }
    void setAsBlob(Blob data) { setValue(Value(std::move(data))); }
    void clear() { setValue(Value()); }

  private:
    std::string name_;
    Value value_;
    bool assigned_ = false;
};

// One column of a query's rows: its kind, and the value of the current row.
class Field {
  public:
    Field(Query& query, int index, std::string name, FieldKind kind, int size);

    const std::string& name() const { return name_; }
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }
    int index() const { return index_; }

    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    std::string asString() const { return formatValue(value(), kind_); }
    double asFloat() const { return value().asDouble(); }
    std::int64_t asInteger() const { return value().asInteger(); }
    DateTime asDateTime() const { return value().asDateTime(); }
    const Blob& asBlob() const { return value().asBlob(); }

    // Writing needs the query in edit or insert state.
    void setValue(Value value);
    void setAsString(std::string_view text) { setValue(parseValue(text, kind_, name_)); }
    void setAsFloat(double number) { setValue(Value(number)); }
    void setAsInteger(std::int64_t number) { setValue(Value(number)); }
    void setAsDateTime(const DateTime& when) { setValue(Value(when)); }
    void setAsBlob(Blob data) { setValue(Value(std::move(data))); }
    void clear() { setValue(Value()); }

    // The value as read from the database (null for a new row), and the value as it stands.
    const Value& oldValue() const;
    const Value& newValue() const { return value(); }
    bool blobModified() const;

    // The suite's edit mask for controls bound to this field (for instance the CNPJ mask).
    const std::string& editMask() const { return editMask_; }
    // Controls bound to the field hear of a new mask.
    void setEditMask(std::string mask);

  private:
    Query& query_;
    int index_;
    std::string name_;
    FieldKind kind_;
    int size_;
    std::string editMask_;
};

// What a data-bound control hears from its data source.
class DataLink {
  public:
    virtual ~DataLink() = default;
    virtual void activeChanged() {}        // opened or closed
    virtual void dataSetChanged() {}       // other row, or rows changed
    virtual void recordChanged(Field*) {}  // a field of the current row changed
    virtual void stateChanged() {}         // browse, edit, insert
    virtual void updateRecord() {}         // write pending input into the fields: a post comes
    virtual void dataSourceDestroyed() {}  // the data source goes: forget it
};

// Joins data-bound controls to a query.
class DataSource {
  public:
    explicit DataSource(Query* dataSet = nullptr);
    ~DataSource();
    DataSource(const DataSource&) = delete;
    DataSource& operator=(const DataSource&) = delete;

    Query* dataSet() const { return dataSet_; }
    void setDataSet(Query* dataSet);
    DataSetState state() const;

    void addLink(DataLink* link);
    void removeLink(DataLink* link);

  private:
    friend class Query;
    template <typename Notify>
    void notify(Notify notifyLink) {
        for (DataLink* link : std::vector<DataLink*>(links_))
            notifyLink(*link);
    }

    Query* dataSet_ = nullptr;
    std::vector<DataLink*> links_;
};

// The modify, insert and delete statements through which cached changes reach the database.
// A parameter :COLUMN takes the column's new value, :OLD_COLUMN its value as read. A statement
// made of comments only is valid and never reaches the database.
struct UpdateSql {
    StringList modifySql;
    StringList insertSql;
    StringList deleteSql;
};

// A query: its statement as lines with named parameters, its rows fetched as they are visited,
// typed fields, states and events, and cached updates applied through an update object.
//
// Errors: a failure of the database (reading the statement, running it, a change refused by a
// rule of the table) is engine::DatabaseError with the server's code, thrown by the call that
// reached the database: open(), execSql(), a move that reads more rows, post() and
// deleteRecord() without cached updates, applyUpdates(). A misuse of this class is DbError: a
// closed query, an unknown field or parameter, a parameter without a value, a field written
// outside edit or insert state, a change without an update object. An event handler's
// exception passes to the caller and stops the call where the event fired.
class Query {
  public:
    using Event = std::function<void(Query&)>;

    explicit Query(std::string databaseName = {}, Session& session = Session::defaultSession());
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    const std::string& databaseName() const { return databaseName_; }
    void setDatabaseName(std::string name);
    // The session's connection of that name; DbError when the session has none.
    Database& database() const;

    // The statement; any change closes the query and renews its parameters.
    StringList& sql() { return sql_; }
    const StringList& sql() const { return sql_; }
    // The statement as a list statement's parts, split from its lines once after each change
    // made through sql(); the parts written by setListStatement are kept as they are.
    const ListStatement& listStatement() const;
    // Writes `parts` as the statement; a change like any other (the query closes).
    void setListStatement(ListStatement parts);

    // The statement's parameters, each once; param() and paramByName() throw DbError for an
    // index or name it does not hold, findParam() returns null.
    int paramCount() const { return static_cast<int>(params_.size()); }
    Param& param(int index);
    Param& paramByName(const std::string& name);
    Param* findParam(const std::string& name);

    // Runs the statement and reads its first row, in browse state on the first row; fires
    // afterOpen. Nothing to do when open. Throws DbError for an unknown database or a parameter
    // without a value, DatabaseError when the statement fails.
    void open();
    // Drops the rows, fields and cached changes; fires afterClose. Nothing to do when closed.
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }
    // Runs a statement that returns no rows; returns the rows it changed. Fires no event.
    // Throws as open().
    std::int64_t execSql();
    // Reads the rows again, staying on the same row number where it can; posts a pending edit
    // first. Throws DbError when closed, and what open() throws.
    void refresh();

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    Field& field(int index) {
        if (index < 0 || index >= fieldCount()) fieldIndexOutOfRange();
        return *fields_[static_cast<size_t>(index)];
    }
    // fieldByName() throws DbError for a name the rows do not hold, findField() returns null.
    Field& fieldByName(const std::string& name);
    Field* findField(const std::string& name);

    // Navigation over the visible rows (deleted rows in the update cache are skipped). Each
    // posts a pending edit first and fires afterScroll; DbError when closed, DatabaseError when
    // reading more rows fails.
    void first();
    void next();
    void prior();
    void last();
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const;
    int recNo() const;  // from 1; 0 without a row
    int recordCount();  // reads every row
    int fetchedRowCount() const { return static_cast<int>(rows_.size()); }

    DataSetState state() const { return state_; }
    // A new row, all fields null, in insert state: before the current row (insert) or after
    // the last (append, which reads every row). Posts a pending edit first; fires beforeInsert,
    // then afterInsert. DbError when closed.
    void insert();
    void append();
    // Edit state on the current row (insert state on an empty query); fires beforeEdit.
    // Nothing to do while editing or inserting. DbError when closed.
    void edit();
    // Writes the row being edited or inserted: controls first hand in what is being typed,
    // beforePost fires, the change goes to the cache or, without cached updates, to the
    // database at once, then afterPost fires. Nothing to do in browse state. DbError when
    // closed or without an update object; DatabaseError when the database refuses the change,
    // which leaves the row in its state with its input.
    void post();
    // Drops the input of the row being edited, and the row itself when inserted; fires
    // beforeCancel. Nothing to do in browse state.
    void cancel();
    // Deletes the current row (cancels an insert): into the cache, or from the database at
    // once without cached updates; fires beforeDelete, then afterDelete. DbError when closed,
    // empty or without an update object; DatabaseError when the database refuses.
    void deleteRecord();

    bool cachedUpdates() const { return cachedUpdates_; }
    // DbError when turning the cache off with changes pending.
    void setCachedUpdates(bool on);
    UpdateSql* updateObject() const { return updateObject_; }
    void setUpdateObject(UpdateSql* updates) { updateObject_ = updates; }
    bool updatesPending() const;
    UpdateStatus updateStatus() const;
    // Runs the update object's statements for every cached change, in the order of the changes,
    // posting a pending edit first. Before a row is modified or deleted, the row that the
    // statement's WHERE part names is read: it must still hold the values as read. After an
    // insert or modify the row is read back through the modify statement, and commitUpdates()
    // takes what the database made of it. A failure leaves the cache as it was. Fires no event.
    // DbError when closed, without an update object, or when a statement names a field the
    // rows do not hold; RowChangedError when another user changed or deleted a row meanwhile,
    // or a modify or delete statement changed no row; DatabaseError when the database refuses
    // a change.
    void applyUpdates();
    // After the database commit: the applied changes leave the cache. DbError when closed.
    void commitUpdates();
    // Drops every change not yet applied (and the input being edited); deleted rows come back.
    // DbError when closed.
    void cancelUpdates();

    // Reads the remaining rows now (before a rollback ends the cursor).
    void fetchAll();

    // For views of many rows, without moving: the visible rows read so far, a row's values
    // (0-based among the visible rows; the typed values for the current row while editing),
    // reading up to `count` more rows, and whether all are read. A change of the rows' order or
    // number other than rows read at the end shows in layoutVersion().
    int visibleRowCount() const;
    std::span<const Value> rowValues(int row) const;
    int fetchMore(int count);
    bool allFetched() const { return !cursor_; }
    std::uint64_t layoutVersion() const { return layoutVersion_; }
    // Makes a visible row (0-based) the current one, as a move by next() or prior() would.
    void moveToRow(int row);

    Event afterOpen, afterClose, beforeInsert, afterInsert, beforeEdit, beforePost, afterPost,
        beforeCancel, beforeDelete, afterDelete, afterScroll;

  private:
    friend class Field;
    friend class DataSource;

    // What a row holds once it is changed: rows as read carry no more than their values.
    struct RowChanges {
        std::vector<Value> current;
        std::vector<char> blobModified;
    };
    // A row's values as read stand in `store_`, which never moves them.
    struct Row {
        Value* stored = nullptr;
        std::unique_ptr<RowChanges> changes;  // null while the row is as read
        UpdateStatus status = UpdateStatus::Unmodified;
        std::uint64_t changeOrder = 0;
    };
    std::span<const Value> original(const Row& row) const { return {row.stored, fields_.size()}; }
    std::span<Value> original(Row& row) { return {row.stored, fields_.size()}; }
    std::span<const Value> values(const Row& row) const {
        return row.changes ? std::span<const Value>(row.changes->current) : original(row);
    }

    void renewParams();
    void storeCursorRow();
    void insertRowAt(size_t at);
    void settleCache(UpdateStatus dropped, const std::function<void(Row&)>& keep);
    void bindParams(engine::Statement& statement) const;
    bool fetchRow();
    void defineFields(const engine::Statement& statement);
    const Row* currentRow() const { return current_ ? &rows_[*current_] : nullptr; }
    Row* currentRow() { return current_ ? &rows_[*current_] : nullptr; }
    const Value& currentValue(int field) const {
        const auto i = static_cast<size_t>(field);
        if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
            return editBuffer_.at(i);
        const Row* row = currentRow();
        return row ? values(*row)[i] : kNull;
    }
    [[noreturn]] static void fieldIndexOutOfRange();
    const Value& originalValue(int field) const;
    void setFieldValue(int field, Value value);
    bool fieldBlobModified(int field) const;
    void checkActive() const;
    void checkBrowseMode();
    void requireEditing(const Field& field) const;
    bool isVisible(size_t row) const;
    std::optional<size_t> nextVisible(size_t from) const;
    std::optional<size_t> priorVisible(size_t from) const;
    void moveTo(std::optional<size_t> row, bool scroll = true);
    void setState(DataSetState state);
    void writeRow(Row& row);
    void applyChange(UpdateStatus change, std::span<const Value> original,
                     std::span<const Value> current);
    void bindRow(engine::Statement& statement, std::span<const Value> original,
                 std::span<const Value> current);
    std::optional<std::int64_t> runUpdate(const StringList& statement,
                                          std::span<const Value> original,
                                          std::span<const Value> current);
    bool readStoredRow(const StringList& change, std::span<const Value> key,
                       const std::function<void(const Field&, const Value&)>& column);
    void checkStoredRow(const StringList& change, std::span<const Value> original);
    std::optional<std::vector<Value>> storedAfterChange(std::span<const Value> written);
    void fire(const Event& event);
    void notifyDataSetChanged();
    void notifyRecordChanged(Field* field);

    static const Value kNull;

    Session& session_;
    std::string databaseName_;
    Database* attachedTo_ = nullptr;
    StringList sql_;
    // The statement's parts while the lines are the ones they wrote or were split from.
    mutable std::optional<ListStatement> parts_;
    bool writingParts_ = false;
    std::vector<Param> params_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::optional<engine::Statement> cursor_;  // while rows remain to be read
    // Rows as read and as inserted, in order; a full read of a large result makes this long.
    using Rows = std::vector<Row, BulkAllocator<Row>>;
    Rows rows_;
    RowStore store_;
    std::optional<size_t> current_;
    std::vector<Value> editBuffer_;
    std::vector<char> editBlobModified_;
    bool bof_ = true;
    bool eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    bool cachedUpdates_ = false;
    UpdateSql* updateObject_ = nullptr;
    std::uint64_t changeCounter_ = 0;
    // The rows as stored once applyUpdates() wrote them, by their values' address; they
    // become the rows as read at commitUpdates().
    std::unordered_map<const Value*, std::vector<Value>> storedAfterApply_;
    std::vector<DataSource*> sources_;
    // The rows_ index of each visible row, kept while no row is inserted, deleted or settled.
    mutable std::vector<size_t> visible_;
    mutable bool visibleStale_ = true;
    std::uint64_t layoutVersion_ = 0;
    void layoutChanged();
};

// Here, where the compiler can inline it: a full read asks for every value of every row.
inline const Value& Field::value() const {
    return query_.currentValue(index_);
}

}  // namespace virno::db
