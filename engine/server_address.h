#pragma once

// The address of a PostgreSQL server as the suite's tools take it: a libpq URI,
// "postgresql://USER@HOST:PORT/DATABASE". A password never travels in it: it comes from libpq's
// own sources (PGPASSWORD, ~/.pgpass) or from the terminal, so that it shows in no command line,
// log, error text or picture.

#include <optional>
#include <string>
#include <string_view>

#include "engine/errors.h"

namespace virno::engine {

// Whether a text names a server (a libpq URI) rather than a database file.
bool isServerAddress(std::string_view text);

// Whether a URI carries a password: "USER:PASSWORD@" or a "password" parameter (also
// percent-encoded).
bool addressHoldsPassword(std::string_view uri);

// Asks for a password on the controlling terminal, without echoing what is typed; nullopt when
// the process has no terminal (a script, a service) or the input ends.
std::optional<std::string> askPasswordOnTerminal(const std::string& prompt);

// Calls open(password) with no password first; when a server refuses that log-in (ORA-01017),
// asks for the password on the terminal once and calls open with it. Returns what open returns;
// throws what it throws when there is nothing to ask.
template <typename Open>
auto openAskingPassword(const std::string& address, Open open) {
    try {
        return open(std::string());
    } catch (const DatabaseError& error) {
        if (error.code() != kInvalidLogon.code || !isServerAddress(address)) throw;
        const auto typed = askPasswordOnTerminal("Password for " + address + ": ");
        if (!typed) throw;
        return open(*typed);
    }
}

}  // namespace virno::engine
