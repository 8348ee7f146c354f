#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/translator.h"
#include "engine/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace virno::engine {

class Connection;
class Statement;

enum class ColumnKind { Text, Number, DateTime, LargeObject };

// A stored routine of the database: a function callable inside SQL text, or a procedure
// called as a step of an anonymous block.
enum class RoutineKind { Function, Procedure };
using RoutineBody = std::function<Value(Connection&, const std::vector<Value>&)>;

struct Parameter {
    std::string name;  // without the colon; matched without regard to case
    Value value;
};
using Parameters = std::vector<Parameter>;

// A failure to inject, for tests: the occurrence-th statement run (counted from 1) whose text
// contains `textContains` without regard to case (any statement when empty) fails before it
// runs, with the server's error `code`. Commits count as the text "COMMIT".
struct Fault {
    std::string textContains;
    int occurrence = 1;
    int code = 3113;
    std::string message = "end-of-file on communication channel";
};

struct ConnectionStats {
    std::uint64_t translations = 0;  // statement texts rewritten (cache misses)
    std::uint64_t prepares = 0;      // statements compiled by the embedded engine
};

// One connection to one database file (or to memory) that answers statement texts of the
// server's dialect.
class Connection {
  public:
    // path ":memory:" opens a private database in memory. With mustExist, a missing file is an
    // error (ORA-12154) rather than a new empty database.
    static std::unique_ptr<Connection> open(const std::string& path, bool mustExist = false);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* native() const { return db_; }
    const std::string& path() const { return path_; }

    Statement prepare(std::string_view sql);
    // Runs one statement to its end; returns the rows it changed.
    std::int64_t execute(std::string_view sql, const Parameters& parameters = {});
    // Runs a script of statements (see splitScript).
    void executeScript(std::string_view script);
    // The first column of the first row, or null.
    Value scalar(std::string_view sql, const Parameters& parameters = {});

    bool inTransaction() const;
    void begin();
    void commit();
    void rollback();

    // The session's user and current company, as the suite's routines see them.
    void setUserName(std::string name) { userName_ = std::move(name); }
    const std::string& userName() const { return userName_; }
    void setCurrentCompany(std::int64_t company) { currentCompany_ = company; }
    std::int64_t currentCompany() const { return currentCompany_; }

    void registerRoutine(const std::string& name, RoutineKind kind, RoutineBody body);
    bool isRoutine(const std::string& upperName) const;
    // Whether a dotted upper-case name is a table, view or sequence of the database.
    bool isObject(const std::string& upperName);

    // Sequences: values once taken are never given again, also when a transaction that took
    // them is rolled back.
    std::int64_t nextValue(const std::string& sequence);
    std::int64_t currentValue(const std::string& sequence);

    const ConnectionStats& stats() const { return stats_; }

    void injectFault(Fault fault);
    void clearFaults() { faults_.clear(); }

  private:
    friend class Statement;
    explicit Connection(sqlite3* db, std::string path);

    void installDialect();
    std::shared_ptr<const Translation> translation(std::string_view sql);
    sqlite3_stmt* acquire(const std::string& sql);
    void release(const std::string& sql, sqlite3_stmt* stmt);
    void clearStatementCache();
    [[noreturn]] void fail(int rc, StatementKind kind, const std::string& sql = {}) const;
    void afterStatement();
    void restoreSequences();
    std::string resolveSequence(const std::string& name);
    void createSequence(const SequenceDefinition& sequence);
    void addForeignKey(const ForeignKeyDefinition& fk);
    void createTable(const Translation& tr);
    void runBlock(const Translation& tr, const Parameters& parameters);
    void runRaw(const std::string& sql);
    std::string constraintNameFor(const std::string& failedColumns) const;
    void checkFaults(std::string_view text);

    sqlite3* db_;
    std::string path_;
    std::string userName_;
    std::int64_t currentCompany_ = 0;
    ConnectionStats stats_;
    std::unordered_map<std::string, std::shared_ptr<const Translation>> translations_;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    std::map<std::string, std::pair<RoutineKind, RoutineBody>> routines_;
    std::map<std::string, std::int64_t> sequencesTaken_;
    bool sequencesNeedRestore_ = false;
    std::vector<std::pair<Fault, int>> faults_;  // with the matches seen so far
    int savepointDepth_ = 0;
};

// A prepared statement: bind parameters, then step through the rows (or run it once).
class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    StatementKind kind() const { return translation_->kind; }
    // Names of the statement's parameters, upper case, each once, in order of first use.
    std::vector<std::string> parameterNames() const;
    bool hasParameter(std::string_view name) const;
    void bind(std::string_view name, const Value& value);  // ORA-01036 for an unknown name
    void bind(int position, const Value& value);           // position from 1
    void bind(const Parameters& parameters);

    // Advances to the next row; false at the end. A statement without rows runs on the first
    // call. Resets itself after the end, so it can run again.
    bool step();
    void reset();
    std::int64_t rowsChanged() const { return rowsChanged_; }

    int columnCount() const;
    std::string columnName(int i) const;
    ColumnKind columnKind(int i) const;
    int columnSize(int i) const;  // declared width of a text column, 0 when none
    Value column(int i) const;

  private:
    friend class Connection;
    Statement(Connection& connection, std::shared_ptr<const Translation> translation,
              std::string text);

    void finish();

    // What the table declares for a result column; an expression declares nothing.
    struct Declared {
        bool declared = false;
        ColumnKind kind = ColumnKind::Text;
        int size = 0;
    };
    const Declared& declared(int i) const;

    // Read once per statement: the engine looks declared types up by name on every call.
    mutable std::vector<Declared> declared_;

    Connection* connection_;
    std::shared_ptr<const Translation> translation_;
    std::string text_;  // as the caller wrote it
    bool running_ = false;
    sqlite3_stmt* stmt_ = nullptr;
    Parameters blockParameters_;
    std::int64_t rowsChanged_ = 0;
};

}  // namespace virno::engine
