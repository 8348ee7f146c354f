#pragma once

#include <memory>
#include <string>

#include "engine/connection.h"

// The suite's database on the engine (suitedb/): its schema, its stored routines and its demo data,
// and the opening of a suite database as virno-host, virno-sql and the tests do it.

namespace virno::suitedb {

// The suite's stored routines (permissions, current company, error texts, CNPJ check,
// accounting inconsistencies) on one connection. Routines are code, not data: every connection
// to a suite database installs them.
void installRoutines(engine::Connection& connection);

// Creates the suite's tables, views, sequences and constraints in an empty database; on a
// server, the dialect's objects and the suite's routines too.
void createSchema(engine::Connection& connection);
// Fills a new schema with the demo data.
void seedDemoData(engine::Connection& connection);
// Whether the database holds the suite's schema.
bool hasSchema(engine::Connection& connection);

enum class OpenMode {
    Existing,     // the file must exist and hold the schema
    CreateDemo,   // a missing or empty database is created and seeded with the demo data
    CreateEmpty,  // a missing or empty database gets the schema without data
};

// Opens a suite database (a file's path, ":memory:", or a server's libpq URI, logging in with
// `password` when not empty) with its routines installed. Throws DatabaseError ORA-12154 for a
// database that holds no suite schema and may not get one, and what Connection::open and
// openServer throw.
std::unique_ptr<engine::Connection> open(const std::string& path, OpenMode mode,
                                         const std::string& password = {});

// The routine that sets the connection's current company, as the host does at log-in.
inline constexpr const char* kSetCompanyRoutine = "VIRNO.PKG_VIRNO.SET_EMPRESA";

}  // namespace virno::suitedb
