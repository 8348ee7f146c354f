#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/driver.h"

// The driver of the embedded engine, the default under engine::Connection, which opens it for a
// database file or memory; the server's driver is postgres_driver.h.

struct sqlite3;
struct sqlite3_stmt;

namespace virno::engine {

class Connection;

// The embedded engine as a driver: one database file (or memory) on this machine, SQLite
// underneath. The server's behaviour that SQLite lacks is built here: sequences kept in a table
// of their own and never given twice, foreign keys kept by triggers that name their constraint,
// the constraint names the server reports, column kinds as checks, and SQLite's failures
// rebuilt as the server's errors.
class SqliteDriver : public Driver {
  public:
    // Opens the file for the connection `front`, whose dialect functions and routines it
    // registers with the engine; see Connection::open for what is created and when.
    static std::unique_ptr<SqliteDriver> open(const std::string& path, bool mustExist,
                                              Connection& front);
    ~SqliteDriver() override;
    SqliteDriver(const SqliteDriver&) = delete;
    SqliteDriver& operator=(const SqliteDriver&) = delete;

    sqlite3* native() const { return db_; }
    const std::string& path() const { return path_; }
    // Whether the database has the tables that a database made by open() starts with (DUAL,
    // the sequences, the constraint names): false for another program's database.
    bool holdsDialectTables();
    // Makes a function of the connection callable inside SQL text.
    void addFunction(const std::string& upperName, RoutineBody body);

    TranslationTarget target() const override { return TranslationTarget::Sqlite; }
    std::string location() const override { return path_; }
    void executeNative(const std::string& script) override { runRaw(script); }
    std::unique_ptr<DriverStatement> prepare(const Translation& translation) override;
    void define(const Translation& translation) override;

    bool inTransaction() const override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void savepoint(const std::string& name) override;
    void releaseSavepoint(const std::string& name) override;
    void rollbackToSavepoint(const std::string& name) override;

    void setBusyTimeout(std::chrono::milliseconds timeout) override;
    void setLimits(const ResourceLimits& limits) override;
    ResourceLimits limits() const override;
    void cancel() override;

    bool isObject(const std::string& upperName) override;
    bool isStoredRoutine(const std::string&) override { return false; }
    std::int64_t nextValue(const std::string& sequence) override;
    std::int64_t currentValue(const std::string& sequence) override;

    std::uint64_t prepares() const { return prepares_; }

  private:
    friend class SqliteStatement;
    SqliteDriver(sqlite3* db, std::string path, Connection& front);

    void installDialect();
    bool isEmptyDatabase();
    void createDialectTables();
    void applyDefaultLimits();
    int applyLimits(const ResourceLimits& limits);  // the engine's result code
    static bool writableFile(const std::string& path);
    static std::string readOnlyUri(const std::string& path);

    sqlite3_stmt* acquire(const std::string& sql);
    void release(const std::string& sql, sqlite3_stmt* stmt);
    void clearStatementCache();
    void runRaw(const std::string& sql);
    std::int64_t countOf(const std::string& sql, const std::string& argument);
    [[noreturn]] void fail(int rc, StatementKind kind, const std::string& sql = {}) const;
    void afterStatement();

    void restoreSequences();
    bool holdsWriteLock() const;
    std::int64_t nextValueApart(const std::string& resolvedSequence);
    std::string resolveSequence(const std::string& name);
    void createSequence(const SequenceDefinition& sequence);
    void createTable(const Translation& tr);
    void addForeignKey(const ForeignKeyDefinition& declared);
    ForeignKeyDefinition completeForeignKey(ForeignKeyDefinition fk);
    std::string systemConstraintName(const std::string& table);
    void inSavepoint(const std::string& name, const std::function<void()>& work);

    sqlite3* db_;
    std::string path_;
    Connection& front_;
    std::uint64_t prepares_ = 0;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle_;
    std::map<std::string, std::int64_t> sequencesTaken_;
    std::unique_ptr<Connection> sequenceConnection_;  // opened when first needed
    bool sequencesNeedRestore_ = false;
    std::chrono::milliseconds busyTimeout_{0};
    std::int64_t tempBytes_ = 0;
};

}  // namespace virno::engine
