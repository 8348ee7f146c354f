#include "engine/error.h"

#include <cstdio>

namespace virno::engine {

namespace {
std::string joined(const std::string& serverText, const std::string& technical) {
    if (technical.empty() || technical == serverText) return serverText;
    return serverText + "\n" + technical;
}
}  // namespace

DatabaseError::DatabaseError(int code, std::string serverText, std::string technical)
    : std::runtime_error(joined(serverText, technical)),
      code_(code),
      serverText_(std::move(serverText)),
      technical_(std::move(technical)) {}

std::string oraText(int code, const std::string& message) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ORA-%05d: ", code);
    return prefix + message;
}

void raise(int code, const std::string& message, const std::string& technical) {
    throw DatabaseError(code, oraText(code, message), technical);
}

int oraCodeOf(const std::string& text) {
    if (text.size() < 10 || text.compare(0, 4, "ORA-") != 0 || text[9] != ':') return 0;
    int code = 0;
    for (size_t i = 4; i < 9; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        code = code * 10 + (text[i] - '0');
    }
    return code;
}

}  // namespace virno::engine
