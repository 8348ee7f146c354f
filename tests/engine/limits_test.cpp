// Statements that must fail cleanly or answer in bounded time and memory: a NUL character, deep
// nesting, texts of many megabytes, statements that would take memory or temp space without end,
// and a statement cancelled while it runs. A rewrite that is not linear in the statement's length
// shows here as a test that outruns its ctest time limit.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "engine/error.h"
#include "engine/errors.h"
#include "engine/translator.h"
#include "tests/support/database_error.h"
#include "tests/support/demo_database.h"

namespace virno::engine {
namespace {

// Both lookups answer false for every name, so translate() runs without any database and knows no
// objects.
const CatalogLookup kCatalog{[](const std::string&) { return false; },
                             [](const std::string&) { return false; }};

// Reserves once, so building a text of many megabytes takes a single allocation.
std::string repeated(std::string_view piece, size_t times) {
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Ten decimal megabytes, about ten times the 1 MiB statement limit.
constexpr size_t kTenMegabytes = 10 * 1000 * 1000;

class Limits : public ::testing::Test {
  protected:
    void SetUp() override { c = testing::openDemo(); }

    // Every payment row ordered by its first column, as a snapshot to compare before and after a
    // statement.
    std::vector<std::string> payments() {
        return testing::rows(*c, "SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY 1");
    }

    // The statement fails with `serverText` and leaves the payment methods as they were.
    void expectRefusedChangingNothing(const std::string& sql, const std::string& serverText) {
        const std::vector<std::string> before = payments();
        try {
            c->execute(sql);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.serverText(), serverText);
        }
        // Compared whether or not an error came, so a statement that changed rows and then failed
        // is also caught.
        EXPECT_EQ(payments(), before);
    }

    std::unique_ptr<Connection> c;
};

// ---------------------------------------------------------------------------------------------
// NUL characters

TEST_F(Limits, ANulCharacterAnywhereFailsAndChangesNothing) {
    using namespace std::string_literals;
    // The "s" literals keep the bytes after each NUL. If a statement were cut at the NUL, "DELETE
    // ... \0 WHERE ..." would become a delete of every row, which the before-and-after comparison
    // would show.
    const struct {
        const char* what;
        std::string sql;
    } cases[] = {
        {"update, NUL before WHERE",
         "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X' \0 WHERE CODIGO_FORMA_PAGAMENTO = "
         "7"s},
        {"delete, NUL before WHERE",
         "DELETE VIRNO_PDV.FORMA_PAGAMENTO \0 WHERE CODIGO_FORMA_PAGAMENTO = 7"s},
        {"update, NUL inside the literal",
         "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X\0Y' WHERE CODIGO_FORMA_PAGAMENTO = "
         "7"s},
        {"delete, NUL inside a comment", "DELETE VIRNO_PDV.FORMA_PAGAMENTO /* \0 */"s},
        {"block, NUL between its steps", "BEGIN DELETE VIRNO_PDV.FORMA_PAGAMENTO; \0 NULL; END;"s},
    };
    // The demo's 11 rows make a truncated delete or update visible.
    ASSERT_EQ(payments().size(), 11u);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        expectRefusedChangingNothing(k.sql, "ORA-00911: invalid character");
    }
}

TEST(LimitsOfScripts, ANulCharacterFailsTheScriptBeforeAnyStatementIsSplitOff) {
    using namespace std::string_literals;
    // ORA-00911 comes from splitting alone, before any statement of the script is separated or
    // run.
    EXPECT_EQ(testing::errorCode([] { splitScript("DELETE A;\nDELETE B \0;\n"s); }), 911);
}

// ---------------------------------------------------------------------------------------------
// Nesting

struct Nested {
    const char* what;
    std::function<std::string(size_t depth)> sql;
};

// Each shape grows its nesting with depth d; for example, "parentheses" with d = 2 gives "SELECT
// ((1)) FROM DUAL".
const Nested kNestedShapes[] = {
    {"parentheses",
     [](size_t d) { return "SELECT " + repeated("(", d) + "1" + repeated(")", d) + " FROM DUAL"; }},
    {"function calls",
     [](size_t d) {
         // With d = 2 this gives NVL(NVL(1,2),2).
         return "SELECT " + repeated("NVL(", d) + "1" + repeated(",2)", d) + " FROM DUAL";
     }},
    {"sub-selects",
     [](size_t d) {
         // With d = 1 this gives "SELECT (SELECT 1 FROM DUAL) FROM DUAL".
         return repeated("SELECT (", d) + "SELECT 1 FROM DUAL" + repeated(") FROM DUAL", d);
     }},
    {"concatenations",
     [](size_t d) {
         return "SELECT " + repeated("('a' || ", d) + "'b'" + repeated(")", d) + " FROM DUAL";
     }},
    {"numbers compared in a list",
     [](size_t d) {
         return "SELECT 1 FROM DUAL WHERE 1 IN " + repeated("(", d) + "1" + repeated(")", d);
     }},
    {"a block step",
     [](size_t d) {
         // The condition 1 = 2 matches no row, so even an accepted depth deletes nothing.
         return "BEGIN DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE 1 = " + repeated("(", d) + "2" +
                repeated(")", d) + "; END;";
     }},
    {"a table's columns",  // the column list is one level of the depth
     [](size_t d) {
         // The depth is part of the table name, so tables made at different depths never clash.
         // This shape needs d of at least 1.
         return "CREATE TABLE VIRNO.T_FUNDO_" + std::to_string(d) + " (X NUMBER CHECK " +
                repeated("(", d - 1) + "X > 0" + repeated(")", d - 1) + ")";
     }},
};

TEST(LimitsOfNesting, TheRewriteRefusesNestingPastItsLimitWithoutCrashing) {
    for (const Nested& shape : kNestedShapes) {
        SCOPED_TRACE(shape.what);
        // Depth 255 is the deepest accepted; errorCode answering 0 means translate() raised
        // nothing.
        EXPECT_EQ(testing::errorCode([&] { translate(shape.sql(255), kCatalog); }), 0);
        // 256 is one level past the limit; 40000 checks that nesting far past it gets the same
        // text.
        for (size_t depth : {256, 40000}) {
            SCOPED_TRACE(depth);
            try {
                translate(shape.sql(depth), kCatalog);
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.serverText(), "ORA-03095: expression level is too deep, maximum 255");
            }
        }
    }
}

// Through the connection, depth 200 already fails for every shape, which the comment below traces
// to either of two parsers.
TEST_F(Limits, NestingFailsWithTheServersErrorWhereverTheLimitLies) {
    // Shallow nesting answers; deeper nesting fails alike whether the rewrite or the embedded
    // engine's parser meets its limit first, and changes nothing.
    const std::vector<std::string> before = payments();
    for (const Nested& shape : kNestedShapes) {
        SCOPED_TRACE(shape.what);
        // Depth 8 runs for every shape, so the failures below come from depth and not from the
        // shape itself.
        EXPECT_EQ(testing::errorCode([&] { c->execute(shape.sql(8)); }), 0);
        for (size_t depth : {200, 40000}) {
            SCOPED_TRACE(depth);
            try {
                c->execute(shape.sql(depth));
                ADD_FAILURE() << "no error";
            } catch (const DatabaseError& e) {
                // Inside a block the step's error comes as the block's compile error.
                EXPECT_NE(e.serverText().find("ORA-03095: expression level is too deep"),
                          std::string::npos)
                    << e.what();
            }
        }
    }
    // One comparison after all shapes covers the block shape's DELETE and every table creation.
    EXPECT_EQ(payments(), before);
}

// ---------------------------------------------------------------------------------------------
// Large statements: each answers or fails within its ctest time limit.

constexpr size_t kLimit = 1024 * 1024;  // the longest statement the engine takes

// "SELECT <head><piece><piece>... FROM DUAL" as long as the engine takes.
std::string longestSelect(std::string_view head, std::string_view piece,
                          std::string_view tail = " FROM DUAL") {
    // For head "1", piece "+1" and the default tail, room is 1048576 - 7 - 1 - 10 = 1048558. That
    // gives 524279 pieces and a statement of exactly 1048576 characters.
    const size_t room = kLimit - std::string_view("SELECT ").size() - head.size() - tail.size();
    return "SELECT " + std::string(head) + repeated(piece, room / piece.size()) + std::string(tail);
}

// Each statement is about ten megabytes, and the message must report its exact length against the
// 1048576 limit.
TEST_F(Limits, AStatementPastTheLengthLimitFailsBeforeItIsRewritten) {
    for (std::string_view piece : {"+1", "/1", "||'a'", " AND 1 = 1"}) {
        SCOPED_TRACE(piece);
        const std::string sql =
            "SELECT 1 FROM DUAL WHERE 1 = 1" + repeated(piece, kTenMegabytes / piece.size());
        try {
            c->execute(sql);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.serverText(), "ORA-64621: SQL statement length (" +
                                          std::to_string(sql.size()) +
                                          ") exceeds maximum allowed length (1048576)");
        }
    }
}

// The list runs from 1 to 100000. The count of 10 shows all 11 demo codes fall inside it and NOT
// IN drops code 5.
TEST_F(Limits, ANumericInListOfManyItemsAnswers) {
    std::string list = "1";
    for (int i = 2; i <= 100000; ++i)
        list += "," + std::to_string(i);
    EXPECT_EQ(testing::rows(*c,
                            "SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE "
                            "CODIGO_FORMA_PAGAMENTO IN (" +
                                list + ") AND CODIGO_FORMA_PAGAMENTO NOT IN (-1, 5)"),
              std::vector<std::string>{"10"});
}

// At exactly the length limit, the length check passes, so these chains must fail as too deep
// (3095) rather than crash or time out.
TEST_F(Limits, ArithmeticChainsAsLongAsTakenFailAsTooDeep) {
    for (std::string_view piece : {"+1", "/1"}) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(testing::errorCode([&] { c->execute(longestSelect("1", piece)); }), 3095);
    }
}

TEST_F(Limits, ConditionsAsLongAsTakenFailAsTooDeep) {
    // A long AND chain is held to the same depth limit as arithmetic.
    EXPECT_EQ(testing::errorCode([&] {
                  c->execute(longestSelect("COUNT(*)", " AND 1 = 1", " FROM DUAL WHERE 1 = 1"));
              }),
              3095);
}

TEST_F(Limits, AConcatenationAsLongAsTakenAnswers) {
    // The statement reads LENGTH('b'||'a'||...) FROM DUAL, filled to the length limit.
    const std::string sql = longestSelect("LENGTH('b'", "||'a'", ") FROM DUAL");
    // Each "||'a'" piece is 5 characters, so the length is the number of pieces plus one for 'b'.
    const size_t pieces =
        (sql.size() - std::string_view("SELECT LENGTH('b') FROM DUAL").size()) / 5;
    EXPECT_EQ(testing::rows(*c, sql), std::vector<std::string>{std::to_string(pieces + 1)});
}

TEST(LimitsOfScripts, ALongLineOfSlashesSplitsInOnePass) {
    constexpr size_t kLineBytes = 2 * 1000 * 1000;
    // The "/1" pieces share a line with other text, so they do not split the script. Only a line
    // holding nothing but a slash, with optional spaces around it, ends a statement.
    const std::string script =
        "SELECT 1" + repeated("/1", kLineBytes / 2) + " FROM DUAL\n/\nSELECT 2 FROM DUAL\n  /  \n";
    const std::vector<std::string> statements = splitScript(script);
    ASSERT_EQ(statements.size(), 2u);
    // 8 for "SELECT 1", 2,000,000 for the pieces and 10 for " FROM DUAL" make 2,000,018. The
    // newline before the slash line stays too, giving 2,000,019.
    EXPECT_EQ(statements[0].size(), kLineBytes + 19);
    // The second statement keeps the newline after the first slash and the two spaces before its
    // own slash.
    EXPECT_EQ(statements[1], "\nSELECT 2 FROM DUAL\n  ");
}

// ---------------------------------------------------------------------------------------------
// Resources: limits small enough that each runaway statement meets them within megabytes.

class ResourceLimitsTest : public Limits {
  protected:
    // 32 MiB for the process, 1 MiB per value and 1 MiB of temporary space; the expected messages
    // below quote 33554432 and 1048576.
    static constexpr ResourceLimits kSmall{
        .memoryBytes = 32 << 20, .valueBytes = 1 << 20, .tempBytes = 1 << 20};

    void SetUp() override {
        Limits::SetUp();
        // Set after the demo is open, so opening it is not held to the small limits.
        c->setLimits(kSmall);
    }
    // The memory limit is the whole process's: the next test must not inherit it.
    void TearDown() override { c->setLimits(kDefaultLimits); }
};

// The recursive query has no stopping condition, so it ends only through a limit or a cancel.
const std::string kEndlessCount =
    "WITH T(N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM T) SELECT COUNT(*) FROM T";

TEST_F(ResourceLimitsTest, RunawayStatementsFailWithTheServersErrorAndChangeNothing) {
    // The expected texts are built from the same message constants, with the limits in bytes.
    const std::string valueTooLong = oraText(kValueOverLengthLimit.with({"1048576"}));
    const std::string outOfMemory = oraText(kOutOfProcessMemory.with({"33554432"}));
    // 4000 'a's, each replaced by 4000 'b's, make a 16,000,000-character text, far past the 1 MiB
    // value limit.
    const std::string sixteenMegabytes = "REPLACE(RPAD('a', 4000, 'a'), 'a', RPAD('b', 4000, 'b'))";
    const struct {
        const char* what;
        std::string sql;
        std::string error;
    } cases[] = {
        {"a text doubled row by row",
         "WITH T(S, N) AS (SELECT 'x', 1 FROM DUAL UNION ALL SELECT S || S, N + 1 FROM T WHERE N "
         "< 40) SELECT MAX(LENGTH(S)) FROM T",
         valueTooLong},
        {"a huge blob", "SELECT LENGTH(ZEROBLOB(1000000000)) FROM DUAL", valueTooLong},
        {"a text replaced into a huge one", "SELECT LENGTH(" + sixteenMegabytes + ") FROM DUAL",
         valueTooLong},
        {"an endless sort",
         "WITH T(N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM T) "
         "SELECT N FROM T ORDER BY N DESC",
         outOfMemory},
        {"a block whose second step builds a huge text",
         "BEGIN DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 7; UPDATE "
         "VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = SUBSTR(" +
             sixteenMegabytes + ", 1, 10); END;",
         valueTooLong + "\nORA-06512: at line 1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // In the block case, the delete of code 7 ran before the failing step, so an unchanged
        // table shows the whole block was undone.
        expectRefusedChangingNothing(k.sql, k.error);
    }
}

// Exactly valueBytes fits (errorCode 0), and one byte more raises the value-length error.
TEST_F(ResourceLimitsTest, AValueAsLongAsTheLimitFitsAndOneByteMoreFails) {
    const struct {
        std::int64_t bytes;
        int code;
    } cases[] = {{kSmall.valueBytes, 0}, {kSmall.valueBytes + 1, kValueOverLengthLimit.code}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.bytes);
        EXPECT_EQ(testing::errorCode(*c, "SELECT LENGTH(ZEROBLOB(:N)) FROM DUAL",
                                     {{"N", Value(k.bytes)}}),
                  k.code);
    }
}

TEST_F(ResourceLimitsTest, TheDemoLogosFitTheDefaultLimits) {
    // Resets to the default limits within the test; TearDown would reset them again.
    c->setLimits(kDefaultLimits);
    // The demo's two logos, of 6966 and 286 bytes, read in full.
    EXPECT_EQ(testing::rows(*c,
                            "SELECT CODIGO_EMPRESA, LENGTH(LOGOTIPO) FROM VIRNO_FIS.EMPRESA "
                            "WHERE LOGOTIPO IS NOT NULL ORDER BY 1"),
              (std::vector<std::string>{"1|6966", "2|286"}));
}

TEST_F(ResourceLimitsTest, ATemporaryTableStopsAtTheTempLimit) {
    // The temp table is made through the native handle, outside the engine's translation.
    ASSERT_EQ(sqlite3_exec(c->native(), "CREATE TEMP TABLE SCRATCH (X)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    try {
        // 10000 rows of 1000 characters, about 10 MB, must stop at the 1 MiB temp limit.
        c->execute(
            "INSERT INTO SCRATCH WITH T(N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM T "
            "WHERE N < 10000) SELECT RPAD('x', 1000, 'x') FROM T");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.serverText(), oraText(kUnableToExtendTempSegment.with({"1048576"})));
    }
}

TEST_F(ResourceLimitsTest, ALikePatternPastTheEnginesLimitFailsAsATooLongLiteral) {
    // The pattern is 60000 '%' characters, bound rather than written into the statement, so no
    // statement length limit is met first.
    EXPECT_EQ(testing::errorCode(*c, "SELECT 1 FROM DUAL WHERE 'a' LIKE :P",
                                 {{"P", Value(std::string(60000, '%'))}}),
              kStringLiteralTooLong.code);
}

TEST_F(ResourceLimitsTest, ALimitThatIsNotPositiveIsRefused) {
    // The fields run memoryBytes, valueBytes, tempBytes: a zero memory limit, a zero value limit
    // and a negative temp limit are each refused.
    for (ResourceLimits wrong :
         {ResourceLimits{0, 1, 1}, ResourceLimits{1, 0, 1}, ResourceLimits{1, 1, -1}}) {
        EXPECT_THROW(c->setLimits(wrong), std::invalid_argument);
    }
    // A refused setLimits leaves the limits already set, here kSmall's value limit.
    EXPECT_EQ(c->limits().valueBytes, kSmall.valueBytes);
}

// ---------------------------------------------------------------------------------------------
// Cancelling

TEST_F(Limits, ACancelFromAnotherThreadStopsTheRunningBlockAndUndoesIt) {
    // Taken before the block, whose first step deletes code 7.
    const std::vector<std::string> before = payments();
    std::atomic<bool> done{false};
    // Cancelling until the statement ends: one cancel could come before it starts.
    std::thread canceller([&] {
        // done is atomic because this thread reads it while the test thread sets it.
        while (!done) {
            // Called from a thread other than the one running the statement.
            c->cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string message;
    // The inner catch keeps the full message for the failure output, then rethrows so errorCode
    // still sees the code.
    const int code = testing::errorCode([&] {
        try {
            // The block deletes code 7, then its second step counts without end, so only the
            // cancel can stop it.
            c->execute(
                "BEGIN DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 7; UPDATE "
                "VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = (" +
                kEndlessCount + "); END;");
        } catch (const DatabaseError& e) {
            message = e.what();
            throw;
        }
    });
    // The canceller is stopped and joined before the checks, since it still uses c and a joinable
    // thread must not be destroyed.
    done = true;
    canceller.join();
    EXPECT_EQ(code, kUserRequestedCancel.code) << message;
    // The delete already done by the block's first step was undone with the rest.
    EXPECT_EQ(payments(), before);
}

TEST_F(Limits, ACancelWhileNothingRunsLeavesTheNextStatementAlone) {
    // A cancel made while nothing runs must not stop the next statement.
    c->cancel();
    EXPECT_EQ(testing::rows(*c, "SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO"),
              std::vector<std::string>{"11"});
}

}  // namespace
}  // namespace virno::engine
