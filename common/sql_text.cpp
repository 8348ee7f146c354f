#include "common/sql_text.h"

#include "engine/error.h"
#include "engine/errors.h"
#include "engine/text.h"
#include "engine/tokenizer.h"

namespace virno::common {

namespace {

bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameCharacter(char c) {
    return isLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '$' || c == '#';
}

bool isIdentifier(std::string_view part) {
    if (part.empty() || !isLetter(part.front())) return false;
    for (const char c : part) {
        if (!isNameCharacter(c)) return false;
    }
    return true;
}

bool isDottedName(std::string_view name) {
    for (;;) {
        const size_t dot = name.find('.');
        if (!isIdentifier(name.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        name.remove_prefix(dot + 1);
    }
}

[[noreturn]] void refuse(const std::string& name, NameKind kind) {
    switch (kind) {
        case NameKind::Table:
            engine::raise(engine::kInvalidTableName, "not a table name: " + name);
        case NameKind::Column:
            engine::raise(engine::kInvalidIdentifierNamed.with({name}));
        case NameKind::Sequence:
            engine::raise(engine::kSequenceDoesNotExist, "not a sequence name: " + name);
    }
    engine::raise(engine::kInvalidIdentifierNamed.with({name}));
}

}  // namespace

std::string TrimBlanks(std::string_view text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string AsciiUpper(std::string_view text) {
    return engine::asciiUpper(text);
}

std::string AsciiLower(std::string_view text) {
    return engine::asciiLower(text);
}

std::string TextUpper(std::string_view text) {
    return engine::unicodeUpper(text);
}

std::string TextLower(std::string_view text) {
    return engine::unicodeLower(text);
}

// The word a user types is data: with its quotes doubled it stays one text literal whatever it
// holds, so a quote in it neither breaks the statement nor lets the rest of it become SQL.
std::string SqlTextLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string CheckedName(std::string_view name, NameKind kind) {
    std::string trimmed = TrimBlanks(name);
    if (!isDottedName(trimmed)) refuse(trimmed, kind);
    return trimmed;
}

}  // namespace virno::common
