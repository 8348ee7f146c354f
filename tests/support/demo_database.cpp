#include "tests/support/demo_database.h"

#include "suitedb/suitedb.h"

namespace virno::testing {

namespace {
std::unique_ptr<engine::Connection> openAs(suitedb::OpenMode mode) {
    auto connection = suitedb::open(":memory:", mode);
    connection->setUserName("VIRNO");
    connection->setCurrentCompany(1);
    return connection;
}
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
