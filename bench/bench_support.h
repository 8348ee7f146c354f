#pragma once

#include <memory>

#include "engine/connection.h"

namespace virno::bench {

// VIRNO_BENCH_ROWS, or the default.
int rowCount(int fallback = 100000);

// A demo database in memory with the catalogue grown to `rows` payment methods; some have a
// collection kind that no longer exists and some no settlement kind.
std::unique_ptr<engine::Connection> catalogue(int rows);

// The payment-method list statement as the browse window holds it.
extern const char* const kListStatement;

}  // namespace virno::bench
