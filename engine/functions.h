#pragma once

#include <string>

#include "engine/connection.h"
#include "engine/value.h"

// The embedded engine's side of the dialect's functions: the server's SQL functions and the suite's
// stored functions made callable in SQLite, and values passed between SQLite and the engine. Only
// the SQLite driver uses it.

struct sqlite3;
struct sqlite3_value;
struct sqlite3_context;

namespace virno::engine {

Value valueOf(sqlite3_value* value);
void setResult(sqlite3_context* ctx, const Value& value);

// The server's SQL functions, on one connection of the embedded engine.
void registerDialectFunctions(sqlite3* db, Connection& connection);

// A stored function, callable in SQL text by its quoted dotted name.
void registerRoutineFunction(sqlite3* db, Connection& connection, const std::string& name,
                             RoutineBody body);

}  // namespace virno::engine
