#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/connection.h"

// Test support for the tests below the windows: demo and empty suite databases in memory, and a
// statement's rows and column names as texts that a test compares.

namespace virno::testing {

// A fresh demo database in memory, with the suite's routines, logged in as the user VIRNO
// (full rights) working for company 1.
std::unique_ptr<engine::Connection> openDemo();

// An empty suite schema in memory (no rows but DUAL).
std::unique_ptr<engine::Connection> openEmptySchema();

// Every row of a statement, each as its values' texts joined by "|" (NULL shows as "~").
std::vector<std::string> rows(engine::Connection& connection, const std::string& sql,
                              const engine::Parameters& parameters = {});

// The column names of a statement's result.
std::vector<std::string> columnNames(engine::Connection& connection, const std::string& sql);

// Lines joined with "\n", as the windows assemble statements line by line.
std::string lines(std::initializer_list<const char*> parts);

}  // namespace virno::testing
