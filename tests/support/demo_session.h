#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "db/query.h"

// Test support for the tests that run the module's queries and windows: a demo database file
// connected as the host connects it, and the test process's own temporary folder.

namespace virno::testing {

// A demo database file of this test process, connected as the host does (a handle of the
// default session, logged in as VIRNO for company 1) and adopted by the shared connection
// "Data_Base", as the module's queries find it. The file goes with the object. A test of the
// data-access layer itself may pass a session of its own instead of the default one.
class DemoSession {
  public:
    explicit DemoSession(db::Session& session = db::Session::defaultSession());
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    engine::Connection& host() { return *static_cast<engine::Connection*>(handle_); }
    void* handle() const { return handle_; }
    db::Database& database() { return database_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    db::Session& session_;
    void* handle_ = nullptr;
    db::Database database_{"Data_Base", session_};
};

// A folder of this test process alone (tests run in parallel processes), made on first use
// and removed with everything in it when the process ends.
const std::filesystem::path& processTempFolder();
// A path for a file in that folder.
std::string processTempFile(const std::string& name);
// Removes a database file with its write-ahead log and shared-memory files.
void removeDatabaseFiles(const std::string& path);

}  // namespace virno::testing
