#include "db/stored_row.h"

#include <vector>

#include "engine/tokenizer.h"

namespace virno::db {

namespace {

using engine::Token;
using Tokens = std::vector<Token>;

constexpr std::string_view kSelectStoredRow = "SELECT * FROM ";
constexpr std::string_view kWhere = " WHERE ";

// The index of the first `word` at parenthesis depth 0, from `from`; tokens.size() if none.
size_t topLevelWord(const Tokens& tokens, std::string_view word, size_t from) {
    int depth = 0;
    for (size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].isSymbol("(")) ++depth;
        if (tokens[i].isSymbol(")")) --depth;
        if (depth == 0 && tokens[i].isWord(word)) return i;
    }
    return tokens.size();
}

std::string emitRange(const Tokens& tokens, size_t from, size_t to) {
    return engine::emit(
        Tokens(tokens.begin() + static_cast<long>(from), tokens.begin() + static_cast<long>(to)));
}

}  // namespace

std::optional<std::string> storedRowSelect(std::string_view changeSql) {
    const Tokens tokens = engine::tokenize(changeSql);
    if (tokens.empty()) return std::nullopt;
    size_t tableStart = 1;
    size_t tableEnd = 0;
    if (tokens[0].isWord("UPDATE")) {
        tableEnd = topLevelWord(tokens, "SET", tableStart);
    } else if (tokens[0].isWord("DELETE")) {
        if (tokens.size() > 1 && tokens[1].isWord("FROM")) ++tableStart;
        tableEnd = topLevelWord(tokens, "WHERE", tableStart);
    } else {
        return std::nullopt;
    }
    const size_t where = topLevelWord(tokens, "WHERE", tableEnd);
    if (tableEnd <= tableStart || where + 1 >= tokens.size()) return std::nullopt;
    return std::string(kSelectStoredRow) + emitRange(tokens, tableStart, tableEnd) +
           std::string(kWhere) + emitRange(tokens, where + 1, tokens.size());
}

bool sameStoredValue(const engine::Value& before, const engine::Value& now) {
    if (before.isNumber() && now.isNumber()) return before.asDouble() == now.asDouble();
    return before == now;
}

}  // namespace virno::db
