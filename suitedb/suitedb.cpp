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

namespace {

// Refuses a file that holds no suite database, leaving it as it is.
[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    engine::raise(engine::kCannotResolveConnectIdentifier,
                  path + " holds no suite database" + (why.empty() ? "" : ": " + why));
}

// Whether the database holds the schema; a file that is no database at all is refused.
bool holdsSchema(engine::Connection& connection, const std::string& path) {
    try {
        return hasSchema(connection);
    } catch (const engine::DatabaseError& e) {
        refuse(path, e.technical().empty() ? e.what() : e.technical());
    }
}

}  // namespace

std::unique_ptr<engine::Connection> open(const std::string& path, OpenMode mode) {
    auto connection = engine::Connection::open(path, mode == OpenMode::Existing);
    installRoutines(*connection);
    if (holdsSchema(*connection, path)) return connection;
    // Only a database that open() has just made (or made before, without the schema) gets one:
    // another program's file is left untouched.
    if (mode == OpenMode::Existing || !connection->holdsDialectTables()) refuse(path, {});
    createSchema(*connection);
    if (mode == OpenMode::CreateDemo) seedDemoData(*connection);
    return connection;
}

}  // namespace virno::suitedb
