// Every failure reaches the caller in the server's form, with the engine's own text kept after it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "engine/error.h"
#include "engine/errors.h"
#include "suitedb/suitedb.h"
#include "tests/support/database_error.h"
#include "tests/support/demo_database.h"
#include "tests/support/demo_session.h"
#include "tests/support/unique_folder.h"

namespace virno::engine {
namespace {

// One expected failure: a label for the trace, the statement and its binds, and the exact code and
// server text it must raise.
struct Failure {
    const char* what;
    const char* sql;
    Parameters parameters;
    int code;
    const char* serverText;
};

class Errors : public ::testing::Test {
  protected:
    // Every test of this fixture starts on a fresh demo connection with one always-refusing
    // procedure and the scratch table T_ERRO.
    void SetUp() override {
        c = testing::openDemo();
        // The body never returns a value; it only raises 20001. The "routine refuses" case expects
        // that text followed by the block's ORA-06512 line.
        c->registerRoutine("VIRNO.PKG_TESTE.RECUSA", RoutineKind::Procedure,
                           [](Connection&, const std::vector<Value>&) -> Value {
                               raise(20001, "Operação recusada pela regra do teste");
                           });
        // NOME takes three characters, so 'abcd' overflows it. T_ERRO declares no primary key,
        // which the foreign key cases later rely on for ORA-02268.
        c->execute("CREATE TABLE VIRNO.T_ERRO (ID NUMBER, NOME VARCHAR2(3), QUANDO DATE)");
    }

    // The case passes only if a DatabaseError comes out, with the expected code and the exact
    // server text. Any other exception type is not caught here and fails the test.
    void expectFailure(const Failure& f) {
        SCOPED_TRACE(f.what);
        try {
            c->execute(f.sql, f.parameters);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), f.code);
            EXPECT_EQ(e.serverText(), f.serverText);
            // rfind from position 0 can only match at the start, so this is a prefix check. For
            // example, "ORA-00942: table or view does not exist\nno such table: ..." passes for
            // the missing table case.
            EXPECT_EQ(std::string(e.what()).rfind(f.serverText, 0), 0u) << e.what();
        }
    }

    std::unique_ptr<Connection> c;
};

// ATIVO, ID_ESPECIE_COBRANCA and the SEFAZ code are fixed, so each case below varies only the five
// named binds that payment() fills.
const char* kInsertPayment =
    "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
    "TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, "
    "CODIGO_FORMA_PGTO_SEFAZ) values (:ID, :CODIGO, :DESCRICAO, :TIPO, 1, 1, :HISTORICO, '99')";

// Builds the five binds in the names the insert uses. The history column gets a
// default-constructed Value unless one is given, as only the "unknown bank history" case does.
Parameters payment(double id, double code, Value description, double kind, Value history = {}) {
    return {{"ID", Value(id)},
            {"CODIGO", Value(code)},
            {"DESCRICAO", description},
            {"TIPO", Value(kind)},
            {"HISTORICO", history}};
}

// The payment cases vary one field at a time from (900, 50, "Nova", 4) against the demo rows. Id
// 101 and code 1 already exist, and type 7 is already taken, so each expected text names the
// single constraint that variation breaks.
TEST_F(Errors, ConstraintsAndKindsFailAsOnTheServer) {
    // All cases share one connection, so each relies on the earlier ones having failed without
    // leaving a row behind. An empty description is expected to be refused as NULL (ORA-01400), as
    // the server treats it.
    const Failure failures[] = {
        {"missing table",
         "SELECT * FROM VIRNO_PDV.NAO_EXISTE",
         {},
         942,
         "ORA-00942: table or view does not exist"},
        {"missing column",
         "SELECT NAO_HA FROM DUAL",
         {},
         904,
         "ORA-00904: \"NAO_HA\": invalid identifier"},
        {"duplicate code", kInsertPayment, payment(900, 1, Value("Nova"), 4), 1,
         "ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated"},
        {"duplicate key", kInsertPayment, payment(101, 50, Value("Nova"), 4), 1,
         "ORA-00001: unique constraint (VIRNO_PDV.PK_FORMA_PAGAMENTO) violated"},
        {"second voucher", kInsertPayment, payment(900, 50, Value("Outro vale"), 7), 1,
         "ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_TIPO_UNICO) violated"},
        {"unknown bank history", kInsertPayment, payment(900, 50, Value("Nova"), 4, Value(9999.0)),
         2291,
         "ORA-02291: integrity constraint (VIRNO_PDV.FK_FORMA_PAGAMENTO_HISTORICO) violated - "
         "parent key not found"},
        {"history in use",
         "DELETE VIRNO_FIN.HISTORICO_BANCARIO WHERE CODIGO_HISTORICO_BANCARIO = 101",
         {},
         2292,
         "ORA-02292: integrity constraint (VIRNO_PDV.FK_FORMA_PAGAMENTO_HISTORICO) violated - "
         "child record found"},
        {"empty description", kInsertPayment, payment(900, 50, Value(""), 4), 1400,
         "ORA-01400: cannot insert NULL into (\"VIRNO_PDV\".\"FORMA_PAGAMENTO\".\"DESCRICAO\")"},
        {"description emptied",
         "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = NULL",
         {},
         1407,
         "ORA-01407: cannot update (\"VIRNO_PDV\".\"FORMA_PAGAMENTO\".\"DESCRICAO\") to NULL"},
        {"text in a number",
         "INSERT INTO VIRNO.T_ERRO (ID) VALUES ('dez')",
         {},
         1722,
         "ORA-01722: invalid number"},
        {"text too wide",
         "INSERT INTO VIRNO.T_ERRO (NOME) VALUES ('abcd')",
         {},
         12899,
         "ORA-12899: value too large for column \"VIRNO\".\"T_ERRO\".\"NOME\""},
        {"not a date",
         "INSERT INTO VIRNO.T_ERRO (QUANDO) VALUES ('01/01/2024')",
         {},
         1861,
         "ORA-01861: literal does not match format string"},
        {"bad date text",
         "SELECT TO_DATE('xx/01/2024', 'DD/MM/YYYY') FROM DUAL",
         {},
         1858,
         "ORA-01858: a non-numeric character was found where a numeric was expected"},
        {"routine refuses",
         "BEGIN VIRNO.PKG_TESTE.RECUSA; END;",
         {},
         20001,
         "ORA-20001: Operação recusada pela regra do teste\nORA-06512: at line 1"},
        {"unknown procedure",
         "BEGIN VIRNO.PKG_TESTE.NAO_HA; END;",
         {},
         6550,
         "ORA-06550: line 1, column 7:\nPLS-00201: identifier '\"VIRNO.PKG_TESTE\".NAO_HA' must be "
         "declared"},
        {"block over a missing table",
         "BEGIN\n  DELETE VIRNO.T_ERRO;\n  DELETE VIRNO.NAO_HA;\nEND;",
         {},
         6550,
         "ORA-06550: line 3, column 3:\nPL/SQL: ORA-00942: table or view does not exist"},
        {"syntax",
         "SELECT 1 FROM DUAL D1 D2",
         {},
         933,
         "ORA-00933: SQL command not properly ended"},
        {"unterminated literal",
         "SELECT 'abc FROM DUAL",
         {},
         1756,
         "ORA-01756: quoted string not properly terminated"},
        {"missing sequence",
         "SELECT VIRNO_PDV.SQ_NAO_HA.NEXTVAL FROM DUAL",
         {},
         2289,
         "ORA-02289: sequence does not exist"},
    };
    // Each case carries its own label through SCOPED_TRACE, so a mismatch names the case that
    // produced it.
    for (const Failure& f : failures)
        expectFailure(f);
}

// what() is the server text, a newline, then the embedded engine's own message, which here names
// the missing table as the engine saw it.
TEST_F(Errors, TheEnginesOwnTextFollowsTheServersText) {
    try {
        c->execute("SELECT * FROM VIRNO_PDV.NAO_EXISTE");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The engine's wording appears in technical(), not in serverText(), so callers that match
        // server codes never see it.
        EXPECT_NE(e.technical().find("no such table: VIRNO_PDV.NAO_EXISTE"), std::string::npos);
        EXPECT_EQ(std::string(e.what()), e.serverText() + "\n" + e.technical());
    }
}

// The demo holds exactly one type-7 payment and type 7 is unique, so setting every row to 7 must
// fail at the second row.
TEST_F(Errors, AFailedStatementChangesNothing) {
    EXPECT_THROW(c->execute("UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET TIPO_PAGAMENTO = 7"),
                 DatabaseError);
    // A count above one would mean the rows updated before the failure were kept; one shows the
    // whole statement was undone.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE TIPO_PAGAMENTO = 7")
                  .asInteger(),
              1);
}

// The file is removed first, so a leftover from an earlier run cannot make the open succeed.
TEST_F(Errors, AMissingDatabaseFileIsAnErrorNotANewDatabase) {
    const std::string path = virno::testing::processTempFile("nao_existe.db");
    std::remove(path.c_str());
    try {
        // Existing mode must refuse a missing path with 12154 rather than create an empty database
        // there.
        suitedb::open(path, suitedb::OpenMode::Existing);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154);
    }
    // good() is false only when the file cannot be opened, which shows the refused open created
    // nothing at the path.
    EXPECT_FALSE(std::ifstream(path).good());
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file that holds no suite database is refused in every mode and left as it was, byte for
// byte, with no log files beside it: nothing is written before the look.
TEST(DatabaseFile, AFileThatIsNoSuiteDatabaseIsRefusedAndLeftAsItWas) {
    // A genuine SQLite database made with plain sqlite3 calls, holding only a table the suite does
    // not know.
    const std::string otherProgram = virno::testing::processTempFile("outro_programa.db");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(otherProgram.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE NOTAS (N INTEGER); INSERT INTO NOTAS VALUES (1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the checks, so no handle of this test keeps the file open or writes to it.
        sqlite3_close(db);
    }
    const std::string empty = virno::testing::processTempFile("vazio.db");
    // A zero-byte file: valid as an empty SQLite database, but holding no demo.
    std::ofstream(empty).close();
    const std::string text = virno::testing::processTempFile("texto.db");
    // Plain text a few kilobytes long, not an SQLite file at all.
    std::ofstream(text) << "isto não é um banco de dados\n" << std::string(5000, 'x');
    using Modes = std::vector<suitedb::OpenMode>;
    // The empty file is tried only in Existing mode, since CreateDemo is allowed to build the demo
    // in it.
    const Modes both = {suitedb::OpenMode::Existing, suitedb::OpenMode::CreateDemo};
    // An empty file is an empty database: the demo may be made in it, but not found there.
    const std::pair<std::string, Modes> files[] = {
        {otherProgram, both}, {text, both}, {empty, {suitedb::OpenMode::Existing}}};
    for (const auto& [file, modes] : files) {
        for (const auto mode : modes) {
            // The trace names both the file and the mode, so a failure shows which of the five
            // combinations it came from.
            SCOPED_TRACE(file + (mode == suitedb::OpenMode::Existing ? " existing" : " demo"));
            // Taken before each open, so a change made by the previous mode does not hide a change
            // made by this one.
            const std::string before = bytesOf(file);
            try {
                suitedb::open(file, mode);
                ADD_FAILURE() << "opened";
            } catch (const DatabaseError& e) {
                EXPECT_EQ(e.code(), 12154);
                // The message must name the path, so the user can tell which file was refused.
                EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
            }
            // The whole content is compared, so a single byte written by the refused open fails
            // the check.
            EXPECT_TRUE(bytesOf(file) == before) << "the file changed";
            // The -wal and -shm files are SQLite's write-ahead log companions; their absence shows
            // no journal was opened beside the file.
            EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
            EXPECT_FALSE(std::filesystem::exists(file + "-shm"));
        }
    }
}

// Runs as a user to whom the permission bits apply: root passes over them.
void becomeUnprivileged() {
    // Only root changes user; any other user already has the permission bits applied.
    if (geteuid() != 0) return;
    // The group is changed before the user, because once setuid drops root the process can no
    // longer change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) {
        std::perror("setuid");
        // _Exit ends the child at once with code 2, skipping destructors and exit handlers, so the
        // parent sees a failing exit.
        std::_Exit(2);
    }
}

// In a child process, as a user without write permission: the file opens for reading, its
// rows read, a change fails naming the file and the cause, and no log file is left beside it.
void browseReadOnly(const std::string& file) {
    becomeUnprivileged();
    // Failures are counted and printed rather than asserted, because the parent of a death test
    // judges only the child's exit code and stderr.
    int failures = 0;
    const auto check = [&](bool ok, const std::string& what) {
        if (!ok) {
            std::fprintf(stderr, "%s\n", what.c_str());
            ++failures;
        }
    };
    try {
        auto c = suitedb::open(file, suitedb::OpenMode::Existing);
        // The demo holds 11 payment methods, so reading them all shows the file opened for
        // reading.
        check(c->scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger() == 11,
              "rows not read");
        try {
            c->execute("UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'X'");
            check(false, "a change passed");
        } catch (const DatabaseError& e) {
            // The refused change must carry the file-write code, and its server text must name
            // both the path and the cause "read-only".
            check(e.code() == kFileWriteError.code &&
                      e.serverText().find(file) != std::string::npos &&
                      e.serverText().find("read-only") != std::string::npos,
                  std::string("change refused as: ") + e.what());
        }
    } catch (const std::exception& e) {
        // A failed open or any other exception is reported as a failure rather than escaping the
        // child.
        check(false, std::string("not opened: ") + e.what());
    }
    // Checked after the connection has left scope at the end of the try, so closing it must not
    // leave a log file either.
    for (const char* log : {"-wal", "-shm"})
        check(!std::filesystem::exists(file + log), std::string("left ") + log);
    if (failures == 0) std::fprintf(stderr, "read-only: ok\n");
    // Exit 0 together with the "read-only: ok" line is what EXPECT_EXIT in the parent matches.
    std::_Exit(failures == 0 ? 0 : 1);
}

// A file or a folder that this user may not write: the catalogue can still be browsed.
TEST(DatabaseFile, AReadOnlyFileOrFolderIsBrowsedAndAChangeSaysWhy) {
    namespace fs = std::filesystem;
    // Not in the process's own folder, which only its owner may enter.
    const fs::path folder = virno::testing::makeUniqueFolder(::testing::TempDir(), "virno_ro_");
    // The database is made by the test's own user before any permission is narrowed.
    const std::string file = (folder / "demo.db").string();
    // The returned connection is a temporary, so it is closed at the end of this statement, before
    // the permissions change.
    suitedb::open(file, suitedb::OpenMode::CreateDemo);
    // Group and others may read and enter the folder, since the child may run as a different user
    // and must still reach the file.
    const auto everyoneReads = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    // In the first case the file has no write bit. In the second the folder loses its owner's
    // write bit, so no file can be created beside the database.
    const struct {
        const char* what;
        fs::perms folder;
        fs::perms file;
    } cases[] = {
        {"read-only file", everyoneReads, fs::perms::owner_read | fs::perms::others_read},
        {"read-only folder", everyoneReads & ~fs::perms::owner_write,
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The file's bits are set before the folder's, while the folder still has its owner's full
        // rights.
        fs::permissions(file, c.file);
        fs::permissions(folder, c.folder);
        // EXPECT_EXIT runs browseReadOnly in a child process, so its change of user never reaches
        // the test process.
        EXPECT_EXIT(browseReadOnly(file), ::testing::ExitedWithCode(0), "read-only: ok");
        // Owner rights are restored so the next case can change the bits again and remove_all can
        // delete the folder's entries.
        fs::permissions(folder, fs::perms::owner_all);
    }
    fs::remove_all(folder);
}

// The disk full under the database file (here the file's own page limit, which fails the same
// way): the change fails naming the file and the cause, and nothing is lost.
TEST(DatabaseFile, AFullDiskNamesTheFileAndLosesNothing) {
    // A fresh demo file, so the page cap set below applies only to this test.
    const std::string file = virno::testing::processTempFile("cheio.db");
    auto c = suitedb::open(file, suitedb::OpenMode::CreateDemo);
    // page_count is the file's current size in pages; capping max_page_count at it makes any
    // growth fail as a full disk would.
    const std::int64_t pages = c->scalar("PRAGMA page_count").asInteger();
    // The cap is set through the native handle, outside the engine's own statement path.
    ASSERT_EQ(
        sqlite3_exec(c->native(), ("PRAGMA max_page_count = " + std::to_string(pages)).c_str(),
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    try {
        // If the CREATE already needs a new page it fails here, which the catch accepts just the
        // same.
        c->execute("CREATE TABLE VIRNO.GRANDE (T VARCHAR2(100))");
        // The three-way cross join of the 11 rows gives 1331 rows of 100 characters, about 133 KB
        // that need new pages.
        c->execute(
            "INSERT INTO VIRNO.GRANDE SELECT RPAD('x', 100, 'x') FROM VIRNO_PDV.FORMA_PAGAMENTO "
            "A, VIRNO_PDV.FORMA_PAGAMENTO B, VIRNO_PDV.FORMA_PAGAMENTO C");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), kFileWriteError.code) << e.what();
        // The server text must contain the path directly followed by ": the disk is full".
        EXPECT_NE(e.serverText().find(file + ": the disk is full"), std::string::npos) << e.what();
    }
    // All 11 payments still read after the failure, so nothing already stored was lost.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger(), 11);
}

}  // namespace
}  // namespace virno::engine

namespace virno::engine {
namespace {

// The text match is lowercase while the statements are uppercase, so the match ignores case. The
// number picks which matching statement fails: here the second insert.
TEST_F(Errors, InjectedFaultsStrikeTheChosenStatementOnly) {
    c->injectFault({"insert into virno.t_erro", 2});
    // A fault may carry its own code and text. This one fails the first COMMIT, and only the throw
    // is checked.
    c->injectFault({"COMMIT", 1, 3114, "not connected to ORACLE"});
    c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (1)");
    try {
        c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (2)");
        FAIL() << "no fault";
    } catch (const DatabaseError& e) {
        // A fault given without a code raises ORA-03113, as this check shows.
        EXPECT_EQ(e.serverText(), "ORA-03113: end-of-file on communication channel");
    }
    // Insert 3 succeeds, so the fault fired once and did not stay armed after its chosen
    // statement.
    c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (3)");
    // The delete runs inside an explicit transaction, so the failed commit leaves it pending until
    // the rollback below.
    c->begin();
    c->execute("DELETE VIRNO.T_ERRO");
    EXPECT_THROW(c->commit(), DatabaseError);
    c->rollback();
    // The rollback undid the delete, so only rows 1 and 3 remain; row 2 was never written.
    EXPECT_EQ(testing::rows(*c, "SELECT ID FROM VIRNO.T_ERRO ORDER BY ID"),
              (std::vector<std::string>{"1", "3"}));
}

}  // namespace
}  // namespace virno::engine

namespace virno::engine {
namespace {

// A number beyond what the server holds is its overflow error, never "inf".
TEST_F(Errors, NumbersBeyondTheRangeOverflowAsOnTheServer) {
    // Bound directly, this checks that infinity is refused even when no SQL arithmetic produces
    // it.
    const double infinity = std::numeric_limits<double>::infinity();
    const char* overflow = "ORA-01426: numeric overflow";
    // 1e308*10 exceeds the largest double and becomes infinity. Each case reaches that value by
    // another route, and each must raise ORA-01426.
    const Failure failures[] = {
        {"TRUNC of a product", "SELECT TRUNC(1e308*10) FROM DUAL", {}, 1426, overflow},
        {"plain product", "SELECT 1e308*10 FROM DUAL", {}, 1426, overflow},
        {"negative product", "SELECT -1e308*10 AS X FROM DUAL", {}, 1426, overflow},
        {"sum of rows",
         "SELECT SUM(V) FROM (SELECT 1e308 V FROM DUAL UNION ALL SELECT 1e308 FROM DUAL)",
         {},
         1426,
         overflow},
        {"through NVL", "SELECT NVL(1e308*10, 0) FROM DUAL", {}, 1426, overflow},
        {"written as text", "SELECT TO_CHAR(1e308*10) FROM DUAL", {}, 1426, overflow},
        {"inside a condition", "SELECT 1 FROM DUAL WHERE TRUNC(1e308*10) > 0", {}, 1426, overflow},
        {"stored", "INSERT INTO VIRNO.T_ERRO (ID) VALUES (1e308*10)", {}, 1426, overflow},
        {"bound",
         "INSERT INTO VIRNO.T_ERRO (ID) VALUES (:N)",
         {{"N", Value(infinity)}},
         1426,
         overflow},
        {"bound into a function",
         "SELECT TRUNC(:N) FROM DUAL",
         {{"N", Value(-infinity)}},
         1426,
         overflow},
        {"infinity spelt as text",
         "SELECT TO_NUMBER('inf') FROM DUAL",
         {},
         1722,
         "ORA-01722: invalid number"},
        {"not a number spelt as text",
         "SELECT TRUNC('nan') FROM DUAL",
         {},
         1722,
         "ORA-01722: invalid number"},
    };
    // The cases share the connection, so an insert that wrongly succeeded would also break the
    // count below.
    for (const Failure& f : failures)
        expectFailure(f);
    // Neither the "stored" nor the "bound" insert left a row.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM VIRNO.T_ERRO").asInteger(), 0);
    // The largest numbers that fit still come back as they are, and no step inside TRUNC
    // overflows for places far beyond a number's precision.
    EXPECT_EQ(c->scalar("SELECT TRUNC(1e307*10) FROM DUAL").asDouble(), 1e308);
    // TRUNC(7.5, 400) keeps 7.5, since 400 places is far beyond a double's precision, and
    // TRUNC(123, -400) gives 0. rows() joins a row's columns with "|".
    EXPECT_EQ(testing::rows(*c, "SELECT TRUNC(7.5, 400), TRUNC(123, -400) FROM DUAL"),
              (std::vector<std::string>{"7.5|0"}));
}

// A foreign key holds whichever way it was declared: inside CREATE TABLE (named or not, on the
// column or on the table) as well as by ALTER TABLE.
class DeclaredForeignKeys : public Errors {
  protected:
    // T_PAI has a primary key and ids 1 and 2. Each of the five children references it in a
    // different way. T_SEM_NOME names neither the key nor the parent column, so the reference
    // falls on T_PAI's primary key.
    void SetUp() override {
        Errors::SetUp();
        // executeScript runs the semicolon-separated statements in order; each child needs T_PAI
        // to exist first.
        c->executeScript(R"(
            CREATE TABLE VIRNO.T_PAI (ID NUMBER NOT NULL, CONSTRAINT PK_T_PAI PRIMARY KEY (ID));
            INSERT INTO VIRNO.T_PAI (ID) VALUES (1);
            INSERT INTO VIRNO.T_PAI (ID) VALUES (2);
            CREATE TABLE VIRNO.T_TABELA (ID NUMBER, PAI NUMBER,
                CONSTRAINT FK_T_TABELA FOREIGN KEY (PAI) REFERENCES VIRNO.T_PAI (ID));
            CREATE TABLE VIRNO.T_COLUNA (ID NUMBER,
                PAI NUMBER CONSTRAINT FK_T_COLUNA REFERENCES VIRNO.T_PAI (ID) NOT NULL);
            CREATE TABLE VIRNO.T_SEM_NOME (ID NUMBER, PAI NUMBER REFERENCES VIRNO.T_PAI);
            CREATE TABLE VIRNO.T_SEM_NOME2 (ID NUMBER, PAI NUMBER,
                FOREIGN KEY (PAI) REFERENCES VIRNO.T_PAI (ID));
            CREATE TABLE VIRNO.T_ALTER (ID NUMBER, PAI NUMBER);
            ALTER TABLE VIRNO.T_ALTER ADD CONSTRAINT FK_T_ALTER FOREIGN KEY (PAI) REFERENCES VIRNO.T_PAI (ID);
        )");
    }

    // The server's text up to the constraint's name, which the server makes up for an unnamed
    // key ("VIRNO.SYS_C...").
    void expectViolation(const std::string& sql, int code, const std::string& constraint) {
        // The statement itself is the trace, so a failure shows which of the loop's many
        // statements it came from.
        SCOPED_TRACE(sql);
        try {
            c->execute(sql);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), code);
            // The "ORA-0" prefix assumes a four-digit code: 2291 gives "ORA-02291: integrity
            // constraint (".
            const std::string start =
                "ORA-0" + std::to_string(code) + ": integrity constraint (" + constraint;
            // This is a prefix check, so "VIRNO.SYS_C" matches whatever the made-up name appends.
            EXPECT_EQ(e.serverText().rfind(start, 0), 0u) << e.serverText();
        }
    }
};

TEST_F(DeclaredForeignKeys, HoldWhicheverWayTheyWereDeclared) {
    // Named keys end in ")" so the exact name must match; unnamed keys are matched only up to
    // "VIRNO.SYS_C".
    const struct {
        const char* table;
        const char* constraint;
    } children[] = {
        {"VIRNO.T_TABELA", "VIRNO.FK_T_TABELA)"}, {"VIRNO.T_COLUNA", "VIRNO.FK_T_COLUNA)"},
        {"VIRNO.T_SEM_NOME", "VIRNO.SYS_C"},      {"VIRNO.T_SEM_NOME2", "VIRNO.SYS_C"},
        {"VIRNO.T_ALTER", "VIRNO.FK_T_ALTER)"},
    };
    // Per child: an orphan insert is refused, then a valid row is inserted. Then a move to an
    // orphan parent, a delete of parent 1 and a rekey of parent 1 are each refused. Finally the
    // row is moved to parent 2 and deleted, so the next child starts with T_PAI unreferenced.
    for (const auto& k : children) {
        SCOPED_TRACE(k.table);
        const std::string table = k.table;
        expectViolation("INSERT INTO " + table + " (ID, PAI) VALUES (1, 9)", 2291, k.constraint);
        c->execute("INSERT INTO " + table + " (ID, PAI) VALUES (1, 1)");
        expectViolation("UPDATE " + table + " SET PAI = 9", 2291, k.constraint);
        expectViolation("DELETE VIRNO.T_PAI WHERE ID = 1", 2292, k.constraint);
        expectViolation("UPDATE VIRNO.T_PAI SET ID = 7 WHERE ID = 1", 2292, k.constraint);
        c->execute("UPDATE " + table + " SET PAI = 2");
        c->execute("DELETE " + table);
    }
    // Both parents survived every refused delete and rekey.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM VIRNO.T_PAI").asInteger(), 2);
    // Two unnamed keys never share a made-up name.
    c->execute("INSERT INTO VIRNO.T_SEM_NOME (ID, PAI) VALUES (1, 1)");
    // Parent 1 is now referenced only through T_SEM_NOME and parent 2 only through T_SEM_NOME2, so
    // each delete below names one unnamed key.
    c->execute("INSERT INTO VIRNO.T_SEM_NOME2 (ID, PAI) VALUES (1, 2)");
    std::string names[2];
    for (int i = 0; i < 2; ++i) {
        try {
            // A delete that succeeded would leave its entry empty.
            c->execute("DELETE VIRNO.T_PAI WHERE ID = " + std::to_string(i + 1));
        } catch (const DatabaseError& e) {
            names[i] = e.serverText();
        }
    }
    // This check makes sure the first delete was refused; the next one requires that the second
    // text, and so the made-up name, differs.
    EXPECT_FALSE(names[0].empty());
    EXPECT_NE(names[0], names[1]);
}

// Each refused definition must leave no table or column behind: T_NOVA stays missing (942) and
// T_ALTER gains no AVO column (904).
TEST_F(DeclaredForeignKeys, AKeyThatCannotBeKeptFailsTheStatementAndCreatesNothing) {
    const Failure failures[] = {
        {"referential action",
         "CREATE TABLE VIRNO.T_NOVA (PAI NUMBER, CONSTRAINT FK_T_NOVA FOREIGN KEY (PAI) "
         "REFERENCES VIRNO.T_PAI (ID) ON DELETE CASCADE)",
         {},
         3001,
         "ORA-03001: unimplemented feature: ON DELETE in a foreign key"},
        {"referential action on the column",
         "CREATE TABLE VIRNO.T_NOVA (PAI NUMBER REFERENCES VIRNO.T_PAI (ID) ON DELETE SET NULL)",
         {},
         3001,
         "ORA-03001: unimplemented feature: ON DELETE in a foreign key"},
        {"missing parent table",
         "CREATE TABLE VIRNO.T_NOVA (PAI NUMBER REFERENCES VIRNO.T_NAO_HA (ID))",
         {},
         942,
         "ORA-00942: table or view does not exist"},
        {"missing parent column",
         "CREATE TABLE VIRNO.T_NOVA (PAI NUMBER, FOREIGN KEY (PAI) REFERENCES VIRNO.T_PAI "
         "(NAO_HA))",
         {},
         904,
         "ORA-00904: \"NAO_HA\": invalid identifier"},
        {"column counts differ",
         "CREATE TABLE VIRNO.T_NOVA (A NUMBER, B NUMBER, FOREIGN KEY (A, B) REFERENCES VIRNO.T_PAI "
         "(ID))",
         {},
         2256,
         "ORA-02256: number of referencing columns must match referenced columns"},
        {"parent without a primary key",
         "CREATE TABLE VIRNO.T_NOVA (PAI NUMBER REFERENCES VIRNO.T_ERRO)",
         {},
         2268,
         "ORA-02268: referenced table does not have a primary key"},
        {"referential action by ALTER TABLE",
         "ALTER TABLE VIRNO.T_ALTER ADD CONSTRAINT FK_T_ALTER2 FOREIGN KEY (PAI) REFERENCES "
         "VIRNO.T_PAI (ID) ON DELETE CASCADE",
         {},
         3001,
         "ORA-03001: unimplemented feature: ON DELETE in a foreign key"},
        {"column added with a reference",
         "ALTER TABLE VIRNO.T_ALTER ADD AVO NUMBER REFERENCES VIRNO.T_PAI (ID)",
         {},
         3001,
         "ORA-03001: unimplemented feature: this form of ALTER TABLE"},
    };
    for (const Failure& f : failures) {
        expectFailure(f);
        // errorCode answers 0 when the statement runs, so 942 shows T_NOVA was never created by
        // the case just refused.
        EXPECT_EQ(testing::errorCode(*c, "SELECT COUNT(*) FROM VIRNO.T_NOVA"), 942) << f.what;
    }
    EXPECT_EQ(testing::errorCode(*c, "SELECT AVO FROM VIRNO.T_ALTER"), 904);
    // The statement runs once the key can be kept.
    c->execute("CREATE TABLE VIRNO.T_NOVA (PAI NUMBER REFERENCES VIRNO.T_PAI (ID))");
    // Defined without a name, the key gets a made-up SYS_C name and holds like any other.
    expectViolation("INSERT INTO VIRNO.T_NOVA (PAI) VALUES (5)", 2291, "VIRNO.SYS_C");
}

// A text with variable parts takes them in order, and a call that gives too few or too many
// parts is refused rather than raising a half-filled text.
TEST(ServerErrorPatterns, FillTheirPartsInOrderAndRefuseAWrongCount) {
    // with() fills the placeholders in order, and oraText() puts "ORA-" and the zero-padded code
    // before the text.
    const ServerMessage filled =
        kPlsqlCompilationError.with({"3", "7", "PLS-00201: identifier 'X' must be declared"});
    EXPECT_EQ(filled.code, 6550);
    EXPECT_EQ(oraText(filled),
              "ORA-06550: line 3, column 7:\nPLS-00201: identifier 'X' must be declared");
    // A part that itself reads "{}" is inserted as it is, not filled a second time.
    EXPECT_EQ(kInvalidIdentifierNamed.with({"{}"}).text, "\"{}\": invalid identifier");
    // Too few parts, too many, or none at all each throw logic_error instead of returning a
    // half-filled message.
    EXPECT_THROW(kPlsqlCompilationError.with({"3", "7"}), std::logic_error);
    EXPECT_THROW(kInvalidIdentifierNamed.with({"A", "B"}), std::logic_error);
    EXPECT_THROW(kInvalidIdentifierNamed.with({}), std::logic_error);
}

// A named error raises its own code and text, the technical detail kept apart.
TEST(ServerErrors, RaiseTheirCodeAndTextWithTheDetailApart) {
    try {
        // The named error supplies the code and server text, and the second argument is kept only
        // as technical().
        raise(kTableOrViewDoesNotExist, "no such table: T");
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), kTableOrViewDoesNotExist.code);
        EXPECT_EQ(e.serverText(), "ORA-00942: table or view does not exist");
        EXPECT_EQ(e.technical(), "no such table: T");
    }
}

}  // namespace
}  // namespace virno::engine
