#pragma once

#include <memory>
#include <string>

#include "engine/connection.h"

namespace virno::suitedb {

// The suite's stored routines (permissions, current company, error texts, CNPJ check,
// accounting inconsistencies) on one connection. Routines are code, not data: every connection
// to a suite database installs them.
void installRoutines(engine::Connection& connection);

// Creates the suite's tables, views, sequences and constraints in an empty database.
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

// Opens a suite database (path or ":memory:") with its routines installed.
std::unique_ptr<engine::Connection> open(const std::string& path, OpenMode mode);

// The routine that sets the connection's current company, as the host does at log-in.
inline constexpr const char* kSetCompanyRoutine = "VIRNO.PKG_VIRNO.SET_EMPRESA";

}  // namespace virno::suitedb
