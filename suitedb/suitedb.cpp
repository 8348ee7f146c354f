#include "suitedb/suitedb.h"

#include "engine/cleanup.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/server_address.h"

namespace virno::suitedb {

namespace scripts {
extern const std::string_view schema;
extern const std::string_view demo_data;
extern const std::string_view postgres_routines;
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

// On a server the dialect's own objects and the routines, in the server's SQL, come with the
// schema, in the same transaction.
void createSchema(engine::Connection& connection) {
    if (!connection.onServer()) {
        runAtomically(connection, scripts::schema);
        return;
    }
    connection.begin();
    engine::onFailure(
        [&] {
            connection.executeNative(std::string(engine::kPostgresDialectScript));
            connection.executeScript(scripts::schema);
            connection.executeNative(std::string(scripts::postgres_routines));
            connection.commit();
        },
        [&] { connection.rollback(); });
}

void seedDemoData(engine::Connection& connection) {
    runAtomically(connection, scripts::demo_data);
}

bool hasSchema(engine::Connection& connection) {
    return connection.isObject("VIRNO_PDV.FORMA_PAGAMENTO");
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

std::unique_ptr<engine::Connection> open(const std::string& path, OpenMode mode,
                                         const std::string& password) {
    auto connection = engine::isServerAddress(path)
                          ? engine::Connection::openServer(path, password)
                          : engine::Connection::open(path, mode == OpenMode::Existing);
    // A server holds the routines itself (see createSchema).
    if (!connection->onServer()) installRoutines(*connection);
    if (holdsSchema(*connection, path)) return connection;
    // Only a database that open() has just made (or made before, without the schema) gets one:
    // another program's file is left untouched.
    if (mode == OpenMode::Existing || !connection->holdsDialectTables()) refuse(path, {});
    createSchema(*connection);
    if (mode == OpenMode::CreateDemo) seedDemoData(*connection);
    return connection;
}

}  // namespace virno::suitedb
