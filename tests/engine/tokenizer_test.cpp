#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/tokenizer.h"

namespace virno::engine {
namespace {

std::string kinds(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        const char* names[] = {"W", "Q", "S", "N", "P", "Y", "O"};
        out += std::string(names[static_cast<int>(t.kind)]) + ":" + t.text + " ";
    }
    return out;
}

TEST(Tokenizer, LiteralsCommentsParametersAndTheOuterJoinMarker) {
    const struct {
        const char* sql;
        const char* tokens;
    } cases[] = {
        {"select 'it''s -- not a comment' from dual",
         "W:select S:it's -- not a comment W:from W:dual "},
        {"a -- comment ; 'x\n+ /* more\n */ b", "W:a Y:+ W:b "},
        {"x.y(+) = z( + ) and w(+ /* c */)", "W:x Y:. W:y O:(+) Y:= W:z O:(+) W:and W:w O:(+) "},
        {":NAME||:1 <> .5e3", "P:NAME Y:|| P:1 Y:<> N:.5e3 "},
        {"\"Descrição\" \"a\"\"b\"", "Q:Descrição Q:a\"b "},
        {"a^=b != c", "W:a Y:<> W:b Y:!= W:c "},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(kinds(tokenize(k.sql)), k.tokens);
    }
    EXPECT_THROW(tokenize("select 'open"), DatabaseError);
    EXPECT_THROW(tokenize("select \"open"), DatabaseError);
}

TEST(Tokenizer, EmitKeepsTokensApartOnlyWhereNeeded) {
    EXPECT_EQ(emit(tokenize("SELECT  NVL ( MAX ( x ) , 0 ) + 1  q FROM  t")),
              "SELECT NVL(MAX(x),0)+1 q FROM t");
    // Two operators stay apart: "- -1" must not become a comment.
    EXPECT_EQ(emit(tokenize("SELECT 1 - -1 FROM t")), "SELECT 1- -1 FROM t");
    EXPECT_EQ(emit(tokenize("SELECT 'a''b', \"x\"\"y\" FROM t")),
              "SELECT 'a''b',\"x\"\"y\" FROM t");
}

// Tokens that would run together when written side by side get a blank between them.
TEST(Tokenizer, EmittedTokensReadBackAsTheSameTokens) {
    const struct {
        const char* sql;
        const char* emitted;
    } cases[] = {
        {": f", ": f"},         // not the parameter :f
        {"x . 5", "x. 5"},      // not the number .5
        {"1 . a", "1 .a"},      // not the number 1.
        {"a $", "a $"},         // not the name a$
        {"t.c, :p", "t.c,:p"},  // nothing to keep apart
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const std::vector<Token> tokens = tokenize(k.sql);
        const std::string written = emit(tokens);
        EXPECT_EQ(written, k.emitted);
        EXPECT_EQ(kinds(tokenize(written)), kinds(tokens));
    }
}

TEST(Tokenizer, ScriptsSplitAtSemicolonsSlashLinesAndWholeBlocks) {
    const auto statements = splitScript(
        "CREATE TABLE A (X NUMBER); -- one; not two\n"
        "/* a comment with a ; inside */\n"
        "INSERT INTO A VALUES (';')\n"
        "/\n"
        "BEGIN\n  DELETE A;\n  DELETE A;\nEND;\n"
        "SELECT 1 FROM DUAL");
    ASSERT_EQ(statements.size(), 4u);
    EXPECT_EQ(statements[0], "CREATE TABLE A (X NUMBER)");
    EXPECT_NE(statements[1].find("INSERT INTO A VALUES (';')"), std::string::npos);
    EXPECT_NE(statements[2].find("BEGIN\n  DELETE A;\n  DELETE A;\nEND;"), std::string::npos);
    EXPECT_NE(statements[3].find("SELECT 1 FROM DUAL"), std::string::npos);
}

}  // namespace
}  // namespace virno::engine
