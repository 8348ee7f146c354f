#pragma once

// What engine::Connection asks of a database underneath it: the embedded engine (one file on
// this machine) or a PostgreSQL server. The connection keeps the server's dialect, its error
// texts, the session's user and company and the faults of tests; a driver runs the statements as
// the translator rewrote them for it, and reports every failure as the server's DatabaseError
// (engine/errors.h), never as its own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/translator.h"
#include "engine/value.h"

namespace virno::engine {

class Connection;

enum class ColumnKind { Text, Number, DateTime, LargeObject };

// A stored routine of the database: a function callable inside SQL text, or a procedure
// called as a step of an anonymous block.
enum class RoutineKind { Function, Procedure };
using RoutineBody = std::function<Value(Connection&, const std::vector<Value>&)>;

// What a session may take of the machine, so that a runaway statement (a text doubled without
// end, a huge blob, an endless sort) fails with the server's error instead of exhausting memory
// or disk.
struct ResourceLimits {
    // The embedded engine's heap for the whole process: the engine keeps one such limit, so the
    // connection that sets it last sets it for all. Sorts and temporary results are held in
    // memory and count here. Past it: ORA-04030.
    std::int64_t memoryBytes;
    // The longest text or binary value (or row) a statement builds. Past it: ORA-04030.
    int valueBytes;
    // Temporary tables and their indexes. Past it: ORA-01652.
    std::int64_t tempBytes;
};

// A statement prepared by a driver from one translation. Parameters are bound by position, in
// the order of Translation::parameters (from 1). A text bound empty is bound as NULL.
class DriverStatement {
  public:
    virtual ~DriverStatement() = default;

    // Throws DatabaseError ORA-01036 for a position the statement does not hold.
    virtual void bind(int position, const Value& value) = 0;
    // Advances to the next row; false at the end, after which the statement may run again with
    // its bindings kept. A statement without rows runs on the first call. Throws DatabaseError.
    virtual bool step() = 0;
    // Ends the current run; the bindings are kept.
    virtual void reset() = 0;
    // The rows the last run changed.
    virtual std::int64_t rowsChanged() const = 0;

    // The result's columns, counted from 0; a column of no row reads as null. Names come as the
    // server names them: an unquoted name in upper case.
    virtual int columnCount() const = 0;
    virtual std::string columnName(int i) const = 0;
    virtual ColumnKind columnKind(int i) const = 0;
    virtual int columnSize(int i) const = 0;  // declared width of a text column, 0 when none
    virtual Value column(int i) const = 0;
};

// One session on a database. Every call that reaches the database throws DatabaseError.
class Driver {
  public:
    virtual ~Driver() = default;

    // The form of SQL the driver runs, for the translator.
    virtual TranslationTarget target() const = 0;
    // Where the session is: a file's path, ":memory:", or the server's address without its
    // password, as it may be shown or logged.
    virtual std::string location() const = 0;

    // Runs a script written in the driver's own SQL, untranslated: the dialect's own objects
    // and the server's routines, as the suite installs them. Throws DatabaseError.
    virtual void executeNative(const std::string& script) = 0;
    // The role the server logged in, or empty for the embedded engine, which has no users.
    virtual std::string serverUser() const { return {}; }

    // A statement of kind Select, Insert, Update, Delete, Transaction or Other. Throws
    // DatabaseError when the database cannot read it.
    virtual std::unique_ptr<DriverStatement> prepare(const Translation& translation) = 0;
    // Runs a definition that the translator could not give as one statement: a table with its
    // keys, a sequence, a foreign key. All of it stands, or none.
    virtual void define(const Translation& translation) = 0;

    virtual bool inTransaction() const = 0;
    // Opens a transaction; ORA-00054 when another session holds what it needs past the busy time.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Savepoints inside a transaction (or, on the embedded engine, starting one).
    virtual void savepoint(const std::string& name) = 0;
    virtual void releaseSavepoint(const std::string& name) = 0;
    virtual void rollbackToSavepoint(const std::string& name) = 0;

    virtual void setBusyTimeout(std::chrono::milliseconds timeout) = 0;
    virtual void setLimits(const ResourceLimits& limits) = 0;
    virtual ResourceLimits limits() const = 0;
    // Stops the statement running now (ORA-01013); safe from another thread or a signal handler.
    virtual void cancel() = 0;

    // Whether a dotted upper-case name is a table, view or sequence of the database.
    virtual bool isObject(const std::string& upperName) = 0;
    // Whether a dotted upper-case name is a routine that the database itself holds (the
    // server's stored routines; the embedded engine holds none of its own).
    virtual bool isStoredRoutine(const std::string& upperName) = 0;

    // The session's current company changed (the host's log-in, PKG_VIRNO.SET_EMPRESA): a
    // server keeps it for its own routines; the embedded engine's routines read it from the
    // connection and need nothing here.
    virtual void setCompany(std::int64_t company) { (void)company; }

    // Sequences (NEXTVAL, CURRVAL): ORA-02289 for a missing one, ORA-08002 for CURRVAL before
    // NEXTVAL in the session.
    virtual std::int64_t nextValue(const std::string& sequence) = 0;
    virtual std::int64_t currentValue(const std::string& sequence) = 0;
};

}  // namespace virno::engine
