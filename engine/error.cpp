#include "engine/error.h"

#include <cstdio>
#include <stdexcept>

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

ServerMessage ServerErrorPattern::with(std::initializer_list<std::string_view> parts) const {
    constexpr std::string_view kSlot = "{}";
    std::string text;
    size_t from = 0;
    size_t filled = 0;
    for (std::string_view part : parts) {
        const size_t slot = pattern.find(kSlot, from);
        if (slot == std::string_view::npos) break;
        text.append(pattern.substr(from, slot - from)).append(part);
        from = slot + kSlot.size();
        ++filled;
    }
    const std::string_view rest = pattern.substr(from);
    if (filled != parts.size() || rest.find(kSlot) != std::string_view::npos) {
        throw std::logic_error("the text of ORA-" + std::to_string(code) + " \"" +
                               std::string(pattern) + "\" does not take " +
                               std::to_string(parts.size()) + " parts");
    }
    return {code, text.append(rest)};
}

void raise(const ServerMessage& error, const std::string& technical) {
    throw DatabaseError(error.code, oraText(error), technical);
}

void raise(int code, const std::string& message, const std::string& technical) {
    raise(ServerMessage{code, message}, technical);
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
