#include "engine/sqlite_driver.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <stdexcept>

#include <unistd.h>

#include "engine/cleanup.h"
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/functions.h"
#include "engine/text.h"

namespace virno::engine {

namespace {

constexpr size_t kMaxIdlePerText = 4;
constexpr size_t kMaxCachedTexts = 512;

// "VIRNO_PDV.FORMA_PAGAMENTO.DESCRICAO" -> ("VIRNO_PDV"."FORMA_PAGAMENTO"."DESCRICAO")
std::string quotedPath(const std::string& dotted) {
    std::string out = "(";
    size_t start = 0;
    for (;;) {
        const size_t dot = dotted.find('.', start);
        out += "\"" + dotted.substr(start, dot - start) + "\"";
        if (dot == std::string::npos) break;
        out += ".";
        start = dot + 1;
    }
    return out + ")";
}

// The value of a pragma that answers one number; 0 when it cannot be read.
std::int64_t pragmaValue(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    std::int64_t value = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
        value = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
    return value;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

std::unique_ptr<SqliteDriver> SqliteDriver::open(const std::string& path, bool mustExist,
                                                 Connection& front) {
    const bool memory = path == ":memory:";
    if (mustExist && !memory && !std::filesystem::exists(path)) {
        raise(kCannotResolveConnectIdentifier, "no database file " + path);
    }
    // A file that cannot be written (or whose folder cannot take the engine's log files) is
    // opened for reading: browsing it works, a change fails naming the file.
    const bool readOnly = !memory && std::filesystem::exists(path) && !writableFile(path);
    // A connection serves one thread, so SQLite's per-call locking (a lock and an unlock on every
    // step and column read) buys nothing; the one call from another thread, cancel's
    // sqlite3_interrupt, takes no lock.
    const int flags = SQLITE_OPEN_NOMUTEX |
                      (readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                : SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE));
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(readOnly ? readOnlyUri(path).c_str() : path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string technical = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        raise(kCannotResolveConnectIdentifier, technical);
    }
    std::unique_ptr<SqliteDriver> driver(new SqliteDriver(db, path, front));
    try {
        driver->applyDefaultLimits();
        driver->installDialect();
    } catch (const DatabaseError& e) {
        // The engine reads the file at its first statement: here, a file that is no database.
        raise(kCannotResolveConnectIdentifier,
              path + " cannot be opened as a database: " +
                  (e.technical().empty() ? e.what() : e.technical()));
    }
    // Nothing is written to a file that holds anything: it may be another program's, and a
    // database of ours already has what a new one gets here.
    if (!readOnly && !mustExist && driver->isEmptyDatabase()) driver->createDialectTables();
    return driver;
}

// The address of a file opened for reading. Without a log beside it, the file holds every
// committed change and is read as it stands ("immutable"): a reader may not make the log files
// that a file in write-ahead mode otherwise needs, and would leave them behind. With a log, a
// writer is at work and the reader shares its log files.
std::string SqliteDriver::readOnlyUri(const std::string& path) {
    std::string uri = "file:";
    for (const char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static constexpr char kHex[] = "0123456789abcdef";
            uri += '%';
            uri += kHex[static_cast<unsigned char>(c) >> 4];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + (std::filesystem::exists(path + "-wal") ? "?mode=ro" : "?immutable=1");
}

bool SqliteDriver::writableFile(const std::string& path) {
    const std::filesystem::path file(path);
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return access(path.c_str(), W_OK) == 0 && access(folder.c_str(), W_OK) == 0;
}

SqliteDriver::SqliteDriver(sqlite3* db, std::string path, Connection& front)
    : db_(db), path_(std::move(path)), front_(front) {}

SqliteDriver::~SqliteDriver() {
    clearStatementCache();
    sqlite3_close_v2(db_);
}

// What every connection needs of the engine: nothing here writes to the file.
void SqliteDriver::installDialect() {
    sqlite3_extended_result_codes(db_, 0);
    setBusyTimeout(Connection::kDefaultBusyTimeout);
    sqlite3_rollback_hook(
        db_, [](void* self) { static_cast<SqliteDriver*>(self)->sequencesNeedRestore_ = true; },
        this);
    registerDialectFunctions(db_, front_);
    runRaw("PRAGMA case_sensitive_like = ON");
}

// A file that cannot be read as a database is not empty: it is left alone here, and whoever
// opened it learns what it is at the first statement.
bool SqliteDriver::isEmptyDatabase() {
    try {
        return countOf("SELECT COUNT(*) FROM SQLITE_MASTER WHERE NAME <> ?1", "") == 0;
    } catch (const DatabaseError&) {
        return false;
    }
}

bool SqliteDriver::holdsDialectTables() {
    return countOf(
               "SELECT COUNT(*) FROM SQLITE_MASTER WHERE TYPE = ?1 AND NAME IN ('DUAL', "
               "'VIRNO$SEQUENCE', 'VIRNO$CONSTRAINT')",
               "table") == 3;
}

// A new database's journal, the one-row table DUAL, and the tables that keep sequences and
// the names of constraints.
void SqliteDriver::createDialectTables() {
    if (path_ != ":memory:") runRaw("PRAGMA journal_mode = WAL");
    runRaw("CREATE TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR2(1))");
    runRaw("INSERT INTO DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL)");
    runRaw(
        "CREATE TABLE IF NOT EXISTS \"VIRNO$SEQUENCE\" (NAME TEXT PRIMARY KEY, "
        "LAST_VALUE INTEGER NOT NULL, INCREMENT_BY INTEGER NOT NULL)");
    runRaw(
        "CREATE TABLE IF NOT EXISTS \"VIRNO$CONSTRAINT\" (NAME TEXT PRIMARY KEY, "
        "KIND TEXT NOT NULL, TABLE_NAME TEXT NOT NULL)");
}

// ---------------------------------------------------------------------------------------------
// Limits

namespace {
std::once_flag defaultMemoryLimitOnce;

}  // namespace

void SqliteDriver::applyDefaultLimits() {
    std::call_once(defaultMemoryLimitOnce, [] {
        if (sqlite3_hard_heap_limit64(-1) == 0)
            sqlite3_hard_heap_limit64(kDefaultLimits.memoryBytes);
    });
    ResourceLimits limits = kDefaultLimits;
    limits.memoryBytes = sqlite3_hard_heap_limit64(-1);
    // Nothing thrown here: a file that is no database fails at its first statement, as opening
    // reports it.
    applyLimits(limits);
}

void SqliteDriver::setLimits(const ResourceLimits& limits) {
    if (const int rc = applyLimits(limits); rc != SQLITE_OK) fail(rc, StatementKind::Other);
}

int SqliteDriver::applyLimits(const ResourceLimits& limits) {
    sqlite3_hard_heap_limit64(limits.memoryBytes);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, limits.valueBytes);
    tempBytes_ = limits.tempBytes;
    // Sorts and temporary results held in memory count towards the memory limit; in files they
    // would grow as long as the disk lasts. Temporary tables stop at their own page count.
    if (const int rc = sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
        rc != SQLITE_OK) {
        return rc;
    }
    const std::int64_t pageSize =
        std::max<std::int64_t>(1, pragmaValue(db_, "PRAGMA temp.page_size"));
    const std::string maxPages =
        "PRAGMA temp.max_page_count = " +
        std::to_string(std::max<std::int64_t>(1, limits.tempBytes / pageSize));
    return sqlite3_exec(db_, maxPages.c_str(), nullptr, nullptr, nullptr);
}

ResourceLimits SqliteDriver::limits() const {
    return {sqlite3_hard_heap_limit64(-1), sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, -1), tempBytes_};
}

void SqliteDriver::cancel() {
    sqlite3_interrupt(db_);
}

// ---------------------------------------------------------------------------------------------
// Statements

sqlite3_stmt* SqliteDriver::acquire(const std::string& sql) {
    if (auto found = idle_.find(sql); found != idle_.end() && !found->second.empty()) {
        sqlite3_stmt* stmt = found->second.back();
        found->second.pop_back();
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    ++prepares_;
    if (rc != SQLITE_OK) fail(rc, StatementKind::Other, sql);
    return stmt;
}

void SqliteDriver::release(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& pool = idle_[sql];
    if (pool.size() >= kMaxIdlePerText || idle_.size() > kMaxCachedTexts) {
        sqlite3_finalize(stmt);
        return;
    }
    pool.push_back(stmt);
}

void SqliteDriver::clearStatementCache() {
    for (auto& [sql, pool] : idle_) {
        for (sqlite3_stmt* stmt : pool)
            sqlite3_finalize(stmt);
    }
    idle_.clear();
}

void SqliteDriver::runRaw(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) fail(rc, StatementKind::Other, sql);
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool SqliteDriver::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// A transaction takes the write lock when it starts, waiting up to the busy time for another
// writer. Taken later, at its first write after a read, the lock could not be waited for: the
// transaction's snapshot would be out of date once the other writer commits, and SQLite fails
// such an upgrade at once.
void SqliteDriver::begin() {
    runRaw("BEGIN IMMEDIATE");
}

void SqliteDriver::setBusyTimeout(std::chrono::milliseconds timeout) {
    sqlite3_busy_timeout(db_, static_cast<int>(timeout.count()));
    busyTimeout_ = timeout;
}

void SqliteDriver::commit() {
    if (inTransaction()) runRaw("COMMIT");
    afterStatement();
}

void SqliteDriver::rollback() {
    if (inTransaction()) runRaw("ROLLBACK");
    afterStatement();
}

// A savepoint outside a transaction starts one, as BEGIN DEFERRED would.
void SqliteDriver::savepoint(const std::string& name) {
    runRaw("SAVEPOINT " + quotedIdentifier(name));
}

void SqliteDriver::releaseSavepoint(const std::string& name) {
    runRaw("RELEASE " + quotedIdentifier(name));
    afterStatement();
}

// The sequence values taken since the savepoint stay taken (see restoreSequences).
void SqliteDriver::rollbackToSavepoint(const std::string& name) {
    runRaw("ROLLBACK TO " + quotedIdentifier(name));
    sequencesNeedRestore_ = true;
}

void SqliteDriver::afterStatement() {
    if (sequencesNeedRestore_ && !inTransaction()) restoreSequences();
}

// ---------------------------------------------------------------------------------------------
// Routines and sequences

void SqliteDriver::addFunction(const std::string& upperName, RoutineBody body) {
    registerRoutineFunction(db_, front_, upperName, std::move(body));
}

// The count that a statement with one text parameter (?1) answers.
std::int64_t SqliteDriver::countOf(const std::string& sql, const std::string& argument) {
    sqlite3_stmt* stmt = acquire(sql);
    sqlite3_bind_text(stmt, 1, argument.c_str(), static_cast<int>(argument.size()),
                      SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    const std::int64_t count = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    release(sql, stmt);
    if (rc != SQLITE_ROW) fail(rc, StatementKind::Select, sql);
    return count;
}

bool SqliteDriver::isObject(const std::string& upperName) {
    return countOf(
               "SELECT COUNT(*) FROM SQLITE_MASTER WHERE NAME = ?1 COLLATE NOCASE AND TYPE IN "
               "('table', 'view')",
               upperName) > 0 ||
           countOf("SELECT COUNT(*) FROM \"VIRNO$SEQUENCE\" WHERE NAME = ?1", upperName) > 0;
}

std::string SqliteDriver::resolveSequence(const std::string& name) {
    const std::string upper = asciiUpper(name);
    if (upper.find('.') != std::string::npos) return upper;
    // An unqualified name is looked up in every schema; it must name one sequence.
    const std::string sql = "SELECT NAME FROM \"VIRNO$SEQUENCE\" WHERE NAME LIKE '%.' || ?1";
    sqlite3_stmt* lookup = acquire(sql);
    sqlite3_bind_text(lookup, 1, upper.c_str(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    std::string found;
    int matches = 0;
    int rc;
    while ((rc = sqlite3_step(lookup)) == SQLITE_ROW) {
        found = reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0));
        ++matches;
    }
    release(sql, lookup);
    if (rc != SQLITE_DONE) fail(rc, StatementKind::Select, sql);
    return matches == 1 ? found : upper;
}

bool SqliteDriver::holdsWriteLock() const {
    return sqlite3_txn_state(db_, "main") == SQLITE_TXN_WRITE;
}

std::int64_t SqliteDriver::nextValue(const std::string& sequence) {
    const std::string name = resolveSequence(sequence);
    // Called from a reading statement (SELECT SEQ.NEXTVAL FROM DUAL), this connection could
    // write only by upgrading that statement's read, which cannot wait for another writer.
    if (!holdsWriteLock() && path_ != ":memory:") return nextValueApart(name);
    sqlite3_stmt* read =
        acquire("SELECT LAST_VALUE, INCREMENT_BY FROM \"VIRNO$SEQUENCE\" WHERE NAME = ?1");
    sqlite3_bind_text(read, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const bool exists = sqlite3_step(read) == SQLITE_ROW;
    std::int64_t last = exists ? sqlite3_column_int64(read, 0) : 0;
    const std::int64_t increment = exists ? sqlite3_column_int64(read, 1) : 1;
    release("SELECT LAST_VALUE, INCREMENT_BY FROM \"VIRNO$SEQUENCE\" WHERE NAME = ?1", read);
    if (!exists) raise(kSequenceDoesNotExist, "sequence " + name);
    if (auto taken = sequencesTaken_.find(name); taken != sequencesTaken_.end()) {
        last = increment > 0 ? std::max(last, taken->second) : std::min(last, taken->second);
    }
    const std::int64_t next = last + increment;
    const std::string update = "UPDATE \"VIRNO$SEQUENCE\" SET LAST_VALUE = ?1 WHERE NAME = ?2";
    sqlite3_stmt* write = acquire(update);
    sqlite3_bind_int64(write, 1, next);
    sqlite3_bind_text(write, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(write);
    release(update, write);
    if (rc != SQLITE_DONE) fail(rc, StatementKind::Update);
    sequencesTaken_[name] = next;
    return next;
}

// The value is taken and committed on a second connection to the same file, in a transaction
// of its own, as the server takes sequence values outside the session's transaction.
std::int64_t SqliteDriver::nextValueApart(const std::string& resolvedSequence) {
    if (!sequenceConnection_) sequenceConnection_ = Connection::open(path_, true);
    auto& apart = static_cast<SqliteDriver&>(sequenceConnection_->driver());
    apart.setBusyTimeout(busyTimeout_);
    apart.begin();
    const std::int64_t next = onFailure(
        [&] {
            const std::int64_t taken = apart.nextValue(resolvedSequence);
            apart.runRaw("COMMIT");
            return taken;
        },
        [&] { apart.runRaw("ROLLBACK"); });
    sequencesTaken_[resolvedSequence] = next;
    return next;
}

std::int64_t SqliteDriver::currentValue(const std::string& sequence) {
    const std::string name = resolveSequence(sequence);
    auto taken = sequencesTaken_.find(name);
    if (taken == sequencesTaken_.end()) {
        raise(kCurrvalNotYetDefined.with({name}));
    }
    return taken->second;
}

// A rolled-back transaction takes its sequence updates with it; the values handed out must
// still never come again, so the highest ones are written back.
void SqliteDriver::restoreSequences() {
    sequencesNeedRestore_ = false;
    for (const auto& [name, value] : sequencesTaken_) {
        const std::string update =
            "UPDATE \"VIRNO$SEQUENCE\" SET LAST_VALUE = CASE WHEN INCREMENT_BY > 0 THEN "
            "max(LAST_VALUE, ?1) ELSE min(LAST_VALUE, ?1) END WHERE NAME = ?2";
        sqlite3_stmt* write = acquire(update);
        sqlite3_bind_int64(write, 1, value);
        sqlite3_bind_text(write, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(write);
        release(update, write);
        if (rc != SQLITE_DONE) fail(rc, StatementKind::Update);
    }
}

void SqliteDriver::createSequence(const SequenceDefinition& sequence) {
    const std::string sql =
        "INSERT INTO \"VIRNO$SEQUENCE\" (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)";
    sqlite3_stmt* insert = acquire(sql);
    sqlite3_bind_text(insert, 1, sequence.name.c_str(), static_cast<int>(sequence.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, sequence.startWith - sequence.incrementBy);
    sqlite3_bind_int64(insert, 3, sequence.incrementBy);
    const int rc = sqlite3_step(insert);
    release(sql, insert);
    if (rc == SQLITE_CONSTRAINT) raise(kNameAlreadyUsed, sequence.name);
    if (rc != SQLITE_DONE) fail(rc, StatementKind::Insert);
}

// ---------------------------------------------------------------------------------------------
// Tables and foreign keys

namespace {

struct TableColumns {
    std::vector<std::string> names;
    std::vector<std::string> primaryKey;  // in key order
};

TableColumns columnsOf(sqlite3* db, const std::string& table) {
    TableColumns columns;
    sqlite3_stmt* info = nullptr;
    const std::string sql = "SELECT name, pk FROM pragma_table_info(?1) ORDER BY pk";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) {
        raise(kInternalError.with({"table columns"}), sqlite3_errmsg(db));
    }
    sqlite3_bind_text(info, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(info) == SQLITE_ROW) {
        const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 0));
        columns.names.push_back(asciiUpper(name));
        if (sqlite3_column_int(info, 1) > 0) columns.primaryKey.push_back(asciiUpper(name));
    }
    sqlite3_finalize(info);
    if (columns.names.empty()) raise(kTableOrViewDoesNotExist, table);
    return columns;
}

void requireColumns(const TableColumns& table, const std::vector<std::string>& columns) {
    for (const std::string& column : columns) {
        if (std::find(table.names.begin(), table.names.end(), asciiUpper(column)) ==
            table.names.end()) {
            raise(kInvalidIdentifierNamed.with({column}));
        }
    }
}

}  // namespace

// Runs `work` inside the savepoint `name`: should it fail, what it did is undone.
void SqliteDriver::inSavepoint(const std::string& name, const std::function<void()>& work) {
    const std::string savepoint = quotedIdentifier(name);
    runRaw("SAVEPOINT " + savepoint);
    onFailure(
        [&] {
            work();
            runRaw("RELEASE " + savepoint);
        },
        [&] {
            if (!inTransaction()) return;  // rolled back whole, as undoBlock() explains
            runRaw("ROLLBACK TO " + savepoint);
            runRaw("RELEASE " + savepoint);
        });
}

void SqliteDriver::createTable(const Translation& tr) {
    // The table stands with all of its keys or not at all.
    inSavepoint("VIRNO$TABLE", [&] {
        runRaw(tr.sql);
        if (!tr.primaryKeyName.empty()) {
            runRaw("INSERT INTO \"VIRNO$CONSTRAINT\" (NAME, KIND, TABLE_NAME) VALUES ('" +
                   tr.primaryKeyName + "', 'P', '" + tr.tableName + "')");
        }
        for (const ForeignKeyDefinition& fk : tr.foreignKeys)
            addForeignKey(fk);
    });
}

// The server names an unnamed constraint itself: SYS_C and a number, in the table's schema.
std::string SqliteDriver::systemConstraintName(const std::string& table) {
    const size_t dot = table.find('.');
    const std::string schema = dot == std::string::npos ? std::string() : table.substr(0, dot + 1);
    std::int64_t number = countOf("SELECT COUNT(*) FROM \"VIRNO$CONSTRAINT\" WHERE NAME <> ?1", "");
    for (;;) {
        char name[32];
        std::snprintf(name, sizeof name, "SYS_C%07lld", static_cast<long long>(++number));
        if (countOf("SELECT COUNT(*) FROM \"VIRNO$CONSTRAINT\" WHERE NAME = ?1", schema + name) ==
            0)
            return schema + name;
    }
}

// The key as the server completes it: named, and referencing the parent's primary key when it
// names no parent columns; both tables must hold the columns it names.
ForeignKeyDefinition SqliteDriver::completeForeignKey(ForeignKeyDefinition fk) {
    const TableColumns parent = columnsOf(db_, fk.parentTable);
    requireColumns(columnsOf(db_, fk.childTable), fk.childColumns);
    if (fk.parentColumns.empty()) {
        if (parent.primaryKey.empty()) raise(kNoPrimaryKeyReferenced);
        fk.parentColumns = parent.primaryKey;
    }
    requireColumns(parent, fk.parentColumns);
    if (fk.childColumns.size() != fk.parentColumns.size() || fk.childColumns.empty()) {
        raise(kReferencingColumnsMismatch);
    }
    if (fk.name.empty()) fk.name = systemConstraintName(fk.childTable);
    return fk;
}

// Foreign keys are kept by triggers, so that a violation names its constraint as the server
// does; a NULL in a referencing column references nothing.
void SqliteDriver::addForeignKey(const ForeignKeyDefinition& declared) {
    const ForeignKeyDefinition fk = completeForeignKey(declared);
    // "here1 = row.there1 AND ...": the columns of one side matched against a row of the other.
    auto matching = [](const std::vector<std::string>& here, const std::vector<std::string>& there,
                       const std::string& row) {
        std::string condition;
        for (size_t i = 0; i < here.size(); ++i) {
            if (i > 0) condition += " AND ";
            condition += quotedIdentifier(here[i]) + " = " + row + "." + quotedIdentifier(there[i]);
        }
        return condition;
    };
    const std::string parentOfNew = matching(fk.parentColumns, fk.childColumns, "NEW");
    const std::string childOfOld = matching(fk.childColumns, fk.parentColumns, "OLD");
    auto columns = [](const std::vector<std::string>& list) {
        std::string out;
        for (const std::string& c : list)
            out += (out.empty() ? "" : ", ") + quotedIdentifier(c);
        return out;
    };
    std::string childNotNull;
    std::string parentChanged;
    for (size_t i = 0; i < fk.childColumns.size(); ++i) {
        childNotNull += (i ? " AND " : "") + std::string("NEW.") +
                        quotedIdentifier(fk.childColumns[i]) + " IS NOT NULL";
        parentChanged += (i ? " OR " : "") + std::string("NEW.") +
                         quotedIdentifier(fk.parentColumns[i]) + " IS NOT OLD." +
                         quotedIdentifier(fk.parentColumns[i]);
    }
    const std::string child = quotedIdentifier(fk.childTable);
    const std::string parent = quotedIdentifier(fk.parentTable);
    const std::string noParent = "SELECT RAISE(ABORT, 'ORA-02291: integrity constraint (" +
                                 fk.name + ") violated - parent key not found')";
    const std::string hasChild = "SELECT RAISE(ABORT, 'ORA-02292: integrity constraint (" +
                                 fk.name + ") violated - child record found')";
    const std::string orphan =
        childNotNull + " AND NOT EXISTS (SELECT 1 FROM " + parent + " WHERE " + parentOfNew + ")";
    inSavepoint("VIRNO$DDL", [&] {
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$I") + " BEFORE INSERT ON " +
               child + " FOR EACH ROW WHEN " + orphan + " BEGIN " + noParent + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$U") + " BEFORE UPDATE OF " +
               columns(fk.childColumns) + " ON " + child + " FOR EACH ROW WHEN " + orphan +
               " BEGIN " + noParent + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$D") + " BEFORE DELETE ON " +
               parent + " FOR EACH ROW WHEN EXISTS (SELECT 1 FROM " + child + " WHERE " +
               childOfOld + ") BEGIN " + hasChild + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$P") + " BEFORE UPDATE OF " +
               columns(fk.parentColumns) + " ON " + parent + " FOR EACH ROW WHEN (" +
               parentChanged + ") AND EXISTS (SELECT 1 FROM " + child + " WHERE " + childOfOld +
               ") BEGIN " + hasChild + "; END");
        runRaw("INSERT INTO \"VIRNO$CONSTRAINT\" (NAME, KIND, TABLE_NAME) VALUES ('" + fk.name +
               "', 'R', '" + fk.childTable + "')");
    });
}

// ---------------------------------------------------------------------------------------------
// Errors in the server's form

namespace {

// The name of the unique constraint over the failed columns, read from the table's indexes.
std::string constraintNameFor(sqlite3* db, const std::string& failedColumns) {
    // "T.C1, T.C2" where T may hold a dot itself ("VIRNO_PDV.FORMA_PAGAMENTO.CODIGO")
    std::vector<std::string> columns;
    std::string table;
    size_t start = 0;
    while (start < failedColumns.size()) {
        size_t end = failedColumns.find(", ", start);
        if (end == std::string::npos) end = failedColumns.size();
        const std::string item = failedColumns.substr(start, end - start);
        const size_t dot = item.rfind('.');
        table = item.substr(0, dot);
        columns.push_back(item.substr(dot + 1));
        start = end + 2;
    }
    auto indexColumns = [&](const std::string& index) {
        std::vector<std::string> out;
        sqlite3_stmt* info = nullptr;
        const std::string sql = "SELECT name FROM pragma_index_info(?1) ORDER BY seqno";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) return out;
        sqlite3_bind_text(info, 1, index.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(info) == SQLITE_ROW) {
            out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
        }
        sqlite3_finalize(info);
        return out;
    };
    sqlite3_stmt* list = nullptr;
    const std::string sql =
        "SELECT l.name, l.origin, (SELECT c.NAME FROM \"VIRNO$CONSTRAINT\" c WHERE c.KIND = 'P' "
        "AND c.TABLE_NAME = ?1) FROM pragma_index_list(?1) l WHERE l.\"unique\" = 1";
    std::string name;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &list, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(list, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (name.empty() && sqlite3_step(list) == SQLITE_ROW) {
            const std::string index = reinterpret_cast<const char*>(sqlite3_column_text(list, 0));
            const std::string origin = reinterpret_cast<const char*>(sqlite3_column_text(list, 1));
            if (indexColumns(index) != columns) continue;
            const auto* pk = sqlite3_column_text(list, 2);
            name = origin == "pk" && pk ? reinterpret_cast<const char*>(pk) : index;
        }
        sqlite3_finalize(list);
    }
    return name.empty() ? table : name;
}

// One of the embedded engine's failures, as the rules below read it.
struct EngineFailure {
    int rc;
    const std::string& message;
    std::string_view detail;  // the message after the rule's prefix
    StatementKind kind;
    sqlite3* db;
};

// "ORA01722$VIRNO.T.C": the check a column's kind adds, named after the server's error for a
// value that breaks it (see the translation of CREATE TABLE).
bool isColumnKindCheck(std::string_view name) {
    return name.starts_with("ORA") && name.size() > 9 && name[8] == '$';
}

ServerMessage columnKindError(std::string_view check) {
    const int code = std::stoi(std::string(check.substr(3, 5)));
    const std::string dotted(check.substr(9));
    if (code == kValueTooLarge.code) {
        const std::string column = quotedPath(dotted);
        return kValueTooLarge.with({std::string_view(column).substr(1, column.size() - 2)});
    }
    for (const ServerError& error : {kInvalidNumber, kNumericOverflow}) {
        if (error.code == code) return error;
    }
    return {code, std::string(kLiteralDoesNotMatchFormat.text)};
}

ServerMessage checkFailure(const EngineFailure& f) {
    if (isColumnKindCheck(f.detail)) return columnKindError(f.detail);
    return kCheckConstraintViolated.with({f.detail});
}

ServerMessage notNullFailure(const EngineFailure& f) {
    const std::string path = quotedPath(std::string(f.detail));
    if (f.kind == StatementKind::Update) return kCannotUpdateToNull.with({path});
    return kCannotInsertNull.with({path});
}

ServerMessage uniqueFailure(const EngineFailure& f) {
    return kUniqueConstraintViolated.with({constraintNameFor(f.db, std::string(f.detail))});
}

// How the embedded engine's failure is told: by the start of its message, by a piece anywhere
// in it, by the whole message, or by its result code alone.
enum class Match { Prefix, Contains, Whole, ResultCode };

struct FailureRule {
    Match match;
    std::string_view text;  // for Match::ResultCode, unused
    int resultCode;         // only for Match::ResultCode
    ServerMessage (*serverError)(const EngineFailure&);
};

template <const ServerError& error>
ServerMessage always(const EngineFailure&) {
    return error;
}

ServerMessage outOfMemory(const EngineFailure&) {
    return kOutOfProcessMemory.with({std::to_string(sqlite3_hard_heap_limit64(-1))});
}

ServerMessage valueTooLong(const EngineFailure& f) {
    return kValueOverLengthLimit.with(
        {std::to_string(sqlite3_limit(f.db, SQLITE_LIMIT_LENGTH, -1))});
}

// A failure of the database file itself: the file and the cause, for a person to act on.
ServerMessage fileFailure(const EngineFailure& f) {
    const char* name = sqlite3_db_filename(f.db, "main");
    const std::string file = name && *name ? name : "(memory)";
    switch (f.rc) {
        case SQLITE_FULL:
            return kFileWriteError.with({file, "the disk is full"});
        case SQLITE_READONLY:
            return kFileWriteError.with({file, "the file or its folder is read-only"});
        case SQLITE_NOTADB:
            return kFileOpenError.with({file, "the file is not a database"});
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return kFileOpenError.with(
                {file, "no permission, or a read-only folder where the log files must be made"});
        default: {
            const int error = sqlite3_system_errno(f.db);
            const std::string cause = error ? std::strerror(error) : f.message;
            return f.kind == StatementKind::Select ? kFileReadError.with({file, cause})
                                                   : kFileWriteError.with({file, cause});
        }
    }
}

// The disk under the database file full (or the file at its own page limit), else the
// temporary space at its limit.
ServerMessage databaseFull(const EngineFailure& f) {
    const int error = sqlite3_system_errno(f.db);
    const bool diskFull = error == ENOSPC || error == EDQUOT || error == EFBIG;
    if (diskFull || pragmaValue(f.db, "PRAGMA main.page_count") >=
                        pragmaValue(f.db, "PRAGMA main.max_page_count"))
        return fileFailure(f);
    const std::int64_t limit = pragmaValue(f.db, "PRAGMA temp.max_page_count") *
                               pragmaValue(f.db, "PRAGMA temp.page_size");
    return kUnableToExtendTempSegment.with({std::to_string(limit)});
}

ServerMessage invalidIdentifier(const EngineFailure& f) {
    return kInvalidIdentifierNamed.with({f.detail});
}

// First match wins: "already exists" must not be read as a syntax error, a constraint's
// message must be read before its result code.
constexpr FailureRule kFailureRules[] = {
    {Match::Prefix, "no such table: ", 0, always<kTableOrViewDoesNotExist>},
    {Match::Prefix, "no such column: ", 0, invalidIdentifier},
    {Match::Prefix, "no such function: ", 0, invalidIdentifier},
    {Match::Prefix, "wrong number of arguments", 0, always<kInvalidNumberOfArguments>},
    {Match::Prefix, "UNIQUE constraint failed: ", 0, uniqueFailure},
    {Match::Prefix, "NOT NULL constraint failed: ", 0, notNullFailure},
    {Match::Prefix, "CHECK constraint failed: ", 0, checkFailure},
    // The embedded engine's own limits of nesting, as the server reports its own.
    {Match::Whole, "parser stack overflow", 0, always<kExpressionTooDeep>},
    {Match::Prefix, "Expression tree is too large", 0, always<kExpressionTooDeep>},
    {Match::Contains, "syntax error", 0, always<kSqlCommandNotProperlyEnded>},
    {Match::Prefix, "incomplete input", 0, always<kMissingExpression>},
    {Match::Prefix, "ambiguous column name: ", 0, always<kColumnAmbiguouslyDefined>},
    {Match::Contains, "already exists", 0, always<kNameAlreadyUsed>},
    // The limits of ResourceLimits, and a statement cancelled.
    {Match::Prefix, "LIKE or GLOB pattern too complex", 0, always<kStringLiteralTooLong>},
    {Match::ResultCode, {}, SQLITE_NOMEM, outOfMemory},
    {Match::ResultCode, {}, SQLITE_TOOBIG, valueTooLong},
    {Match::ResultCode, {}, SQLITE_FULL, databaseFull},
    {Match::ResultCode, {}, SQLITE_INTERRUPT, always<kUserRequestedCancel>},
    {Match::ResultCode, {}, SQLITE_BUSY, always<kResourceBusy>},
    {Match::ResultCode, {}, SQLITE_LOCKED, always<kResourceBusy>},
    {Match::ResultCode, {}, SQLITE_MISMATCH, always<kInconsistentDatatypes>},
    {Match::ResultCode, {}, SQLITE_READONLY, fileFailure},
    {Match::ResultCode, {}, SQLITE_CANTOPEN, fileFailure},
    {Match::ResultCode, {}, SQLITE_PERM, fileFailure},
    {Match::ResultCode, {}, SQLITE_NOTADB, fileFailure},
    {Match::ResultCode, {}, SQLITE_IOERR, fileFailure},
};

bool matches(const FailureRule& rule, int rc, std::string_view message) {
    switch (rule.match) {
        case Match::Prefix:
            return message.starts_with(rule.text);
        case Match::Contains:
            return message.find(rule.text) != std::string_view::npos;
        case Match::Whole:
            return message == rule.text;
        case Match::ResultCode:
            return rc == rule.resultCode;
    }
    return false;
}

}  // namespace

void SqliteDriver::fail(int rc, StatementKind kind, const std::string& sql) const {
    const std::string message = sqlite3_errmsg(db_);
    const std::string technical = sql.empty() ? message : message + " [" + sql + "]";
    // A routine's own error, raised inside the statement, passes as it is.
    if (const int code = oraCodeOf(message)) throw DatabaseError(code, message);
    for (const FailureRule& rule : kFailureRules) {
        if (!matches(rule, rc, message)) continue;
        const std::string_view detail =
            std::string_view(message).substr(rule.match == Match::Prefix ? rule.text.size() : 0);
        raise(rule.serverError({rc, message, detail, kind, db_}), technical);
    }
    raise(kInternalError.with({std::to_string(rc)}), technical);
}

// ---------------------------------------------------------------------------------------------
// Statements

namespace {

// A whole number goes in as an integer, so that a text column stores "5", not "5.0", as the
// server would.
void bindNumber(sqlite3_stmt* stmt, int index, double number) {
    if (number == std::floor(number) && std::fabs(number) < 9.0e15) {
        sqlite3_bind_int64(stmt, index, static_cast<sqlite3_int64>(number));
    } else {
        sqlite3_bind_double(stmt, index, number);
    }
}

void bindValue(sqlite3_stmt* stmt, int index, const Value& value) {
    switch (value.kind()) {
        case ValueKind::Null:
            sqlite3_bind_null(stmt, index);
            return;
        case ValueKind::Integer:
            sqlite3_bind_int64(stmt, index, value.asInteger());
            return;
        case ValueKind::Float:
            bindNumber(stmt, index, value.asDouble());
            return;
        case ValueKind::Text: {
            // The server holds no empty text: it is NULL.
            const std::string& text = *value.textIf();
            if (text.empty())
                sqlite3_bind_null(stmt, index);
            else
                sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                                  SQLITE_TRANSIENT);
            return;
        }
        case ValueKind::DateTime: {
            const std::string text = value.asDateTime().toIso();
            sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
            return;
        }
        case ValueKind::Blob: {
            const Blob& blob = value.asBlob();
            sqlite3_bind_blob(stmt, index, blob.data(), static_cast<int>(blob.size()),
                              SQLITE_TRANSIENT);
            return;
        }
    }
}

bool declaredAs(const char* declared, std::initializer_list<const char*> words) {
    const std::string upper = asciiUpper(declared);
    for (const char* w : words) {
        if (upper.find(w) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// One compiled statement of the embedded engine, taken from the driver's pool and given back.
class SqliteStatement : public DriverStatement {
  public:
    SqliteStatement(SqliteDriver& driver, const Translation& translation)
        : driver_(driver), translation_(translation), stmt_(driver.acquire(translation.sql)) {}
    ~SqliteStatement() override {
        if (stmt_) driver_.release(translation_.sql, stmt_);
    }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // The translated text keeps the parameters' names: a position is found by its name.
    void bind(int position, const Value& value) override {
        const auto& names = translation_.parameters;
        const int index =
            position < 1 || position > static_cast<int>(names.size())
                ? 0
                : sqlite3_bind_parameter_index(
                      stmt_, (":" + names[static_cast<size_t>(position - 1)]).c_str());
        if (index == 0) raise(kIllegalVariable, "position " + std::to_string(position));
        bindValue(stmt_, index, value);
    }

    bool step() override;
    void reset() override { sqlite3_reset(stmt_); }
    std::int64_t rowsChanged() const override { return rowsChanged_; }

    int columnCount() const override { return sqlite3_column_count(stmt_); }
    std::string columnName(int i) const override {
        const char* name = sqlite3_column_name(stmt_, i);
        return name ? name : "";
    }
    ColumnKind columnKind(int i) const override;
    int columnSize(int i) const override;
    Value column(int i) const override;

  private:
    void checkRowNumbers();

    // What the table declares for a result column; an expression declares nothing.
    struct Declared {
        bool declared = false;
        ColumnKind kind = ColumnKind::Text;
        int size = 0;
    };
    const Declared& declared(int i) const;

    SqliteDriver& driver_;
    const Translation& translation_;  // kept by the front's statement, which owns this one
    sqlite3_stmt* stmt_;
    std::int64_t rowsChanged_ = 0;
    // Read once per statement: the engine looks declared types up by name on every call.
    mutable std::vector<Declared> declared_;
};

std::unique_ptr<DriverStatement> SqliteDriver::prepare(const Translation& translation) {
    return std::make_unique<SqliteStatement>(*this, translation);
}

void SqliteDriver::define(const Translation& translation) {
    switch (translation.kind) {
        case StatementKind::CreateSequence:
            createSequence(translation.sequence);
            return;
        case StatementKind::AddForeignKey:
            for (const ForeignKeyDefinition& fk : translation.foreignKeys)
                addForeignKey(fk);
            return;
        case StatementKind::CreateTable:
            createTable(translation);
            return;
        default:
            runRaw(translation.sql);
    }
}

bool SqliteStatement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        checkRowNumbers();
        return true;
    }
    if (rc == SQLITE_DONE) {
        rowsChanged_ =
            translation_.kind == StatementKind::Select ? 0 : sqlite3_changes64(driver_.db_);
        sqlite3_reset(stmt_);
        driver_.afterStatement();
        return false;
    }
    sqlite3_reset(stmt_);
    onFailure([&] { driver_.fail(rc, translation_.kind, translation_.sql); },
              [&] { driver_.afterStatement(); });
    return false;  // not reached: fail() always throws
}

// A calculation of the row that overflowed gives the server's overflow error, not "inf". Only
// calculated columns are looked at: a stored number passed the range check of its column when it
// was written, and each look costs a call into SQLite (and its mutex) per column and row.
void SqliteStatement::checkRowNumbers() {
    const int count = sqlite3_column_count(stmt_);
    for (int i = 0; i < count; ++i) {
        if (declared(i).declared || sqlite3_column_type(stmt_, i) != SQLITE_FLOAT) continue;
        onFailure([&] { checkNumberRange(sqlite3_column_double(stmt_, i)); },
                  [&] {
                      sqlite3_reset(stmt_);
                      driver_.afterStatement();
                  });
    }
}

const SqliteStatement::Declared& SqliteStatement::declared(int i) const {
    if (declared_.empty()) {
        declared_.resize(static_cast<size_t>(sqlite3_column_count(stmt_)));
        for (size_t c = 0; c < declared_.size(); ++c) {
            const char* type = sqlite3_column_decltype(stmt_, static_cast<int>(c));
            if (!type) continue;
            Declared& d = declared_[c];
            d.declared = true;
            if (declaredAs(type, {"BLOB", "CLOB", "RAW", "LONG"}))
                d.kind = ColumnKind::LargeObject;
            else if (declaredAs(type, {"CHAR", "TEXT"}))
                d.kind = ColumnKind::Text;
            else if (declaredAs(type, {"DATE", "TIME"}))
                d.kind = ColumnKind::DateTime;
            else if (declaredAs(type, {"NUM", "INT", "REAL", "FLOA", "DEC", "DOUB"}))
                d.kind = ColumnKind::Number;
            const char* open = std::strchr(type, '(');
            if (d.kind == ColumnKind::Text && open) d.size = std::atoi(open + 1);
        }
    }
    static const Declared kNone;
    return static_cast<size_t>(i) < declared_.size() ? declared_[static_cast<size_t>(i)] : kNone;
}

ColumnKind SqliteStatement::columnKind(int i) const {
    if (const Declared& d = declared(i); d.declared) return d.kind;
    // An expression: its kind is the kind of its value in the current row.
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return ColumnKind::Number;
        case SQLITE_BLOB:
            return ColumnKind::LargeObject;
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            const std::string_view view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
            return DateTime::fromIso(view) ? ColumnKind::DateTime : ColumnKind::Text;
        }
        default:
            return ColumnKind::Text;
    }
}

int SqliteStatement::columnSize(int i) const {
    if (const Declared& d = declared(i); d.declared) return d.size;
    const auto& sizes = translation_.columnSizes;
    return i >= 0 && static_cast<size_t>(i) < sizes.size() ? sizes[static_cast<size_t>(i)] : 0;
}

Value SqliteStatement::column(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return Value(static_cast<std::int64_t>(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return Value(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            const std::string_view view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
            // Dates are stored as their ISO text; a text of that exact shape in a date column or
            // an expression reads back as a date-time.
            const Declared& d = declared(i);
            if (view.size() == 19 && (!d.declared || d.kind == ColumnKind::DateTime)) {
                if (auto d = DateTime::fromIso(view)) return Value(*d);
            }
            return Value(view);
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, i));
            return Value(Blob(data, data + sqlite3_column_bytes(stmt_, i)));
        }
        default:
            return Value();
    }
}

}  // namespace virno::engine
