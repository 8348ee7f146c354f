#include "engine/connection.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/error.h"
#include "engine/functions.h"

namespace virno::engine {

namespace {

constexpr size_t kMaxCachedTranslations = 2048;
constexpr size_t kMaxIdlePerText = 4;
constexpr size_t kMaxCachedTexts = 512;

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string afterPrefix(const std::string& text, std::string_view prefix) {
    return text.substr(prefix.size());
}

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

std::string quotedIdentifier(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

std::shared_ptr<const Translation> plainTranslation(StatementKind kind, std::string sql) {
    auto tr = std::make_shared<Translation>();
    tr->kind = kind;
    for (const Token& t : tokenize(sql)) {
        if (t.kind == TokenKind::Parameter &&
            std::find(tr->parameters.begin(), tr->parameters.end(), t.text) ==
                tr->parameters.end()) {
            tr->parameters.push_back(t.text);
        }
    }
    tr->sql = std::move(sql);
    return tr;
}

bool isCompileError(int code) {
    switch (code) {
        case 900:
        case 904:
        case 907:
        case 909:
        case 923:
        case 933:
        case 936:
        case 942:
        case 1416:
        case 1417:
        case 1468:
        case 1719:
        case 3001:
            return true;
        default:
            return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

std::unique_ptr<Connection> Connection::open(const std::string& path, bool mustExist) {
    const bool memory = path == ":memory:";
    if (mustExist && !memory && !std::filesystem::exists(path)) {
        raise(12154, "TNS:could not resolve the connect identifier specified",
              "no database file " + path);
    }
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string technical = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        raise(12154, "TNS:could not resolve the connect identifier specified", technical);
    }
    std::unique_ptr<Connection> connection(new Connection(db, path));
    connection->installDialect();
    return connection;
}

Connection::Connection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() {
    clearStatementCache();
    sqlite3_close_v2(db_);
}

void Connection::installDialect() {
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_rollback_hook(
        db_, [](void* self) { static_cast<Connection*>(self)->sequencesNeedRestore_ = true; },
        this);
    registerDialectFunctions(db_, *this);
    runRaw("PRAGMA case_sensitive_like = ON");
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
// Statements

std::shared_ptr<const Translation> Connection::translation(std::string_view sql) {
    const std::string key(sql);
    if (auto found = translations_.find(key); found != translations_.end()) return found->second;
    const CatalogLookup catalog{[this](const std::string& name) { return isRoutine(name); },
                                [this](const std::string& name) { return isObject(name); }};
    auto tr = std::make_shared<const Translation>(translate(sql, catalog));
    ++stats_.translations;
    if (translations_.size() >= kMaxCachedTranslations) translations_.clear();
    translations_.emplace(key, tr);
    return tr;
}

Statement Connection::prepare(std::string_view sql) {
    return Statement(*this, translation(sql), std::string(sql));
}

sqlite3_stmt* Connection::acquire(const std::string& sql) {
    if (auto found = idle_.find(sql); found != idle_.end() && !found->second.empty()) {
        sqlite3_stmt* stmt = found->second.back();
        found->second.pop_back();
        return stmt;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    ++stats_.prepares;
    if (rc != SQLITE_OK) fail(rc, StatementKind::Other, sql);
    return stmt;
}

void Connection::release(const std::string& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    auto& pool = idle_[sql];
    if (pool.size() >= kMaxIdlePerText || idle_.size() > kMaxCachedTexts) {
        sqlite3_finalize(stmt);
        return;
    }
    pool.push_back(stmt);
}

void Connection::clearStatementCache() {
    for (auto& [sql, pool] : idle_) {
        for (sqlite3_stmt* stmt : pool)
            sqlite3_finalize(stmt);
    }
    idle_.clear();
}

void Connection::runRaw(const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) fail(rc, StatementKind::Other, sql);
}

std::int64_t Connection::execute(std::string_view sql, const Parameters& parameters) {
    Statement statement = prepare(sql);
    statement.bind(parameters);
    while (statement.step()) {
    }
    return statement.rowsChanged();
}

void Connection::executeScript(std::string_view script) {
    for (const std::string& statement : splitScript(script)) {
        try {
            execute(statement);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                e.code(), e.serverText(),
                e.technical() + (e.technical().empty() ? "" : "\n") + "in statement: " + statement);
        }
    }
}

Value Connection::scalar(std::string_view sql, const Parameters& parameters) {
    Statement statement = prepare(sql);
    statement.bind(parameters);
    Value value = statement.step() ? statement.column(0) : Value();
    statement.reset();
    return value;
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool Connection::inTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

void Connection::begin() {
    if (inTransaction()) raise(1453, "SET TRANSACTION must be first statement of transaction");
    runRaw("BEGIN");
}

void Connection::injectFault(Fault fault) {
    fault.textContains = asciiUpper(fault.textContains);
    faults_.emplace_back(std::move(fault), 0);
}

void Connection::checkFaults(std::string_view text) {
    if (faults_.empty()) return;
    const std::string upper = asciiUpper(text);
    for (auto& [fault, seen] : faults_) {
        if (upper.find(fault.textContains) == std::string::npos) continue;
        if (++seen == fault.occurrence) raise(fault.code, fault.message, "injected fault");
    }
}

void Connection::commit() {
    checkFaults("COMMIT");
    if (inTransaction()) runRaw("COMMIT");
    afterStatement();
}

void Connection::rollback() {
    if (inTransaction()) runRaw("ROLLBACK");
    afterStatement();
}

void Connection::afterStatement() {
    if (sequencesNeedRestore_ && !inTransaction()) restoreSequences();
}

// ---------------------------------------------------------------------------------------------
// Routines and sequences

void Connection::registerRoutine(const std::string& name, RoutineKind kind, RoutineBody body) {
    const std::string upper = asciiUpper(name);
    if (kind == RoutineKind::Function) registerRoutineFunction(db_, *this, upper, body);
    routines_[upper] = {kind, std::move(body)};
    translations_.clear();
}

bool Connection::isRoutine(const std::string& upperName) const {
    return routines_.contains(upperName);
}

bool Connection::isObject(const std::string& upperName) {
    return scalar(
               "SELECT COUNT(*) FROM SQLITE_MASTER WHERE NAME = :N COLLATE NOCASE AND TYPE IN "
               "('table', 'view')",
               {{"N", Value(upperName)}})
                   .asInteger() > 0 ||
           scalar("SELECT COUNT(*) FROM \"VIRNO$SEQUENCE\" WHERE NAME = :N",
                  {{"N", Value(upperName)}})
                   .asInteger() > 0;
}

std::string Connection::resolveSequence(const std::string& name) {
    const std::string upper = asciiUpper(name);
    if (upper.find('.') != std::string::npos) return upper;
    // An unqualified name is looked up in every schema; it must name one sequence.
    const std::string sql = "SELECT NAME FROM \"VIRNO$SEQUENCE\" WHERE NAME LIKE '%.' || ?1";
    Statement lookup(*this, plainTranslation(StatementKind::Select, sql), sql);
    lookup.bind(1, Value(upper));
    std::string found;
    int matches = 0;
    while (lookup.step()) {
        found = lookup.column(0).asText();
        ++matches;
    }
    return matches == 1 ? found : upper;
}

std::int64_t Connection::nextValue(const std::string& sequence) {
    const std::string name = resolveSequence(sequence);
    sqlite3_stmt* read =
        acquire("SELECT LAST_VALUE, INCREMENT_BY FROM \"VIRNO$SEQUENCE\" WHERE NAME = ?1");
    sqlite3_bind_text(read, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    const bool exists = sqlite3_step(read) == SQLITE_ROW;
    std::int64_t last = exists ? sqlite3_column_int64(read, 0) : 0;
    const std::int64_t increment = exists ? sqlite3_column_int64(read, 1) : 1;
    release("SELECT LAST_VALUE, INCREMENT_BY FROM \"VIRNO$SEQUENCE\" WHERE NAME = ?1", read);
    if (!exists) raise(2289, "sequence does not exist", "sequence " + name);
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

std::int64_t Connection::currentValue(const std::string& sequence) {
    const std::string name = resolveSequence(sequence);
    auto taken = sequencesTaken_.find(name);
    if (taken == sequencesTaken_.end()) {
        raise(8002, "sequence " + name + ".CURRVAL is not yet defined in this session");
    }
    return taken->second;
}

// A rolled-back transaction takes its sequence updates with it; the values handed out must
// still never come again, so the highest ones are written back.
void Connection::restoreSequences() {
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

void Connection::createSequence(const SequenceDefinition& sequence) {
    const std::string sql =
        "INSERT INTO \"VIRNO$SEQUENCE\" (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)";
    sqlite3_stmt* insert = acquire(sql);
    sqlite3_bind_text(insert, 1, sequence.name.c_str(), static_cast<int>(sequence.name.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert, 2, sequence.startWith - sequence.incrementBy);
    sqlite3_bind_int64(insert, 3, sequence.incrementBy);
    const int rc = sqlite3_step(insert);
    release(sql, insert);
    if (rc == SQLITE_CONSTRAINT)
        raise(955, "name is already used by an existing object", sequence.name);
    if (rc != SQLITE_DONE) fail(rc, StatementKind::Insert);
}

// ---------------------------------------------------------------------------------------------
// Tables and foreign keys

void Connection::createTable(const Translation& tr) {
    runRaw(tr.sql);
    if (!tr.primaryKeyName.empty()) {
        runRaw("INSERT INTO \"VIRNO$CONSTRAINT\" (NAME, KIND, TABLE_NAME) VALUES ('" +
               tr.primaryKeyName + "', 'P', '" + tr.tableName + "')");
    }
}

// Foreign keys are kept by triggers, so that a violation names its constraint as the server
// does; a NULL in a referencing column references nothing.
void Connection::addForeignKey(const ForeignKeyDefinition& fk) {
    auto matchParent = [&](const std::string& row) {
        std::string condition;
        for (size_t i = 0; i < fk.childColumns.size(); ++i) {
            if (i > 0) condition += " AND ";
            condition += quotedIdentifier(fk.parentColumns[i]) + " = " + row + "." +
                         quotedIdentifier(fk.childColumns[i]);
        }
        return condition;
    };
    auto matchChild = [&](const std::string& row) {
        std::string condition;
        for (size_t i = 0; i < fk.childColumns.size(); ++i) {
            if (i > 0) condition += " AND ";
            condition += quotedIdentifier(fk.childColumns[i]) + " = " + row + "." +
                         quotedIdentifier(fk.parentColumns[i]);
        }
        return condition;
    };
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
    const std::string orphan = childNotNull + " AND NOT EXISTS (SELECT 1 FROM " + parent +
                               " WHERE " + matchParent("NEW") + ")";
    runRaw("SAVEPOINT \"VIRNO$DDL\"");
    try {
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$I") + " BEFORE INSERT ON " +
               child + " FOR EACH ROW WHEN " + orphan + " BEGIN " + noParent + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$U") + " BEFORE UPDATE OF " +
               columns(fk.childColumns) + " ON " + child + " FOR EACH ROW WHEN " + orphan +
               " BEGIN " + noParent + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$D") + " BEFORE DELETE ON " +
               parent + " FOR EACH ROW WHEN EXISTS (SELECT 1 FROM " + child + " WHERE " +
               matchChild("OLD") + ") BEGIN " + hasChild + "; END");
        runRaw("CREATE TRIGGER " + quotedIdentifier("FK$" + fk.name + "$P") + " BEFORE UPDATE OF " +
               columns(fk.parentColumns) + " ON " + parent + " FOR EACH ROW WHEN (" +
               parentChanged + ") AND EXISTS (SELECT 1 FROM " + child + " WHERE " +
               matchChild("OLD") + ") BEGIN " + hasChild + "; END");
        runRaw("INSERT INTO \"VIRNO$CONSTRAINT\" (NAME, KIND, TABLE_NAME) VALUES ('" + fk.name +
               "', 'R', '" + fk.childTable + "')");
        runRaw("RELEASE \"VIRNO$DDL\"");
    } catch (...) {
        runRaw("ROLLBACK TO \"VIRNO$DDL\"");
        runRaw("RELEASE \"VIRNO$DDL\"");
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Anonymous blocks: all steps or none.

void Connection::runBlock(const Translation& tr, const Parameters& parameters) {
    runRaw("SAVEPOINT \"VIRNO$BLOCK\"");
    const BlockStep* current = nullptr;
    try {
        for (const BlockStep& step : tr.steps) {
            current = &step;
            Statement statement(*this, plainTranslation(step.kind, step.sql), step.sql);
            if (!step.sql.empty()) {
                for (const Parameter& p : parameters) {
                    if (statement.hasParameter(p.name)) statement.bind(p.name, p.value);
                }
            }
            if (step.procedure.empty()) {
                while (statement.step()) {
                }
                continue;
            }
            std::vector<Value> arguments;
            if (!step.sql.empty() && statement.step()) {
                for (int i = 0; i < statement.columnCount(); ++i)
                    arguments.push_back(statement.column(i));
                statement.reset();
            }
            routines_.at(step.procedure).second(*this, arguments);
        }
        runRaw("RELEASE \"VIRNO$BLOCK\"");
    } catch (const DatabaseError& e) {
        runRaw("ROLLBACK TO \"VIRNO$BLOCK\"");
        runRaw("RELEASE \"VIRNO$BLOCK\"");
        sequencesNeedRestore_ = true;
        afterStatement();
        const Position at = current ? current->position : Position{1, 1};
        if (isCompileError(e.code())) {
            throw DatabaseError(
                6550,
                oraText(6550, "line " + std::to_string(at.line) + ", column " +
                                  std::to_string(at.column) + ":\nPL/SQL: " + e.serverText()),
                e.technical());
        }
        throw DatabaseError(e.code(),
                            e.serverText() + "\nORA-06512: at line " + std::to_string(at.line),
                            e.technical());
    }
    afterStatement();
}

// ---------------------------------------------------------------------------------------------
// Errors in the server's form

std::string Connection::constraintNameFor(const std::string& failedColumns) const {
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
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &info, nullptr) != SQLITE_OK) return out;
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
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &list, nullptr) == SQLITE_OK) {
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

void Connection::fail(int rc, StatementKind kind, const std::string& sql) const {
    const std::string message = sqlite3_errmsg(db_);
    const std::string technical = sql.empty() ? message : message + " [" + sql + "]";
    if (const int code = oraCodeOf(message)) throw DatabaseError(code, message);
    if (startsWith(message, "no such table: ")) {
        raise(942, "table or view does not exist", technical);
    }
    if (startsWith(message, "no such column: ")) {
        raise(904, "\"" + afterPrefix(message, "no such column: ") + "\": invalid identifier",
              technical);
    }
    if (startsWith(message, "no such function: ")) {
        raise(904, "\"" + afterPrefix(message, "no such function: ") + "\": invalid identifier",
              technical);
    }
    if (startsWith(message, "wrong number of arguments")) {
        raise(909, "invalid number of arguments", technical);
    }
    if (startsWith(message, "UNIQUE constraint failed: ")) {
        raise(1,
              "unique constraint (" +
                  constraintNameFor(afterPrefix(message, "UNIQUE constraint failed: ")) +
                  ") violated",
              technical);
    }
    if (startsWith(message, "NOT NULL constraint failed: ")) {
        const std::string path = quotedPath(afterPrefix(message, "NOT NULL constraint failed: "));
        if (kind == StatementKind::Update)
            raise(1407, "cannot update " + path + " to NULL", technical);
        raise(1400, "cannot insert NULL into " + path, technical);
    }
    if (startsWith(message, "CHECK constraint failed: ")) {
        const std::string name = afterPrefix(message, "CHECK constraint failed: ");
        if (startsWith(name, "ORA") && name.size() > 9 && name[8] == '$') {
            const int code = std::stoi(name.substr(3, 5));
            const std::string column = quotedPath(name.substr(9));
            if (code == 1722) raise(1722, "invalid number", technical);
            if (code == 12899) {
                raise(12899, "value too large for column " + column.substr(1, column.size() - 2),
                      technical);
            }
            raise(code, "literal does not match format string", technical);
        }
        raise(2290, "check constraint (" + name + ") violated", technical);
    }
    if (message.find("syntax error") != std::string::npos) {
        raise(933, "SQL command not properly ended", technical);
    }
    if (startsWith(message, "incomplete input")) raise(936, "missing expression", technical);
    if (startsWith(message, "ambiguous column name: ")) {
        raise(918, "column ambiguously defined", technical);
    }
    if (message.find("already exists") != std::string::npos) {
        raise(955, "name is already used by an existing object", technical);
    }
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        raise(54, "resource busy and acquire with NOWAIT specified or timeout expired", technical);
    }
    if (rc == SQLITE_MISMATCH) raise(932, "inconsistent datatypes", technical);
    raise(600, "internal error code, arguments: [" + std::to_string(rc) + "]", technical);
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Connection& connection, std::shared_ptr<const Translation> translation,
                     std::string text)
    : connection_(&connection), translation_(std::move(translation)), text_(std::move(text)) {
    switch (translation_->kind) {
        case StatementKind::Block:
        case StatementKind::CreateSequence:
        case StatementKind::AddForeignKey:
        case StatementKind::CreateTable:
            break;
        default:
            stmt_ = connection_->acquire(translation_->sql);
    }
}

Statement::Statement(Statement&& other) noexcept
    : declared_(std::move(other.declared_)),
      connection_(std::exchange(other.connection_, nullptr)),
      translation_(std::move(other.translation_)),
      text_(std::move(other.text_)),
      running_(other.running_),
      stmt_(std::exchange(other.stmt_, nullptr)),
      blockParameters_(std::move(other.blockParameters_)),
      rowsChanged_(other.rowsChanged_) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        finish();
        connection_ = std::exchange(other.connection_, nullptr);
        translation_ = std::move(other.translation_);
        text_ = std::move(other.text_);
        running_ = other.running_;
        stmt_ = std::exchange(other.stmt_, nullptr);
        blockParameters_ = std::move(other.blockParameters_);
        rowsChanged_ = other.rowsChanged_;
        declared_ = std::move(other.declared_);
    }
    return *this;
}

Statement::~Statement() {
    finish();
}

void Statement::finish() {
    if (connection_ && stmt_) connection_->release(translation_->sql, stmt_);
    stmt_ = nullptr;
}

std::vector<std::string> Statement::parameterNames() const {
    return translation_->parameters;
}

bool Statement::hasParameter(std::string_view name) const {
    const std::string upper = asciiUpper(name);
    const auto& names = translation_->parameters;
    return std::find(names.begin(), names.end(), upper) != names.end();
}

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
}  // namespace

void Statement::bind(std::string_view name, const Value& value) {
    const std::string upper = asciiUpper(name.starts_with(':') ? name.substr(1) : name);
    if (!stmt_) {
        if (!hasParameter(upper)) raise(1036, "illegal variable name/number", std::string(name));
        std::erase_if(blockParameters_, [&](const Parameter& p) { return p.name == upper; });
        blockParameters_.push_back({upper, value});
        return;
    }
    const int index = sqlite3_bind_parameter_index(stmt_, (":" + upper).c_str());
    if (index == 0) raise(1036, "illegal variable name/number", std::string(name));
    bindValue(stmt_, index, value);
}

void Statement::bind(int position, const Value& value) {
    const auto& names = translation_->parameters;
    if (position < 1 || (!stmt_ && position > static_cast<int>(names.size())) ||
        (stmt_ && position > sqlite3_bind_parameter_count(stmt_))) {
        raise(1036, "illegal variable name/number", "position " + std::to_string(position));
    }
    if (!stmt_) {
        bind(names[static_cast<size_t>(position - 1)], value);
        return;
    }
    bindValue(stmt_, position, value);
}

void Statement::bind(const Parameters& parameters) {
    for (const Parameter& p : parameters)
        bind(p.name, p.value);
}

bool Statement::step() {
    Connection& c = *connection_;
    if (!running_) c.checkFaults(text_);
    switch (translation_->kind) {
        case StatementKind::Block:
            c.runBlock(*translation_, blockParameters_);
            return false;
        case StatementKind::CreateSequence:
            c.createSequence(translation_->sequence);
            c.translations_.clear();
            return false;
        case StatementKind::AddForeignKey:
            c.addForeignKey(translation_->foreignKey);
            return false;
        case StatementKind::CreateTable:
            c.createTable(*translation_);
            c.translations_.clear();
            return false;
        case StatementKind::Transaction:
            // COMMIT and ROLLBACK outside a transaction do nothing, as on the server.
            if (!c.inTransaction() &&
                (translation_->sql == "COMMIT" || translation_->sql == "ROLLBACK")) {
                return false;
            }
            break;
        default:
            break;
    }
    const int rc = sqlite3_step(stmt_);
    running_ = rc == SQLITE_ROW;
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        rowsChanged_ = translation_->kind == StatementKind::Select ? 0 : sqlite3_changes64(c.db_);
        sqlite3_reset(stmt_);
        // Other DDL may create the objects that cached rewrites took for something else.
        if (translation_->kind == StatementKind::Other) c.translations_.clear();
        c.afterStatement();
        return false;
    }
    sqlite3_reset(stmt_);
    try {
        c.fail(rc, translation_->kind, translation_->sql);
    } catch (...) {
        c.afterStatement();
        throw;
    }
}

void Statement::reset() {
    running_ = false;
    if (stmt_) sqlite3_reset(stmt_);
}

int Statement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string Statement::columnName(int i) const {
    const char* name = stmt_ ? sqlite3_column_name(stmt_, i) : nullptr;
    return name ? name : "";
}

namespace {
bool declaredAs(const char* declared, std::initializer_list<const char*> words) {
    const std::string upper = asciiUpper(declared);
    for (const char* w : words) {
        if (upper.find(w) != std::string::npos) return true;
    }
    return false;
}
}  // namespace

const Statement::Declared& Statement::declared(int i) const {
    if (declared_.empty() && stmt_) {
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

ColumnKind Statement::columnKind(int i) const {
    if (const Declared& d = declared(i); d.declared) return d.kind;
    // An expression: its kind is the kind of its value in the current row.
    switch (stmt_ ? sqlite3_column_type(stmt_, i) : SQLITE_NULL) {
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

int Statement::columnSize(int i) const {
    if (const Declared& d = declared(i); d.declared) return d.size;
    const auto& sizes = translation_->columnSizes;
    return i >= 0 && static_cast<size_t>(i) < sizes.size() ? sizes[static_cast<size_t>(i)] : 0;
}

Value Statement::column(int i) const {
    if (!stmt_) return Value();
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
