#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/string_list.h"
#include "engine/connection.h"

// The data-access layer's connections (db/): the process's session, which holds the native handles
// the host opens at log-in, and the named connections that the module's queries find by name. It
// lives in libvirno_db, so that host and plug-in share one default session.

namespace virno::db {

class Database;
class Query;

// The registry of a process's database connections: the native handles opened through it and
// the named connections (Database objects) that queries find by name, without regard to case.
// Host and plug-in share the default session, since both link this library.
class Session {
  public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    static Session& defaultSession();

    // Server names: an alias stands for a database file; any other name is the file's path.
    void registerAlias(const std::string& alias, const std::string& path);
    std::string pathOf(const std::string& serverName) const;

    // Opens a suite database as the host does at log-in and returns its native handle, owned by
    // this session until disconnect. A server's URI logs in with `password` when not empty (else
    // libpq's own sources); the user is then the server's role, not `userName`.
    void* connect(const std::string& serverName, const std::string& userName, std::int64_t company,
                  const std::string& password = {});
    void disconnect(void* handle);
    bool ownsHandle(const void* handle) const;

    Database* findDatabase(const std::string& name) const;

  private:
    friend class Database;
    void add(Database* database);
    void remove(Database* database);

    std::map<std::string, std::string> aliases_;  // upper-case alias -> path
    std::vector<std::unique_ptr<engine::Connection>> handles_;
    std::vector<Database*> databases_;
};

// A named connection: its parameter list, its own engine connection or an adopted native
// handle, its transactions, and the queries open on it.
class Database {
  public:
    explicit Database(std::string name = {}, Session& session = Session::defaultSession());
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& driverName() const { return driverName_; }
    void setDriverName(std::string driver) { driverName_ = std::move(driver); }
    bool loginPrompt() const { return loginPrompt_; }
    void setLoginPrompt(bool prompt) { loginPrompt_ = prompt; }

    // The parameter list ("SERVER NAME=...", "USER NAME=...", "PASSWORD=..."); it cannot change
    // while the connection is open.
    const StringList& params() const { return params_; }
    void setParams(StringList params);
    void setParam(const std::string& name, const std::string& value);
    // The list as it may be shown or logged: the password's value is masked.
    std::string describeParams() const;

    bool connected() const { return connection_ != nullptr; }
    // Opens with its own parameters (never asking for a log-in); a server name that names no
    // database file is an error.
    void open();
    // Closes every query open on it; an adopted handle is given back, never closed.
    void close();

    // Takes over a native handle of this session's (the host's open connection).
    void adoptHandle(void* handle);
    bool handleAdopted() const { return adopted_; }
    void* handle() const { return connection_; }

    // The open engine connection; opens first when closed.
    engine::Connection& connection();

    bool inTransaction() const;
    void startTransaction();
    void commit();
    void rollback();

  private:
    friend class Query;
    void attach(Query* query);
    void detach(Query* query);
    void checkClosed(const char* operation) const;
    void finishReads();

    Session& session_;
    std::string name_;
    std::string driverName_ = "ORACLE";
    bool loginPrompt_ = false;
    StringList params_;
    std::unique_ptr<engine::Connection> own_;
    engine::Connection* connection_ = nullptr;
    bool adopted_ = false;
    std::vector<Query*> queries_;
};

}  // namespace virno::db
