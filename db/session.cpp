#include "db/session.h"

#include <algorithm>
#include <filesystem>

#include "db/error.h"
#include "db/query.h"
#include "engine/error.h"
#include "engine/tokenizer.h"
#include "suitedb/suitedb.h"

namespace virno::db {

namespace {
void applyLogin(engine::Connection& connection, const std::string& userName, std::int64_t company) {
    connection.setUserName(userName);
    connection.setCurrentCompany(company);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Session

Session::~Session() {
    for (Database* database : databases_)
        database->close();
}

Session& Session::defaultSession() {
    static Session session;
    return session;
}

void Session::registerAlias(const std::string& alias, const std::string& path) {
    aliases_[engine::asciiUpper(alias)] = path;
}

std::string Session::pathOf(const std::string& serverName) const {
    const auto alias = aliases_.find(engine::asciiUpper(serverName));
    return alias == aliases_.end() ? serverName : alias->second;
}

void* Session::connect(const std::string& serverName, const std::string& userName,
                       std::int64_t company, const std::string& password) {
    auto connection = suitedb::open(pathOf(serverName), suitedb::OpenMode::Existing, password);
    // On a server the user is the role that logged in, whatever name the caller gives.
    applyLogin(*connection, connection->onServer() ? connection->userName() : userName, company);
    handles_.push_back(std::move(connection));
    return handles_.back().get();
}

void Session::disconnect(void* handle) {
    for (Database* database : databases_) {
        if (database->handle() == handle) database->close();
    }
    std::erase_if(handles_, [&](const auto& connection) { return connection.get() == handle; });
}

bool Session::ownsHandle(const void* handle) const {
    return std::any_of(handles_.begin(), handles_.end(),
                       [&](const auto& connection) { return connection.get() == handle; });
}

Database* Session::findDatabase(const std::string& name) const {
    const std::string wanted = engine::asciiUpper(name);
    for (Database* database : databases_) {
        if (engine::asciiUpper(database->name()) == wanted) return database;
    }
    return nullptr;
}

void Session::add(Database* database) {
    databases_.push_back(database);
}

void Session::remove(Database* database) {
    std::erase(databases_, database);
}

// ---------------------------------------------------------------------------------------------
// Database

Database::Database(std::string name, Session& session) : session_(session), name_(std::move(name)) {
    session_.add(this);
}

Database::~Database() {
    close();
    session_.remove(this);
}

void Database::setName(std::string name) {
    checkClosed("change the name of");
    name_ = std::move(name);
}

void Database::checkClosed(const char* operation) const {
    if (connected()) throw DbError(std::string("Cannot ") + operation + " an open database");
}

void Database::setParams(StringList params) {
    checkClosed("change the parameters of");
    params.onChange = nullptr;
    params_ = std::move(params);
}

void Database::setParam(const std::string& name, const std::string& value) {
    checkClosed("change the parameters of");
    params_.setValue(name, value);
}

std::string Database::describeParams() const {
    std::string out;
    for (const std::string& line : params_.lines()) {
        const size_t equals = line.find('=');
        const bool password =
            equals != std::string::npos && engine::asciiUpper(line.substr(0, equals)) == "PASSWORD";
        out += (password ? line.substr(0, equals + 1) + "****" : line) + "\n";
    }
    return out;
}

void Database::open() {
    if (connected()) return;
    const std::string server = params_.value("SERVER NAME");
    if (server.empty()) {
        throw DbError("Database " + name_ + ": no SERVER NAME in its parameters");
    }
    // The embedded engine needs no password: it is neither used nor shown. A server takes the
    // list's password, when it holds one, and logs in as the role of its address.
    own_ = suitedb::open(session_.pathOf(server), suitedb::OpenMode::Existing,
                         params_.value("PASSWORD"));
    const std::string company = params_.value("DEFAULT COMPANY");
    applyLogin(*own_, own_->onServer() ? own_->userName() : params_.value("USER NAME"),
               company.empty() ? 0 : std::stoll(company));
    connection_ = own_.get();
    adopted_ = false;
}

void Database::close() {
    // Closing a query detaches it: walk a copy.
    for (Query* query : std::vector<Query*>(queries_))
        query->close();
    connection_ = nullptr;
    adopted_ = false;
    own_.reset();
}

void Database::adoptHandle(void* handle) {
    close();
    if (!session_.ownsHandle(handle)) {
        throw DbError("Invalid database handle: it belongs to another session");
    }
    connection_ = static_cast<engine::Connection*>(handle);
    adopted_ = true;
}

engine::Connection& Database::connection() {
    open();
    return *connection_;
}

bool Database::inTransaction() const {
    return connected() && connection_->inTransaction();
}

void Database::startTransaction() {
    // An unfinished read holds the snapshot it started on, and a transaction cannot wait for
    // the write lock from an old snapshot: the rows are read first, as they were.
    finishReads();
    connection().begin();
}

void Database::commit() {
    connection().commit();
}

void Database::rollback() {
    // A rollback ends the cursors of unfinished reads: their rows are read first.
    finishReads();
    connection().rollback();
}

void Database::finishReads() {
    for (Query* query : queries_)
        query->fetchAll();
}

void Database::attach(Query* query) {
    if (std::find(queries_.begin(), queries_.end(), query) == queries_.end())
        queries_.push_back(query);
}

void Database::detach(Query* query) {
    std::erase(queries_, query);
}

}  // namespace virno::db
