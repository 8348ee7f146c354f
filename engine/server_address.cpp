/*
 * Tells a server address from a file path, detects a password inside a libpq URI (as
 * "user:secret@" or as a "password" query parameter, percent-encoded or not), and reads a password
 * from the controlling terminal with echo off.
 */
#include "engine/server_address.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

namespace virno::engine {

namespace {

// Returns the value of a hex digit in either case, or -1 so callers can reject a non-hex
// character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// "%70assword" -> "password", as libpq decodes the names of parameters.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A '%' needs two hex digits after it; "%7" or "%zz" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool queryHoldsPassword(std::string_view query) {
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view item = query.substr(0, end);
        // An item with no '=' is its whole name, so a bare "password" also counts.
        if (percentDecoded(item.substr(0, item.find('='))) == "password") return true;
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return false;
}

}  // namespace

bool isServerAddress(std::string_view text) {
    return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

bool addressHoldsPassword(std::string_view uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) return false;
    const std::string_view rest = uri.substr(scheme + 3);
    const size_t queryStart = rest.find('?');
    // The authority ends at the first '/' or '?'; with neither, std::min keeps npos and the whole
    // rest is taken.
    const std::string_view authority = rest.substr(0, std::min(rest.find('/'), queryStart));
    const size_t at = authority.rfind('@');
    // Only text before the last '@' is checked for ':', so "user@host:5432" is not read as a
    // password.
    if (at != std::string_view::npos &&
        authority.substr(0, at).find(':') != std::string_view::npos) {
        return true;
    }
    return queryStart != std::string_view::npos && queryHoldsPassword(rest.substr(queryStart + 1));
}

std::optional<std::string> askPasswordOnTerminal(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    termios saved{};
    const bool isTerminal = tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    [[maybe_unused]] const ssize_t shown = ::write(tty, prompt.data(), prompt.size());
    std::string password;
    char c = 0;
    // Stays true when input ends or fails before a newline, so a partial line is discarded.
    bool ended = true;
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            ended = false;
            break;
        }
        password += c;
    }
    if (isTerminal) tcsetattr(tty, TCSAFLUSH, &saved);
    [[maybe_unused]] const ssize_t newline = ::write(tty, "\n", 1);
    ::close(tty);
    if (!isTerminal || ended) return std::nullopt;
    return password;
}

}  // namespace virno::engine
