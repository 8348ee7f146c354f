#pragma once

#include <functional>
#include <string>

#include "engine/connection.h"
#include "engine/error.h"

// Test support for the engine's and the suite database's tests: the code of the database error that
// a statement or a call raises.

namespace virno::testing {

// The code of the engine::DatabaseError that `run` throws (942 for ORA-00942); 0 when it throws
// none. Any other exception goes on to the test.
inline int errorCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const engine::DatabaseError& e) {
        return e.code();
    }
    return 0;
}

// The code of the error that executing `sql` raises; 0 when it runs.
inline int errorCode(engine::Connection& connection, const std::string& sql,
                     const engine::Parameters& parameters = {}) {
    return errorCode([&] { connection.execute(sql, parameters); });
}

}  // namespace virno::testing
