#include "tests/support/demo_database.h"

#include "suitedb/suitedb.h"

#ifdef VIRNO_TEST_ON_SERVER
#include <atomic>
#include <map>

#include "tests/support/pg_cluster.h"
#endif

namespace virno::testing {

namespace {

#ifdef VIRNO_TEST_ON_SERVER
// Built with VIRNO_TEST_ON_SERVER, the same tests run on this process's PostgreSQL cluster: the
// demo (or the empty schema) is made once as a template database, and each test gets a copy of
// its own, logged in as the role VIRNO, which owns it.
constexpr const char* kTestRolePassword = "virno-test";

std::string uriAsVirno(const std::string& database) {
    std::string uri = pgDatabaseUri(processPgCluster().uri(), database);
    return uri.replace(uri.find("postgres@"), 9, "virno@");
}

const std::string& templateOf(suitedb::OpenMode mode) {
    static std::map<suitedb::OpenMode, std::string> made;
    if (auto found = made.find(mode); found != made.end()) return found->second;
    const std::string& admin = processPgCluster().uri();
    if (made.empty()) {
        pgExecute(admin,
                  std::string("CREATE ROLE virno LOGIN PASSWORD '") + kTestRolePassword + "'");
    }
    const std::string name =
        mode == suitedb::OpenMode::CreateDemo ? "demo_template" : "empty_template";
    pgExecute(admin, "CREATE DATABASE " + name + " OWNER virno TEMPLATE template0");
    suitedb::open(uriAsVirno(name), mode, kTestRolePassword);  // closed again: a template
    return made[mode] = name;
}

std::unique_ptr<engine::Connection> openAs(suitedb::OpenMode mode) {
    static std::atomic<int> copies{0};
    const std::string name = "test_" + std::to_string(++copies);
    pgExecute(processPgCluster().uri(),
              "CREATE DATABASE " + name + " OWNER virno TEMPLATE " + templateOf(mode));
    auto connection =
        suitedb::open(uriAsVirno(name), suitedb::OpenMode::Existing, kTestRolePassword);
    connection->setCurrentCompany(1);
    return connection;
}
#else
std::unique_ptr<engine::Connection> openAs(suitedb::OpenMode mode) {
    auto connection = suitedb::open(":memory:", mode);
    connection->setUserName("VIRNO");
    connection->setCurrentCompany(1);
    return connection;
}
#endif

}  // namespace

std::unique_ptr<engine::Connection> openDemo() {
    return openAs(suitedb::OpenMode::CreateDemo);
}

std::unique_ptr<engine::Connection> openEmptySchema() {
    return openAs(suitedb::OpenMode::CreateEmpty);
}

std::vector<std::string> rows(engine::Connection& connection, const std::string& sql,
                              const engine::Parameters& parameters) {
    engine::Statement statement = connection.prepare(sql);
    statement.bind(parameters);
    std::vector<std::string> out;
    while (statement.step()) {
        std::string row;
        for (int i = 0; i < statement.columnCount(); ++i) {
            const engine::Value value = statement.column(i);
            row += (i ? "|" : "") + (value.isNull() ? std::string("~") : value.asText());
        }
        out.push_back(row);
    }
    return out;
}

std::vector<std::string> columnNames(engine::Connection& connection, const std::string& sql) {
    engine::Statement statement = connection.prepare(sql);
    std::vector<std::string> names;
    for (int i = 0; i < statement.columnCount(); ++i)
        names.push_back(statement.columnName(i));
    return names;
}

std::string lines(std::initializer_list<const char*> parts) {
    std::string out;
    for (const char* part : parts) {
        if (!out.empty()) out += "\n";
        out += part;
    }
    return out;
}

}  // namespace virno::testing
