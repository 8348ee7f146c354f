#include "suitedb/suitedb.h"

#include "engine/cleanup.h"
#include "engine/error.h"
#include "engine/errors.h"

namespace virno::suitedb {

namespace scripts {
extern const std::string_view schema;
extern const std::string_view demo_data;
}  // namespace scripts

namespace {

// A script runs whole or not at all.
void runAtomically(engine::Connection& connection, std::string_view script) {
    connection.begin();
    engine::onFailure(
        [&] {
            connection.executeScript(script);
            connection.commit();
        },
        [&] { connection.rollback(); });
}

}  // namespace

void createSchema(engine::Connection& connection) {
    runAtomically(connection, scripts::schema);
}

void seedDemoData(engine::Connection& connection) {
    runAtomically(connection, scripts::demo_data);
}

bool hasSchema(engine::Connection& connection) {
    return connection
               .scalar(
                   "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = "
                   "'VIRNO_PDV.FORMA_PAGAMENTO'")
               .asInteger() > 0;
}

std::unique_ptr<engine::Connection> open(const std::string& path, OpenMode mode) {
    auto connection = engine::Connection::open(path, mode == OpenMode::Existing);
    installRoutines(*connection);
    if (hasSchema(*connection)) return connection;
    if (mode == OpenMode::Existing) {
        engine::raise(engine::kCannotResolveConnectIdentifier, path + " holds no suite database");
    }
    createSchema(*connection);
    if (mode == OpenMode::CreateDemo) seedDemoData(*connection);
    return connection;
}

}  // namespace virno::suitedb
