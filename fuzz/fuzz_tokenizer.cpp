// The SQL tokenizer and what is built on it: the statement text comes from users, from scripts
// and from the windows' statement pieces. Rejected text must be a DatabaseError; accepted text
// must read back the same after being written out again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/error.h"
#include "engine/tokenizer.h"
#include "fuzz/check.h"

using namespace virno::engine;
using virno::fuzz::Require;

namespace {

bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].text != b[i].text) return false;
    }
    return true;
}

void CheckPositions(std::string_view sql, const std::vector<Token>& tokens) {
    PositionCursor cursor(sql);
    for (const Token& token : tokens) {
        Require(token.offset < sql.size(), "a token starts inside the text");
        const Position once = positionOf(sql, token.offset);
        const Position walked = cursor.at(token.offset);
        Require(once.line == walked.line && once.column == walked.column,
                "the cursor and positionOf agree");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    std::vector<Token> tokens;
    try {
        tokens = tokenize(sql);
    } catch (const DatabaseError&) {
        return 0;
    }
    CheckPositions(sql, tokens);
    const std::string written = emit(tokens);
    std::vector<Token> again;
    try {
        again = tokenize(written);
    } catch (const DatabaseError&) {
        Require(false, "emitted tokens tokenize");
    }
    Require(SameTokens(tokens, again), "emitted tokens read back as the same tokens");
    try {
        for (const std::string& statement : splitScript(sql))
            Require(!tokenize(statement).empty(), "a split statement holds a token");
    } catch (const DatabaseError&) {
    }
    return 0;
}
