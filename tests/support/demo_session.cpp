#include "tests/support/demo_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "suitedb/suitedb.h"
#include "tests/support/unique_folder.h"

namespace virno::testing {

namespace fs = std::filesystem;

const fs::path& processTempFolder() {
    return processFolder(::testing::TempDir(), "virno_");
}

std::string processTempFile(const std::string& name) {
    return (processTempFolder() / name).string();
}

void removeDatabaseFiles(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::remove(path + suffix);
}

namespace {
// One demo file per process, made once and copied for each session.
const std::string& templateFile() {
    static const std::string path = [] {
        const std::string file = processTempFile("demo_template.db");
        removeDatabaseFiles(file);
        suitedb::open(file, suitedb::OpenMode::CreateDemo);
        return file;
    }();
    return path;
}
int sessions = 0;
}  // namespace

DemoSession::DemoSession(db::Session& session)
    : path_(processTempFile("session_" + std::to_string(++sessions) + ".db")), session_(session) {
    removeDatabaseFiles(path_);
    fs::copy_file(templateFile(), path_);
    handle_ = session_.connect(path_, "VIRNO", 1);
    database_.adoptHandle(handle_);
}

DemoSession::~DemoSession() {
    database_.close();
    session_.disconnect(handle_);
    removeDatabaseFiles(path_);
}

}  // namespace virno::testing
