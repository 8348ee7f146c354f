#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/driver.h"
#include "engine/translator.h"
#include "engine/value.h"

// The front of the SQL engine (engine/): engine::Connection, the session to which the data-access
// layer, the suite's schema and the tools send the server's statement texts, with its statements,
// parameters and the faults that tests inject. The drivers underneath are in driver.h.

struct sqlite3;

namespace virno::engine {

class Connection;
class Statement;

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

// The suite's largest values are company logos of a few kilobytes and its largest sorts a
// listing of a few thousand rows: these leave a hundredfold room for both, yet end a runaway
// statement with ORA-04030 under a gigabyte resident (an endless sort of small rows takes about
// twice the engine's count in the C library's heap).
inline constexpr ResourceLimits kDefaultLimits{
    .memoryBytes = 256 << 20, .valueBytes = 32 << 20, .tempBytes = 128 << 20};

// A session that answers statement texts of the server's dialect, on a driver underneath: the
// embedded engine (one database file, or memory) or a PostgreSQL server. It rewrites each text
// once for its driver, runs it, and reports every failure as the server would. What stays here
// whatever the driver: the rewrite and its cache, the session's user and company, routines of
// this process, anonymous blocks, and the faults that tests inject.
//
// Errors: every call that reaches the database throws engine::DatabaseError, whose code and
// text are the server's (named in engine/errors.h): a statement the server could not read
// (ORA-00900, 00904, 00907, 00933, 00936, 03001, ...), a missing object (ORA-00942, 02289), a
// value that breaks a rule (ORA-00001, 01400, 01407, 01722, 01426, 12899, 01861, 02290, 02291,
// 02292), a lock held past the busy time (ORA-00054), the database file that cannot be written,
// read or opened, named with the cause (ORA-01114, 01115, 27041), a routine's own error
// (ORA-20000 to 20999), a limit of ResourceLimits reached (ORA-04030, 01652; ORA-01704 for a
// LIKE pattern too long), a cancelled statement (ORA-01013), and ORA-00600 for a failure of the
// embedded engine that has no name on the server. The engine's own message follows as
// DatabaseError::technical(). A failed statement changes nothing. No call fires events: the
// layers above (db::Query) do.
class Connection {
  public:
    // Opens the file, creating it when missing unless mustExist; ":memory:" opens a private
    // database in memory. Only a new (empty) database is written to here, when mustExist is
    // false: it gets the write-ahead log, DUAL and the engine's own tables; any other file is
    // left as it is. A file or folder this user may not write opens for reading, and a change
    // then fails with ORA-01114 naming the file. Throws DatabaseError ORA-12154 when the file
    // is missing and must exist, cannot be opened, or is no database.
    //
    // A libpq URI ("postgresql://USER@HOST:PORT/DATABASE", or "postgres://...") opens a session
    // on that server instead (see openServer), with the password from libpq's own sources.
    static std::unique_ptr<Connection> open(const std::string& path, bool mustExist = false);
    // Opens a session on a PostgreSQL server by its libpq URI, with `password` when not empty
    // (else PGPASSWORD or ~/.pgpass). Throws DatabaseError ORA-12154 for an address that holds a
    // password (refused before anything is sent) or a host that cannot be resolved, ORA-01017
    // for a wrong or missing password, ORA-12541 when no server answers there, ORA-12514 for a
    // database the server does not have.
    static std::unique_ptr<Connection> openServer(const std::string& uri,
                                                  const std::string& password = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The embedded engine's handle, or null on a server.
    sqlite3* native() const;
    // The file's path, ":memory:", or the server's URI without a password.
    const std::string& path() const { return path_; }
    Driver& driver() { return *driver_; }
    bool onServer() const { return driver_->target() == TranslationTarget::Postgres; }

    // A statement ready to bind and step; the text is rewritten once and the rewrite cached.
    // Throws DatabaseError when the server could not read the text (ORA-00900 to 00936,
    // 01756, 01740, 00911, 03001, 03095, 64621, ...) or it names a missing object (ORA-00942).
    Statement prepare(std::string_view sql);
    // Runs one statement to its end; returns the rows it changed. Throws what prepare() and
    // Statement::step() throw, and ORA-01036 for a parameter the text does not hold.
    std::int64_t execute(std::string_view sql, const Parameters& parameters = {});
    // Runs a script of statements (see splitScript), each in turn; stops at the first that
    // fails, throwing its DatabaseError with "in statement: ..." added to the technical text.
    void executeScript(std::string_view script);
    // Runs a script in the driver's own SQL, untranslated (see Driver::executeNative).
    void executeNative(const std::string& script) { driver_->executeNative(script); }
    // The first column of the first row, or null when there is no row. Throws as execute().
    Value scalar(std::string_view sql, const Parameters& parameters = {});

    // Whether begin() opened a transaction that commit() or rollback() has not yet ended.
    // Outside one, each statement that writes is lasting as soon as it ends.
    bool inTransaction() const;
    // Opens a transaction and takes the write lock. Throws ORA-01453 when one is open already,
    // ORA-00054 when another connection holds the lock past the busy time.
    void begin();
    // Makes the transaction's changes lasting; nothing to do without one. Throws ORA-00054
    // when the lock cannot be had, or an injected fault on "COMMIT".
    void commit();
    // Undoes the transaction's changes (sequence values taken stay taken); nothing to do
    // without one.
    void rollback();

    // How long a statement waits for another connection's lock before it fails with ORA-00054.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
    void setBusyTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds busyTimeout() const { return busyTimeout_; }

    // The session's user and current company, as the suite's routines see them.
    void setUserName(std::string name) { userName_ = std::move(name); }
    const std::string& userName() const { return userName_; }
    void setCurrentCompany(std::int64_t company);
    std::int64_t currentCompany() const { return currentCompany_; }

    // Makes a stored routine callable by its dotted name (without regard to case), replacing
    // one of the same name. A body reports a failure by throwing DatabaseError (raise), which
    // reaches the caller of the statement with its code and text.
    void registerRoutine(const std::string& name, RoutineKind kind, RoutineBody body);
    // Whether a dotted upper-case name is a registered routine or one the server holds.
    bool isRoutine(const std::string& upperName);
    // Whether a dotted upper-case name is a table, view or sequence of the database.
    bool isObject(const std::string& upperName);

    // Sequences: values once taken are never given again, also when a transaction that took
    // them is rolled back. A connection without the write lock takes them on a connection of
    // its own, which waits for other writers within the busy time.
    //
    // The sequence's next value (NEXTVAL). Throws ORA-02289 for a missing sequence, ORA-00054
    // when the other writer holds the lock past the busy time.
    std::int64_t nextValue(const std::string& sequence);
    // The value this session took last (CURRVAL). Throws ORA-02289 for a missing sequence,
    // ORA-08002 when the session has taken none yet.
    std::int64_t currentValue(const std::string& sequence);

    // Every connection starts with kDefaultLimits (the memory limit only when the process has
    // none yet). Throws std::invalid_argument for a limit that is not positive.
    void setLimits(const ResourceLimits& limits);
    ResourceLimits limits() const;
    // Stops the statement running now, which fails with ORA-01013 and changes nothing (a block
    // is undone whole); nothing happens when no statement runs. Safe to call from another
    // thread or from a signal handler, while the connection is open.
    void cancel();

    // Whether the database has the tables that a database made by open() starts with (DUAL,
    // the sequences, the constraint names): false for another program's database, to which
    // open() adds nothing. Throws DatabaseError when the file is no database. Always true on a
    // server, which openServer() checks.
    bool holdsDialectTables();

    ConnectionStats stats() const;

    // For tests: makes a chosen statement fail (see Fault); clearFaults() removes them all.
    void injectFault(Fault fault);
    void clearFaults() { faults_.clear(); }

  private:
    friend class Statement;
    Connection() = default;

    std::shared_ptr<const Translation> translation(std::string_view sql);
    void runBlock(const Translation& tr, const Parameters& parameters);
    void runBlockStep(const BlockStep& step, const Parameters& parameters);
    void undoBlock(bool ownTransaction);
    void checkFaults(std::string_view text);

    std::unique_ptr<Driver> driver_;
    std::string path_;
    std::string userName_;
    std::int64_t currentCompany_ = 0;
    std::uint64_t translationCount_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const Translation>> translations_;
    std::map<std::string, std::pair<RoutineKind, RoutineBody>> routines_;
    std::vector<std::pair<Fault, int>> faults_;  // with the matches seen so far
    std::chrono::milliseconds busyTimeout_ = kDefaultBusyTimeout;
};

// A prepared statement: bind parameters, then step through the rows (or run it once). It
// belongs to the connection that prepared it and must not outlive it.
class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    StatementKind kind() const { return translation_->kind; }
    // Names of the statement's parameters, upper case, each once, in order of first use.
    std::vector<std::string> parameterNames() const;
    bool hasParameter(std::string_view name) const;
    // Binds a value to a parameter by name (with or without the colon, without regard to
    // case), by position (from 1, in the order of parameterNames()), or a whole list by name.
    // Throws DatabaseError ORA-01036 for a name or position the statement does not hold.
    void bind(std::string_view name, const Value& value);
    void bind(int position, const Value& value);
    void bind(const Parameters& parameters);

    // Advances to the next row; false at the end. A statement without rows runs on the first
    // call. Resets itself after the end, so it can run again. Throws DatabaseError for a
    // failure while running: a value that breaks a rule of the table, a lock, a routine's own
    // error, an injected fault (see Connection for the codes); an anonymous block's error
    // comes as ORA-06550 (a statement it could not read) or followed by "ORA-06512: at line n".
    bool step();
    // Makes the statement ready to run again from its start, its bindings kept.
    void reset();
    // The rows the last run changed.
    std::int64_t rowsChanged() const { return rowsChanged_; }

    // The result's columns, counted from 0: none for a statement without rows. The values
    // are those of the current row; a column of no row reads as null.
    int columnCount() const;
    std::string columnName(int i) const;
    ColumnKind columnKind(int i) const;
    int columnSize(int i) const;  // declared width of a text column, 0 when none
    Value column(int i) const;

  private:
    friend class Connection;
    Statement(Connection& connection, std::shared_ptr<const Translation> translation,
              std::string text);
    bool runsOnDriver() const;

    Connection* connection_;
    std::shared_ptr<const Translation> translation_;
    std::string text_;  // as the caller wrote it
    bool running_ = false;
    std::unique_ptr<DriverStatement> stmt_;  // none for what the front or define() runs
    Parameters blockParameters_;
    std::int64_t rowsChanged_ = 0;
};

}  // namespace virno::engine
