// The PostgreSQL driver on a throw-away cluster: values in and out, columns, statements read in
// turns, the server's failures in Oracle's form, transactions that survive a failed statement,
// cancel, and a session that comes back after the server ended it.
#include "engine/postgres_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/error.h"
#include "engine/errors.h"
#include "tests/support/pg_cluster.h"
#include "tests/support/unique_folder.h"

namespace virno::engine {
namespace {

using testing::pgExecute;
using testing::processPgCluster;

// Only the text up to the first space is looked at, upper-cased, so 'select' and 'SELECT' agree,
// and a CREATE or a SET is Other.
StatementKind kindOf(const std::string& sql) {
    const std::string first = asciiUpper(sql.substr(0, sql.find(' ')));
    if (first == "SELECT") return StatementKind::Select;
    if (first == "INSERT") return StatementKind::Insert;
    if (first == "UPDATE") return StatementKind::Update;
    if (first == "DELETE") return StatementKind::Delete;
    return StatementKind::Other;
}

// Builds a Translation by hand, so the driver receives server text exactly as written, with no
// translator in between. columnSizes, when given, supplies the sizes
// ColumnsAreDescribedBeforeAnyRow expects.
Translation pgText(const std::string& sql, std::vector<int> columnSizes = {}) {
    Translation translation;
    translation.kind = kindOf(sql);
    translation.sql = sql;
    translation.columnSizes = std::move(columnSizes);
    return translation;
}

using Row = std::vector<Value>;

// Prepares, binds and runs a statement to its end; returns its rows.
std::vector<Row> rowsOf(Driver& db, const std::string& sql, const std::vector<Value>& params = {}) {
    auto statement = db.prepare(pgText(sql));
    // Positions start at 1, as the $n placeholders do.
    for (size_t i = 0; i < params.size(); ++i)
        statement->bind(static_cast<int>(i) + 1, params[i]);
    std::vector<Row> rows;
    while (statement->step()) {
        Row row;
        for (int c = 0; c < statement->columnCount(); ++c)
            row.push_back(statement->column(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The first column of the first row, or a default Value when there is no row.
Value scalarOf(Driver& db, const std::string& sql, const std::vector<Value>& params = {}) {
    const std::vector<Row> rows = rowsOf(db, sql, params);
    return rows.empty() ? Value() : rows[0][0];
}

// Steps through every row so the statement has run to its end before rowsChanged is read; a SELECT
// reports 0.
std::int64_t execute(Driver& db, const std::string& sql, const std::vector<Value>& params = {}) {
    auto statement = db.prepare(pgText(sql));
    for (size_t i = 0; i < params.size(); ++i)
        statement->bind(static_cast<int>(i) + 1, params[i]);
    while (statement->step()) {
    }
    return statement->rowsChanged();
}

// The error a call throws; a DatabaseError with code 0 when it throws none.
DatabaseError errorOf(const std::function<void()>& run) {
    // Only DatabaseError is caught; any other exception still ends the test.
    try {
        run();
    } catch (const DatabaseError& e) {
        return e;
    }
    return DatabaseError(0, "no error");
}

std::string roleUri(const std::string& uri, const std::string& role) {
    const size_t at = uri.find('@');
    return "postgresql://" + role + uri.substr(at);
}

// A login role of this test's own, with a password.
std::string makeRole(const std::string& uri, const std::string& password) {
    // Roles belong to the whole cluster, not to one database, so the name combines the process id
    // with a counter to stay apart across calls and processes.
    static int counter = 0;
    const std::string role = "clerk_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    pgExecute(uri, "CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
    return role;
}

// Every PgDriver test starts from this schema. especie's nome holds ten characters and is NOT
// NULL, duas has two columns of one width, and the sequence starts at 5. recusa raises a message
// in the ORA-20001 form, and the package routine is named with '$' between package and routine.
// The one especie row and the forma row pointing at it are what the key failures work against.
constexpr const char* kSchema = R"(
CREATE SCHEMA virno_pdv;
CREATE TABLE virno_pdv.especie (id numeric(10) CONSTRAINT pk_especie PRIMARY KEY,
  nome varchar(10) NOT NULL, sigla varchar(3));
CREATE TABLE virno_pdv.forma (id numeric(10) CONSTRAINT pk_forma PRIMARY KEY,
  id_especie numeric(10) CONSTRAINT fk_forma_especie REFERENCES virno_pdv.especie,
  valor numeric(5,2), quando timestamp(0));
CREATE TABLE virno_pdv.duas (a varchar(3), b varchar(3));
CREATE SEQUENCE virno_pdv.seq_forma START 5;
CREATE VIEW virno_pdv.v_especie AS SELECT id, nome FROM virno_pdv.especie;
CREATE FUNCTION virno_pdv.recusa() RETURNS void LANGUAGE plpgsql AS
  $$BEGIN RAISE EXCEPTION 'ORA-20001: Operação recusada'; END$$;
CREATE FUNCTION virno_pdv."pkg_teste$aceita"() RETURNS numeric LANGUAGE sql AS 'SELECT 1';
INSERT INTO virno_pdv.especie VALUES (1, 'Dinheiro', 'DIN');
INSERT INTO virno_pdv.forma (id, id_especie) VALUES (1, 1);
)";

class PgDriver : public ::testing::Test {
  protected:
    // kSchema's plain CREATE SCHEMA succeeds only where virno_pdv is absent, so each test needs a
    // database of its own.
    void SetUp() override {
        uri = processPgCluster().freshDatabase("driver");
        pgExecute(uri, kSchema);
        db = PostgresDriver::connect(uri);
    }

    // The condition is spliced in as text; count("true") counts every row.
    std::int64_t count(const std::string& where) {
        return scalarOf(*db, "SELECT count(*) FROM virno_pdv.especie WHERE " + where).asInteger();
    }

    std::string uri;
    std::unique_ptr<PostgresDriver> db;
};

// ---------------------------------------------------------------------------------------------
// Values

struct RoundTrip {
    const char* what;
    const char* type;
    Value bound;
    Value read;
};

// Lines are added until the text reaches three million bytes; each line holds accented characters
// that take two bytes each in UTF-8.
std::string bigText() {
    std::string text;
    for (int i = 0; text.size() < 3'000'000; ++i)
        text += "linha " + std::to_string(i) + " çãõ\n";
    return text;
}

// Each case gets its own table (v1, v2 and so on) so the column type can differ per case. The
// value is bound into an INSERT and read back. It must come back with the expected kind as well as
// equal: 5 in numeric(10,2) reads as 5, '12' stored in numeric reads as the number 12, and ''
// comes back NULL.
TEST_F(PgDriver, EveryKindOfValueComesBackAsBound) {
    const std::string big = bigText();
    const RoundTrip cases[] = {
        {"integer", "numeric", Value(42), Value(42)},
        {"negative fraction", "numeric", Value(-1.5), Value(-1.5)},
        {"double in full precision", "numeric", Value(0.1 + 0.2), Value(0.1 + 0.2)},
        {"integral with scale", "numeric(10,2)", Value(5), Value(5)},
        {"beyond int64", "numeric", Value(1e20), Value(1e20)},
        {"int64 limit", "numeric", Value(std::numeric_limits<std::int64_t>::max()),
         Value(std::numeric_limits<std::int64_t>::max())},
        {"number given as text", "numeric", Value("12"), Value(12)},
        {"null number", "numeric", Value(), Value()},
        {"empty text is null", "varchar(20)", Value(""), Value()},
        {"unicode text", "varchar(20)", Value("ação ✓ 漢字"), Value("ação ✓ 漢字")},
        {"big text", "text", Value(big), Value(big)},
        {"date-time", "timestamp(0)", Value(DateTime{2024, 2, 29, 23, 59, 58}),
         Value(DateTime{2024, 2, 29, 23, 59, 58})},
        {"date-time given as text", "timestamp(0)", Value("2023-01-02 03:04:05"),
         Value(DateTime{2023, 1, 2, 3, 4, 5})},
        {"blob with zero bytes", "bytea", Value(Blob{0, 1, 0, 255, 0}),
         Value(Blob{0, 1, 0, 255, 0})},
        {"null date-time", "timestamp(0)", Value(), Value()},
    };
    int n = 0;
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string table = "virno_pdv.v" + std::to_string(++n);
        execute(*db, "CREATE TABLE " + table + " (v " + c.type + ")");
        EXPECT_EQ(execute(*db, "INSERT INTO " + table + " VALUES ($1)", {c.bound}), 1);
        const Value read = scalarOf(*db, "SELECT v FROM " + table);
        EXPECT_EQ(read.kind(), c.read.kind());
        // Only the first 80 characters are printed, so a mismatch on the big text stays readable.
        EXPECT_TRUE(read == c.read) << read.asText().substr(0, 80);
    }
}

// Name, kind and size are read right after prepare, before any bind or step. Unquoted aliases come
// upper-case while the quoted "Misto" keeps its case. Sizes come from varchar lengths (nome 10,
// sigla 3), and a text cast has none. rpad's result has no declared length, so it takes the 12
// given in columnSizes.
TEST_F(PgDriver, ColumnsAreDescribedBeforeAnyRow) {
    auto statement = db->prepare(pgText(
        "SELECT e.id AS codigo, nome, sigla, quando, 'x'::bytea AS logo, nome::text AS nota, "
        "1 AS \"Misto\", rpad(nome, 12) AS largo FROM virno_pdv.especie e JOIN "
        "virno_pdv.forma f ON f.id_especie = e.id WHERE e.id = $1",
        {0, 0, 0, 0, 0, 0, 0, 12}));
    struct Expected {
        const char* name;
        ColumnKind kind;
        int size;
    };
    const Expected columns[] = {
        {"CODIGO", ColumnKind::Number, 0},    {"NOME", ColumnKind::Text, 10},
        {"SIGLA", ColumnKind::Text, 3},       {"QUANDO", ColumnKind::DateTime, 0},
        {"LOGO", ColumnKind::LargeObject, 0}, {"NOTA", ColumnKind::Text, 0},
        {"Misto", ColumnKind::Number, 0},     {"LARGO", ColumnKind::Text, 12},
    };
    ASSERT_EQ(statement->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(columns[i].name);
        EXPECT_EQ(statement->columnName(i), columns[i].name);
        EXPECT_EQ(statement->columnKind(i), columns[i].kind);
        EXPECT_EQ(statement->columnSize(i), columns[i].size);
        EXPECT_TRUE(statement->column(i).isNull());  // no row yet
    }
    // No row matches 999, so the column reads NULL. Binding again and stepping reruns the
    // statement from the start with the new value.
    statement->bind(1, Value(999));
    EXPECT_FALSE(statement->step());
    EXPECT_TRUE(statement->column(0).isNull());
    statement->bind(1, Value(1));
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column(1), Value("Dinheiro"));
    EXPECT_EQ(statement->column(6), Value(1));
    EXPECT_FALSE(statement->step());
}

// The statement has two placeholders, so 0, 3 and -1 all fail. The failed binds leave it usable,
// and binding 2 and 3 gives 5.
TEST_F(PgDriver, BindingAPositionTheStatementLacksIsAnIllegalVariable) {
    auto statement = db->prepare(pgText("SELECT $1::numeric + $2::numeric"));
    for (const int position : {0, 3, -1}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(errorOf([&] { statement->bind(position, Value(1)); }).code(),
                  kIllegalVariable.code);
    }
    statement->bind(1, Value(2));
    statement->bind(2, Value(3));
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column(0), Value(5));
}

// Two rows are inserted, and the update then hits ids 2 and 3. After the delete a SELECT changes
// nothing and reports 0.
TEST_F(PgDriver, RowsChangedCountsTheRowsWritten) {
    EXPECT_EQ(execute(*db,
                      "INSERT INTO virno_pdv.especie VALUES (2, 'Cheque', 'CHQ'), (3, "
                      "'Cartao', 'CRT')"),
              2);
    EXPECT_EQ(execute(*db, "UPDATE virno_pdv.especie SET sigla = 'X' WHERE id > 1"), 2);
    EXPECT_EQ(execute(*db, "DELETE FROM virno_pdv.especie WHERE id = 3"), 1);
    EXPECT_EQ(execute(*db, "SELECT * FROM virno_pdv.especie"), 0);
}

// ---------------------------------------------------------------------------------------------
// Statements read in turns

TEST_F(PgDriver, AStatementHalfReadLetsOthersRunAndGoesOnWhereItWas) {
    // The browse reads three of a thousand rows, and other statements then run on the same
    // session, one of them failing. The browse must carry on from 4 to 1000, leaving expected at
    // 1001. The whole run is repeated inside a transaction.
    execute(*db, "CREATE TABLE virno_pdv.numeros AS SELECT n FROM generate_series(1, 1000) n");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) db->begin();
        auto browse = db->prepare(pgText("SELECT n FROM virno_pdv.numeros ORDER BY n"));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(browse->step());
        // Lookups while the browse is open, one of them failing.
        EXPECT_EQ(
            scalarOf(*db, "SELECT count(*) FROM virno_pdv.numeros WHERE n > $1", {Value(500)}),
            Value(500));
        EXPECT_EQ(execute(*db, "UPDATE virno_pdv.especie SET sigla = 'Y' WHERE id = 1"), 1);
        EXPECT_EQ(errorOf([&] { execute(*db, "SELECT 1 FROM virno_pdv.nada"); }).code(),
                  kTableOrViewDoesNotExist.code);
        EXPECT_EQ(browse->column(0), Value(3));
        int expected = 4;
        while (browse->step())
            ASSERT_EQ(browse->column(0), Value(expected++));
        EXPECT_EQ(expected, 1001);
        if (inTransaction) db->commit();
        EXPECT_FALSE(db->inTransaction());
    }
}

TEST_F(PgDriver, TwoStatementsReadInTurnsEachGetTheirOwnRows) {
    // The two statements step alternately, one row each. The odd and even series interleave into 1
    // to 100 only if each statement keeps its own place.
    auto odd = db->prepare(pgText("SELECT n FROM generate_series(1, 99, 2) n"));
    auto even = db->prepare(pgText("SELECT n FROM generate_series(2, 100, 2) n"));
    std::vector<std::int64_t> seen;
    for (;;) {
        const bool a = odd->step();
        if (a) seen.push_back(odd->column(0).asInteger());
        const bool b = even->step();
        if (b) seen.push_back(even->column(0).asInteger());
        if (!a && !b) break;
    }
    ASSERT_EQ(seen.size(), 100u);
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], static_cast<std::int64_t>(i) + 1);
}

TEST_F(PgDriver, AResetStatementRunsAgainFromItsFirstRowWithItsBindings) {
    // Reset comes with most of the fifty thousand rows unread. A lookup in between must run, and
    // the next step starts again at 1 with the binding still in place.
    auto statement = db->prepare(pgText("SELECT n FROM generate_series(1, $1::int) n"));
    statement->bind(1, Value(50000));
    ASSERT_TRUE(statement->step());
    ASSERT_TRUE(statement->step());
    statement->reset();
    EXPECT_EQ(scalarOf(*db, "SELECT 7"), Value(7));
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column(0), Value(1));
}

// The first row is there while the server is still sending the rest.
TEST_F(PgDriver, TheFirstRowsComeBeforeTheServerHasSentAll) {
    // The pid lets a second connection read this session's state from pg_stat_activity. It is
    // 'active' after the first step while the big result is still being sent, and 'idle' once
    // reset has ended the statement.
    const Value pid = scalarOf(*db, "SELECT pg_backend_pid()");
    auto big = db->prepare(pgText("SELECT n, repeat('x', 100) FROM generate_series(1, 100000) n"));
    ASSERT_TRUE(big->step());
    auto watcher = PostgresDriver::connect(uri);
    EXPECT_EQ(scalarOf(*watcher, "SELECT state FROM pg_stat_activity WHERE pid = $1", {pid}),
              Value("active"));
    big->reset();
    EXPECT_EQ(scalarOf(*watcher, "SELECT state FROM pg_stat_activity WHERE pid = $1", {pid}),
              Value("idle"));
}

// ---------------------------------------------------------------------------------------------
// The server's failures

struct Failure {
    const char* what;
    const char* sql;
    std::vector<Value> params;
    ServerMessage error;
};

// Each server failure must come as an Oracle error: the expected code, plus the server text
// oraText writes from the expected message, with constraint and column names upper-case and
// schema-qualified. With two columns of the same width only the table is named. A message in the
// form 'ORA-20001: text' becomes code 20001 with the text after the colon. An error without an
// Oracle match becomes the internal error carrying its SQLSTATE, here 22012.
TEST_F(PgDriver, TheServersFailuresComeAsOracleErrors) {
    const Failure cases[] = {
        {"unique key",
         "INSERT INTO virno_pdv.especie (id, nome) VALUES (1, 'X')",
         {},
         kUniqueConstraintViolated.with({"VIRNO_PDV.PK_ESPECIE"})},
        {"child without parent",
         "INSERT INTO virno_pdv.forma (id, id_especie) VALUES (2, 99)",
         {},
         kParentKeyNotFound.with({"VIRNO_PDV.FK_FORMA_ESPECIE"})},
        {"child moved to no parent",
         "UPDATE virno_pdv.forma SET id_especie = 99",
         {},
         kParentKeyNotFound.with({"VIRNO_PDV.FK_FORMA_ESPECIE"})},
        {"parent deleted",
         "DELETE FROM virno_pdv.especie WHERE id = 1",
         {},
         kChildRecordFound.with({"VIRNO_PDV.FK_FORMA_ESPECIE"})},
        {"parent key changed",
         "UPDATE virno_pdv.especie SET id = 5 WHERE id = 1",
         {},
         kChildRecordFound.with({"VIRNO_PDV.FK_FORMA_ESPECIE"})},
        {"null inserted",
         "INSERT INTO virno_pdv.especie (id) VALUES (7)",
         {},
         kCannotInsertNull.with({"(\"VIRNO_PDV\".\"ESPECIE\".\"NOME\")"})},
        {"empty text inserted",
         "INSERT INTO virno_pdv.especie (id, nome) VALUES (7, $1)",
         {Value("")},
         kCannotInsertNull.with({"(\"VIRNO_PDV\".\"ESPECIE\".\"NOME\")"})},
        {"updated to null",
         "UPDATE virno_pdv.especie SET nome = NULL",
         {},
         kCannotUpdateToNull.with({"(\"VIRNO_PDV\".\"ESPECIE\".\"NOME\")"})},
        {"too long for the one column that wide",
         "INSERT INTO virno_pdv.especie (id, nome) VALUES (8, $1)",
         {Value("mais de dez letras")},
         kValueTooLarge.with({"\"VIRNO_PDV\".\"ESPECIE\".\"NOME\""})},
        {"too long for one of two columns that wide",
         "INSERT INTO virno_pdv.duas (a, b) VALUES ('ab', $1)",
         {Value("abcd")},
         kValueTooLarge.with({"\"VIRNO_PDV\".\"DUAS\""})},
        {"beyond the column's precision",
         "INSERT INTO virno_pdv.forma (id, valor) VALUES (3, $1)",
         {Value(12345.6)},
         kValueLargerThanPrecision},
        {"integer overflow", "SELECT 9223372036854775807::int8 + 1", {}, kNumericOverflow},
        {"not a number",
         "INSERT INTO virno_pdv.forma (id) VALUES ($1)",
         {Value("abc")},
         kInvalidNumber},
        {"not a date",
         "INSERT INTO virno_pdv.forma (id, quando) VALUES (4, $1)",
         {Value("not a date")},
         kLiteralDoesNotMatchFormat},
        {"month 13",
         "INSERT INTO virno_pdv.forma (id, quando) VALUES (4, $1)",
         {Value("2024-13-01 00:00:00")},
         kNotAValidMonth},
        {"February 30",
         "INSERT INTO virno_pdv.forma (id, quando) VALUES (4, $1)",
         {Value("2024-02-30 00:00:00")},
         kDayOutOfRange},
        {"hour 25",
         "INSERT INTO virno_pdv.forma (id, quando) VALUES (4, $1)",
         {Value("2024-01-01 25:00:00")},
         kHourOutOfRange},
        {"missing table", "SELECT * FROM virno_pdv.nada", {}, kTableOrViewDoesNotExist},
        {"missing column",
         "SELECT nada FROM virno_pdv.especie",
         {},
         kInvalidIdentifierNamed.with({"NADA"})},
        {"no statement", "SELEC 1", {}, kInvalidSqlStatement},
        {"statement cut short",
         "SELECT 1 FROM virno_pdv.especie WHERE",
         {},
         kSqlCommandNotProperlyEnded},
        {"routine's own error",
         "SELECT virno_pdv.recusa()",
         {},
         ServerMessage{20001, "Operação recusada"}},
        {"no name on the server", "SELECT 1 / 0", {}, kInternalError.with({"22012"})},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.what);
        const DatabaseError e = errorOf([&] { execute(*db, f.sql, f.params); });
        EXPECT_EQ(e.code(), f.error.code);
        EXPECT_EQ(e.serverText(), oraText(f.error)) << e.technical();
        // technical() must carry the server's detail, which the check above prints on a mismatch.
        EXPECT_FALSE(e.technical().empty());
    }
    // Nothing that failed was written.
    EXPECT_EQ(count("true"), 1);
    EXPECT_EQ(scalarOf(*db, "SELECT count(*) FROM virno_pdv.forma"), Value(1));
}

// The other session's open transaction holds the row lock. With a 50 ms busy timeout the update
// gives up as resource busy rather than waiting. After the other session rolls back, the same
// update changes its one row.
TEST_F(PgDriver, ALockHeldPastTheBusyTimeIsResourceBusy) {
    auto other = PostgresDriver::connect(uri);
    other->begin();
    execute(*other, "UPDATE virno_pdv.especie SET nome = 'Outro' WHERE id = 1");
    db->setBusyTimeout(std::chrono::milliseconds(50));
    const DatabaseError e =
        errorOf([&] { execute(*db, "UPDATE virno_pdv.especie SET nome = 'Meu' WHERE id = 1"); });
    EXPECT_EQ(e.code(), kResourceBusy.code);
    other->rollback();
    EXPECT_EQ(execute(*db, "UPDATE virno_pdv.especie SET nome = 'Meu' WHERE id = 1"), 1);
}

// A new role has no rights on virno_pdv, so reading especie is refused. location() shows the
// session's role but must not show its password.
TEST_F(PgDriver, ARoleWithoutRightsGetsInsufficientPrivileges) {
    const std::string password = "s3cret-pw";
    const std::string role = makeRole(uri, password);
    auto clerk = PostgresDriver::connect(roleUri(uri, role), password);
    const DatabaseError e = errorOf([&] { execute(*clerk, "SELECT * FROM virno_pdv.especie"); });
    EXPECT_EQ(e.code(), kInsufficientPrivileges.code);
    EXPECT_EQ(e.serverText(), oraText(kInsufficientPrivileges));
    EXPECT_EQ(clerk->location().find(password), std::string::npos);
    EXPECT_NE(clerk->location().find(role), std::string::npos);
}

TEST_F(PgDriver, ASessionThatCannotBeOpenedSaysWhy) {
    const std::string password = "s3cret-pw";
    const std::string role = makeRole(uri, password);
    // The host is an empty folder's path, which names a Unix-socket directory where no server
    // listens. Each '/' is written %2F to fit in the URI, so '/tmp/x' becomes '%2Ftmp%2Fx'.
    const std::filesystem::path empty =
        testing::makeUniqueFolder(std::filesystem::temp_directory_path(), "virno_nopg_");
    std::string noServer = "postgresql://postgres@";
    for (const char c : empty.string())
        noServer += c == '/' ? std::string("%2F") : std::string(1, c);
    noServer += ":5432/postgres";
    struct Case {
        const char* what;
        std::string uri;
        std::string password;
        ServerError error;
    };
    // A wrong or missing password is an invalid logon, no server is no listener, and a database
    // that does not exist is an unknown service. Where a password was given, the error's text must
    // not contain it.
    const Case cases[] = {
        {"wrong password", roleUri(uri, role), "wrong", kInvalidLogon},
        {"no password", roleUri(uri, role), "", kInvalidLogon},
        {"no server", noServer, "", kNoListener},
        {"no such database", testing::pgDatabaseUri(uri, "nada"), "", kUnknownService},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DatabaseError e = errorOf([&] { PostgresDriver::connect(c.uri, c.password); });
        EXPECT_EQ(e.code(), c.error.code);
        EXPECT_EQ(e.serverText(), oraText(c.error)) << e.technical();
        if (!c.password.empty()) {
            EXPECT_EQ(std::string(e.what()).find(c.password), std::string::npos);
        }
    }
    std::filesystem::remove_all(empty);
}

// ---------------------------------------------------------------------------------------------
// Transactions

TEST_F(PgDriver, AFailedStatementLeavesTheTransactionsEarlierWorkIntact) {
    // On the server an error aborts the whole open transaction. Here, though, inTransaction must
    // stay true after each failure, a failed sequence lookup included. The rows inserted before
    // and after the failures must both commit, as another connection then sees.
    const std::vector<Failure> failures = {
        {"unique key",
         "INSERT INTO virno_pdv.especie (id, nome) VALUES (1, 'X')",
         {},
         kUniqueConstraintViolated.with({"VIRNO_PDV.PK_ESPECIE"})},
        {"failing query", "SELECT 1 / 0", {}, kInternalError.with({"22012"})},
        {"unreadable text", "SELECT * FROM virno_pdv.nada", {}, kTableOrViewDoesNotExist},
    };
    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (10, 'Antes')");
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(errorOf([&] { execute(*db, f.sql); }).code(), f.error.code);
        EXPECT_TRUE(db->inTransaction());
    }
    EXPECT_EQ(errorOf([&] { db->nextValue("VIRNO_PDV.NADA"); }).code(), kSequenceDoesNotExist.code);
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (11, 'Depois')");
    db->commit();
    EXPECT_FALSE(db->inTransaction());
    auto other = PostgresDriver::connect(uri);
    EXPECT_EQ(scalarOf(*other, "SELECT count(*) FROM virno_pdv.especie WHERE id IN (10, 11)"),
              Value(2));
}

TEST_F(PgDriver, SavepointsUndoTheirPartAndOneTakenOutsideATransactionBeginsIt) {
    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (20, 'Fica')");
    // Rolling back to BLOCO drops row 21 but keeps 20, and releasing it leaves the transaction
    // open.
    db->savepoint("BLOCO");
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (21, 'Sai')");
    db->rollbackToSavepoint("BLOCO");
    db->releaseSavepoint("BLOCO");
    EXPECT_TRUE(db->inTransaction());
    db->commit();
    EXPECT_EQ(count("id IN (20, 21)"), 1);

    // A savepoint taken with no transaction open begins one. Releasing it ends that transaction
    // with a commit, since another session then sees row 22.
    db->savepoint("SOLTO");
    EXPECT_TRUE(db->inTransaction());
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (22, 'Solto')");
    db->releaseSavepoint("SOLTO");
    EXPECT_FALSE(db->inTransaction());
    auto other = PostgresDriver::connect(uri);
    EXPECT_EQ(scalarOf(*other, "SELECT count(*) FROM virno_pdv.especie WHERE id = 22"), Value(1));

    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (23, 'Desfeito')");
    db->rollback();
    EXPECT_EQ(count("id = 23"), 0);
}

TEST_F(PgDriver, ADefinitionStandsWholeOrNotAtAll) {
    // One definition holds two statements, and the second references a missing table; the first
    // statement's table must not remain either. After the good define, isObject answers true with
    // no clearCatalogCache call in between.
    Translation broken = pgText(
        "CREATE TABLE virno_pdv.nova (id numeric); CREATE TABLE virno_pdv.filha (id numeric "
        "REFERENCES virno_pdv.inexistente)");
    EXPECT_EQ(errorOf([&] { db->define(broken); }).code(), kTableOrViewDoesNotExist.code);
    EXPECT_FALSE(db->isObject("VIRNO_PDV.NOVA"));
    db->define(
        pgText("CREATE TABLE virno_pdv.nova (id numeric); CREATE TABLE virno_pdv.filha (id "
               "numeric REFERENCES virno_pdv.especie)"));
    EXPECT_TRUE(db->isObject("VIRNO_PDV.NOVA"));
    EXPECT_TRUE(db->isObject("VIRNO_PDV.FILHA"));
}

// ---------------------------------------------------------------------------------------------
// Cancel and lost sessions

TEST_F(PgDriver, ACancelFromAnotherThreadStopsTheStatement) {
    const Value pid = scalarOf(*db, "SELECT pg_backend_pid()");
    auto watcher = PostgresDriver::connect(uri);
    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (30, 'Antes')");
    // Polls every 5 ms until the server shows this session running pg_sleep, then cancels it from
    // this thread while the main thread waits in execute.
    std::thread canceller([&] {
        // Cancels once the server runs the sleep: a cancel sent before it would stop nothing.
        while (scalarOf(*watcher,
                        "SELECT count(*) FROM pg_stat_activity WHERE pid = $1 AND state = "
                        "'active' AND query LIKE '%pg_sleep%'",
                        {pid})
                   .asInteger() == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        db->cancel();
    });
    // The cancelled statement fails as a user-requested cancel, yet the transaction stays open and
    // row 30 commits. Without the cancel the sleep would last ten seconds.
    const DatabaseError e = errorOf([&] { execute(*db, "SELECT pg_sleep(10)"); });
    canceller.join();
    EXPECT_EQ(e.code(), kUserRequestedCancel.code);
    EXPECT_TRUE(db->inTransaction());
    db->commit();
    EXPECT_EQ(count("id = 30"), 1);
}

// Ends the session through a separate connection. The second argument lets the server wait up to
// 10000 ms for the session to go.
void endSession(const std::string& uri, const Value& pid) {
    pgExecute(uri, "SELECT pg_terminate_backend(" + pid.asText() + ", 10000)");
}

// Ended while idle (an administrator, a restart), the session comes back before the next
// statement, which runs: nothing was in progress to lose.
TEST_F(PgDriver, ASessionEndedByTheServerComesBackWithItsSettings) {
    // Company and busy timeout are set before the session is ended. Afterwards the session must
    // come back as a new server process with virno.empresa at 7 and lock_timeout at 1234ms, and
    // the statement prepared and bound earlier must still run.
    db->setCompany(7);
    db->setBusyTimeout(std::chrono::milliseconds(1234));
    auto prepared = db->prepare(pgText("SELECT nome FROM virno_pdv.especie WHERE id = $1"));
    prepared->bind(1, Value(1));
    const Value pid = scalarOf(*db, "SELECT pg_backend_pid()");
    endSession(uri, pid);
    EXPECT_NE(scalarOf(*db, "SELECT pg_backend_pid()"), pid);
    EXPECT_EQ(scalarOf(*db, "SELECT current_setting('virno.empresa')"), Value("7"));
    EXPECT_EQ(scalarOf(*db, "SELECT current_setting('lock_timeout')"), Value("1234ms"));
    ASSERT_TRUE(prepared->step());
    EXPECT_EQ(prepared->column(0), Value("Dinheiro"));
}

TEST_F(PgDriver, ATransactionGoesWithItsSession) {
    // Ended inside a transaction, the session loses its uncommitted row 40. The next statement
    // fails as end of file on channel instead of running outside the transaction, so row 41 is not
    // written either. count then runs on the session that comes back.
    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (40, 'Perdida')");
    endSession(uri, scalarOf(*db, "SELECT pg_backend_pid()"));
    EXPECT_EQ(errorOf([&] {
                  execute(*db,
                          "INSERT INTO virno_pdv.especie (id, nome) VALUES (41, "
                          "'Perdida')");
              }).code(),
              kEndOfFileOnChannel.code);
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(count("id IN (40, 41)"), 0);
}

// The loss is found while a browse is read ahead for a lookup: the lookup is told, and does not
// go on outside the transaction it was part of.
TEST_F(PgDriver, ATransactionLostUnderAHalfReadBrowseFailsTheNextStatement) {
    // The session is ended while the browse is mid-stream. The next lookup finds the loss and
    // fails, the transaction is gone, and the browse's own steps fail the same way. Row 42 was
    // never committed.
    const Value pid = scalarOf(*db, "SELECT pg_backend_pid()");
    db->begin();
    execute(*db, "INSERT INTO virno_pdv.especie (id, nome) VALUES (42, 'Perdida')");
    auto browse =
        db->prepare(pgText("SELECT n, repeat('x', 100) FROM generate_series(1, 100000) n"));
    ASSERT_TRUE(browse->step());
    endSession(uri, pid);
    EXPECT_EQ(errorOf([&] { scalarOf(*db, "SELECT 1"); }).code(), kEndOfFileOnChannel.code);
    EXPECT_FALSE(db->inTransaction());
    const DatabaseError browseEnd = errorOf([&] {
        while (browse->step()) {
        }
    });
    EXPECT_EQ(browseEnd.code(), kEndOfFileOnChannel.code);
    EXPECT_EQ(count("id = 42"), 0);
}

// A session ended while it was idle is found before the next statement is sent, which then
// waits for no answer: while the server refuses a new session, each statement is told so.
TEST_F(PgDriver, WhileTheServerRefusesTheSessionItIsNotConnected) {
    // The clerk's session is ended and its role may no longer log in. Each statement then fails as
    // not connected, twice in a row, with no password in the message. Once login is allowed again,
    // the next statement reconnects and runs.
    const std::string password = "s3cret-pw";
    const std::string role = makeRole(uri, password);
    auto clerk = PostgresDriver::connect(roleUri(uri, role), password);
    endSession(uri, scalarOf(*clerk, "SELECT pg_backend_pid()"));
    pgExecute(uri, "ALTER ROLE " + role + " NOLOGIN");
    for (int i = 0; i < 2; ++i) {
        const DatabaseError e = errorOf([&] { scalarOf(*clerk, "SELECT 1"); });
        EXPECT_EQ(e.code(), kNotConnected.code);
        EXPECT_EQ(e.serverText(), oraText(kNotConnected));
        EXPECT_EQ(std::string(e.what()).find(password), std::string::npos);
    }
    pgExecute(uri, "ALTER ROLE " + role + " LOGIN");
    EXPECT_EQ(scalarOf(*clerk, "SELECT 1"), Value(1));
}

// ---------------------------------------------------------------------------------------------
// The catalog, sequences, limits

TEST_F(PgDriver, CatalogNamesAreFoldedAndTheAnswersKeptUntilCleared) {
    // Upper-case dotted names are matched against the lower-case catalog. A table, a view and a
    // sequence are objects, while a function is a routine; PKG_TESTE.ACEITA finds the function
    // pkg_teste$aceita, and VIRNO_FIN is no schema here. The earlier answer for VIRNO_PDV.NADA is
    // kept, so a table made by another connection stays unseen until clearCatalogCache.
    struct Name {
        const char* name;
        bool object;
        bool routine;
    };
    const Name names[] = {
        {"VIRNO_PDV.ESPECIE", true, false},          {"VIRNO_PDV.V_ESPECIE", true, false},
        {"VIRNO_PDV.SEQ_FORMA", true, false},        {"VIRNO_PDV.NADA", false, false},
        {"VIRNO_FIN.ESPECIE", false, false},         {"VIRNO_PDV.RECUSA", false, true},
        {"VIRNO_PDV.PKG_TESTE.ACEITA", false, true}, {"VIRNO_PDV.PKG_TESTE.NADA", false, false},
    };
    for (const Name& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(db->isObject(n.name), n.object);
        EXPECT_EQ(db->isStoredRoutine(n.name), n.routine);
    }
    pgExecute(uri, "CREATE TABLE virno_pdv.nada (id numeric)");
    EXPECT_FALSE(db->isObject("VIRNO_PDV.NADA"));
    db->clearCatalogCache();
    EXPECT_TRUE(db->isObject("VIRNO_PDV.NADA"));
}

TEST_F(PgDriver, SequencesGiveTheirValuesInTurn) {
    // currentValue before any nextValue in the session fails, naming the sequence. Starting at 5,
    // two nextValue calls give 5 and 6, and the unqualified SEQ_FORMA still finds the sequence and
    // gives 7.
    const DatabaseError before = errorOf([&] { db->currentValue("VIRNO_PDV.SEQ_FORMA"); });
    EXPECT_EQ(before.serverText(), oraText(kCurrvalNotYetDefined.with({"VIRNO_PDV.SEQ_FORMA"})));
    EXPECT_EQ(db->nextValue("VIRNO_PDV.SEQ_FORMA"), 5);
    EXPECT_EQ(db->nextValue("VIRNO_PDV.SEQ_FORMA"), 6);
    EXPECT_EQ(db->currentValue("VIRNO_PDV.SEQ_FORMA"), 6);
    EXPECT_EQ(db->nextValue("SEQ_FORMA"), 7);
    const DatabaseError missing = errorOf([&] { db->nextValue("VIRNO_PDV.NADA"); });
    EXPECT_EQ(missing.serverText(), oraText(kSequenceDoesNotExist));
}

TEST_F(PgDriver, ValuesPastTheLimitFailAndTempSpaceIsLimitedWhereTheRoleMay) {
    // valueBytes caps each value: binding the eleven-byte 'onze letras' fails at bind, and an
    // eleven-character result fails at column() rather than at step. tempBytes of 1 << 20, that is
    // 1048576 bytes, appears on the server as temp_file_limit '1MB'.
    ResourceLimits limits = db->limits();
    limits.valueBytes = 10;
    limits.tempBytes = 1 << 20;
    db->setLimits(limits);
    EXPECT_EQ(db->limits().valueBytes, 10);
    EXPECT_EQ(db->limits().tempBytes, 1 << 20);
    auto insert = db->prepare(pgText("INSERT INTO virno_pdv.especie (id, nome) VALUES (50, $1)"));
    EXPECT_EQ(errorOf([&] { insert->bind(1, Value("onze letras")); }).code(),
              kValueOverLengthLimit.code);
    auto read = db->prepare(pgText("SELECT repeat('x', 11)"));
    ASSERT_TRUE(read->step());
    EXPECT_EQ(errorOf([&] { read->column(0); }).code(), kValueOverLengthLimit.code);
    read->reset();
    EXPECT_EQ(scalarOf(*db, "SELECT current_setting('temp_file_limit')"), Value("1MB"));
    // With work_mem at 64kB, sorting 300000 rows spills to temporary files that pass the 1MB
    // limit, and the error names the limit in bytes.
    execute(*db, "SET work_mem = '64kB'");
    const DatabaseError sort = errorOf(
        [&] { execute(*db, "SELECT n FROM generate_series(1, 300000) n ORDER BY md5(n::text)"); });
    EXPECT_EQ(sort.serverText(),
              oraText(kUnableToExtendTempSegment.with({std::to_string(1 << 20)})));

    // Only a superuser may set temp_file_limit, so for an ordinary role setLimits leaves it at -1,
    // meaning no limit, rather than failing.
    const std::string password = "s3cret-pw";
    const std::string role = makeRole(uri, password);
    auto clerk = PostgresDriver::connect(roleUri(uri, role), password);
    clerk->setLimits(limits);
    EXPECT_EQ(scalarOf(*clerk, "SELECT current_setting('temp_file_limit')"), Value("-1"));
}

TEST_F(PgDriver, PreparedTextsAreBoundedAndOnesInUseStay) {
    // held stays prepared and unstepped while kMaxPreparedTexts + 20 distinct texts pass through
    // the session. The server may keep at most the bound plus one, and held must still run
    // afterwards.
    auto held = db->prepare(pgText("SELECT 'mantido'"));
    for (size_t i = 0; i < PostgresDriver::kMaxPreparedTexts + 20; ++i)
        scalarOf(*db, "SELECT " + std::to_string(i));
    EXPECT_LE(scalarOf(*db, "SELECT count(*) FROM pg_prepared_statements").asInteger(),
              static_cast<std::int64_t>(PostgresDriver::kMaxPreparedTexts) + 1);
    ASSERT_TRUE(held->step());
    EXPECT_EQ(held->column(0), Value("mantido"));
}

}  // namespace
}  // namespace virno::engine
