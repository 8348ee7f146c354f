// The server's dialect on the embedded engine: each rule with the cases that break it.
#include <gtest/gtest.h>

#include "engine/error.h"
#include "engine/errors.h"
#include "tests/support/database_error.h"
#include "tests/support/demo_database.h"

namespace virno::engine {
namespace {

using testing::columnNames;
using testing::errorCode;
using testing::lines;
using testing::openDemo;
using testing::rows;

struct Case {
    const char* sql;
    std::vector<std::string> expected;
};

void expectRows(Connection& c, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(rows(c, k.sql), k.expected);
    }
}

class Dialect : public ::testing::Test {
  protected:
    void SetUp() override {
        c = openDemo();
        c->executeScript(R"(
            CREATE TABLE VIRNO.T_DIALETO (ID NUMBER NOT NULL, NOME VARCHAR2(20), VALOR NUMBER(10,2),
                                          QUANDO DATE, CONSTRAINT PK_T_DIALETO PRIMARY KEY (ID));
            INSERT INTO VIRNO.T_DIALETO VALUES (1, 'ação', 10, TO_DATE('02/01/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'));
            INSERT INTO VIRNO.T_DIALETO VALUES (2, 'Beta', 9, TO_DATE('01/01/2024', 'DD/MM/YYYY'));
            INSERT INTO VIRNO.T_DIALETO VALUES (3, NULL, 100, NULL);
        )");
    }
    std::unique_ptr<Connection> c;
};

TEST_F(Dialect, SchemaObjectsResolveWithoutRegardToCaseAndAliasesStayAliases) {
    expectRows(*c,
               {
                   {"select id from virno.t_dialeto where id = 1", {"1"}},
                   {"SELECT Id FROM Virno.T_Dialeto WHERE Id = 2", {"2"}},
                   {"SELECT VIRNO.T_DIALETO.ID FROM VIRNO.T_DIALETO WHERE ID = 3", {"3"}},
                   // An alias spelt like a schema still names its table.
                   {"SELECT virno.ID FROM VIRNO.T_DIALETO virno WHERE virno.ID = 1", {"1"}},
                   {"SELECT virno_pdv.CODIGO_PDV FROM (SELECT CODIGO_PDV FROM VIRNO_PDV.PDV WHERE "
                    "SEQUENCIAL_PDV = 11) virno_pdv",
                    {"1"}},
               });
}

TEST_F(Dialect, UnquotedResultNamesComeBackUpperCaseQuotedOnesAsWritten) {
    EXPECT_EQ(columnNames(*c,
                          "select id, nome apelido, count(1), \"Data\" from virno.t_dialeto "
                          "x, (select sysdate \"Data\" from dual) group by id, nome"),
              (std::vector<std::string>{"ID", "APELIDO", "COUNT(1)", "Data"}));
}

TEST_F(Dialect, DualAndSysdate) {
    Statement s = c->prepare("SELECT SYSDATE \"Data\" FROM DUAL");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnKind(0), ColumnKind::DateTime);
    const DateTime now = DateTime::now();
    const DateTime server = s.column(0).asDateTime();
    EXPECT_EQ(server.dateOnly(), now.dateOnly());
    EXPECT_FALSE(s.step());
    EXPECT_EQ(rows(*c, "SELECT DUMMY FROM DUAL"), (std::vector<std::string>{"X"}));
}

TEST_F(Dialect, SequenceValuesAreNeverGivenTwiceEvenAfterARollback) {
    c->execute("CREATE SEQUENCE VIRNO.SQ_TESTE START WITH 5 INCREMENT BY 5");
    EXPECT_EQ(c->scalar("SELECT VIRNO.SQ_TESTE.NEXTVAL FROM DUAL").asInteger(), 5);
    c->begin();
    EXPECT_EQ(c->scalar("SELECT virno.sq_teste.nextval FROM dual").asInteger(), 10);
    c->rollback();
    EXPECT_EQ(c->scalar("SELECT VIRNO.SQ_TESTE.NEXTVAL FROM DUAL").asInteger(), 15);
    EXPECT_EQ(c->scalar("SELECT VIRNO.SQ_TESTE.CURRVAL FROM DUAL").asInteger(), 15);
    // A failing block rolls its steps back, not the values it took.
    EXPECT_NE(errorCode(*c,
                        "BEGIN INSERT INTO VIRNO.T_DIALETO (ID) VALUES (VIRNO.SQ_TESTE.NEXTVAL); "
                        "INSERT INTO VIRNO.T_DIALETO (ID) VALUES (1); END;"),
              0);
    EXPECT_EQ(c->scalar("SELECT SQ_TESTE.NEXTVAL FROM DUAL").asInteger(), 25);
    EXPECT_EQ(errorCode(*c, "SELECT VIRNO.SQ_NAO_EXISTE.NEXTVAL FROM DUAL"), 2289);
}

// A sequence's start and step are integers: any other number is refused with the server's error,
// never taken in part or thrown as something else.
TEST_F(Dialect, ASequenceTakesOnlyIntegersForItsStartAndStep) {
    for (const char* number : {".1", "1.5", "1E3", "99999999999999999999"}) {
        SCOPED_TRACE(number);
        for (const char* clause : {"START WITH ", "INCREMENT BY "}) {
            EXPECT_EQ(
                errorCode(*c, std::string("CREATE SEQUENCE VIRNO.SQ_ERRADA ") + clause + number),
                kIntegerValueRequired.code);
        }
    }
    c->execute("CREATE SEQUENCE VIRNO.SQ_NEGATIVA START WITH -3 INCREMENT BY -1");
    EXPECT_EQ(c->scalar("SELECT VIRNO.SQ_NEGATIVA.NEXTVAL FROM DUAL").asInteger(), -3);
}

TEST_F(Dialect, RoutinesWithAndWithoutParenthesesAndProceduresInBlocks) {
    expectRows(*c, {
                       {"select VIRNO.PKG_VIRNO.Get_Empresa EMPRESA from dual", {"1"}},
                       {"select virno.pkg_virno.get_empresa() from dual", {"1"}},
                       {"select virno_mat.cnpj('11.222.333/0001-81') from dual", {"S"}},
                   });
    c->execute("BEGIN VIRNO.PKG_VIRNO.SET_EMPRESA(2); END;");
    EXPECT_EQ(c->currentCompany(), 2);
    c->execute("BEGIN virno.pkg_virno.set_empresa(:E); END;", {{"E", Value(3.0)}});
    EXPECT_EQ(c->scalar("SELECT VIRNO.PKG_VIRNO.GET_EMPRESA FROM DUAL").asInteger(), 3);
}

TEST_F(Dialect, BlocksAreAtomic) {
    c->execute(
        "BEGIN DELETE VIRNO.T_DIALETO WHERE ID = 1; UPDATE VIRNO.T_DIALETO SET NOME = 'x' "
        "WHERE ID = 2; END;");
    EXPECT_EQ(rows(*c, "SELECT ID, NOME FROM VIRNO.T_DIALETO ORDER BY ID"),
              (std::vector<std::string>{"2|x", "3|~"}));
    const int code = errorCode(*c,
                               "BEGIN DELETE VIRNO.T_DIALETO; INSERT INTO VIRNO.T_DIALETO (ID) "
                               "VALUES (NULL); END;");
    EXPECT_EQ(code, 1400);
    EXPECT_EQ(rows(*c, "SELECT COUNT(*) FROM VIRNO.T_DIALETO"), (std::vector<std::string>{"2"}));
    // Inside a transaction too: the block's failure leaves the transaction's own work.
    c->begin();
    c->execute("DELETE VIRNO.T_DIALETO WHERE ID = 2");
    EXPECT_EQ(errorCode(*c, "BEGIN DELETE VIRNO.T_DIALETO; DELETE VIRNO.NAO_EXISTE; END;"), 6550);
    EXPECT_TRUE(c->inTransaction());
    EXPECT_EQ(rows(*c, "SELECT ID FROM VIRNO.T_DIALETO"), (std::vector<std::string>{"3"}));
    c->rollback();
    EXPECT_EQ(rows(*c, "SELECT COUNT(*) FROM VIRNO.T_DIALETO"), (std::vector<std::string>{"2"}));
}

TEST_F(Dialect, DeleteWithoutFrom) {
    EXPECT_EQ(c->execute("DELETE VIRNO.T_DIALETO WHERE ID > 1"), 2);
    EXPECT_EQ(c->execute("delete virno.t_dialeto"), 1);
}

TEST_F(Dialect, RownumLimitsTheLevelWhereItStands) {
    expectRows(
        *c,
        {
            {"SELECT NVL(NOME, '-') FROM VIRNO.T_DIALETO WHERE ROWNUM = 1 AND ID >= 3", {"-"}},
            {"SELECT ID FROM VIRNO.T_DIALETO WHERE ROWNUM = 2", {}},
            {"SELECT COUNT(*) FROM (SELECT ID FROM VIRNO.T_DIALETO WHERE rownum <= 2)", {"2"}},
            {"SELECT COUNT(*) FROM (SELECT ID FROM VIRNO.T_DIALETO WHERE rownum < 3 AND ID > 1)",
             {"2"}},
            {"SELECT q.ID FROM (SELECT ID FROM VIRNO.T_DIALETO ORDER BY VALOR DESC) q WHERE rownum "
             "= 1",
             {"3"}},
            {"SELECT q.ID FROM (SELECT ID FROM VIRNO.T_DIALETO ORDER BY VALOR) q WHERE rownum <= 2",
             {"2", "1"}},
        });
    // The server numbers rows before it sorts them: that order has no equal here.
    EXPECT_EQ(errorCode(*c, "SELECT ID FROM VIRNO.T_DIALETO WHERE ROWNUM = 1 ORDER BY ID"), 3001);
    EXPECT_EQ(errorCode(*c, "SELECT COUNT(*) FROM VIRNO.T_DIALETO WHERE ROWNUM = 1"), 3001);
    EXPECT_EQ(errorCode(*c, "SELECT ID FROM VIRNO.T_DIALETO WHERE ROWNUM = 1 OR ID = 2"), 3001);
    EXPECT_EQ(errorCode(*c, "SELECT ROWNUM FROM VIRNO.T_DIALETO"), 3001);
}

class OuterJoin : public Dialect {
  protected:
    void SetUp() override {
        Dialect::SetUp();
        c->executeScript(R"(
            CREATE TABLE VIRNO.T_PAI (ID NUMBER, NOME VARCHAR2(10));
            CREATE TABLE VIRNO.T_FILHO (ID NUMBER, ID_PAI NUMBER, NOME VARCHAR2(10));
            CREATE TABLE VIRNO.T_NETO (ID NUMBER, ID_FILHO NUMBER, NOME VARCHAR2(10));
            INSERT INTO VIRNO.T_PAI VALUES (1, 'p1');
            INSERT INTO VIRNO.T_PAI VALUES (2, 'p2');
            INSERT INTO VIRNO.T_FILHO VALUES (10, 1, 'f10');
            INSERT INTO VIRNO.T_FILHO VALUES (11, 1, 'f11');
            INSERT INTO VIRNO.T_NETO VALUES (100, 10, 'n100');
        )");
    }
};

TEST_F(OuterJoin, MarkedTablesBecomeLeftJoins) {
    expectRows(
        *c,
        {
            {"SELECT P.NOME, F.NOME FROM VIRNO.T_PAI P, VIRNO.T_FILHO F WHERE P.ID = F.ID_PAI(+) "
             "ORDER BY 1, 2",
             {"p1|f10", "p1|f11", "p2|~"}},
            // The marked side may stand left, and an extra condition on the optional table stays
            // in the join.
            {"SELECT P.NOME, F.NOME FROM VIRNO.T_FILHO F, VIRNO.T_PAI P WHERE F.ID_PAI(+) = P.ID "
             "AND "
             "F.NOME(+) = 'f11' ORDER BY 1",
             {"p1|f11", "p2|~"}},
            // A chain: the grandchild joins to the optional child.
            {"SELECT P.NOME, F.NOME, N.NOME FROM VIRNO.T_NETO N, VIRNO.T_FILHO F, VIRNO.T_PAI P "
             "WHERE P.ID = F.ID_PAI(+) AND F.ID = N.ID_FILHO(+) ORDER BY 1, 2",
             {"p1|f10|n100", "p1|f11|~", "p2|~|~"}},
            // A plain condition on the optional table filters after the join, as on the server.
            {"SELECT P.NOME FROM VIRNO.T_PAI P, VIRNO.T_FILHO F WHERE P.ID = F.ID_PAI(+) AND F.ID "
             "IS "
             "NULL",
             {"p2"}},
            // Inside a sub-select, a level of its own; a text with (+) inside is left alone.
            {"SELECT COUNT(*), MAX('(+)') FROM (SELECT P.ID FROM VIRNO.T_PAI P, VIRNO.T_FILHO F "
             "WHERE "
             "P.ID = F.ID_PAI (+))",
             {"3|(+)"}},
        });
}

TEST_F(OuterJoin, ShapesThatCannotBeRewrittenNameTheConstruct) {
    const struct {
        const char* sql;
        int code;
    } cases[] = {
        {"SELECT 1 FROM VIRNO.T_PAI P, VIRNO.T_FILHO F WHERE P.ID = F.ID_PAI(+) OR P.ID = 2", 1719},
        {"SELECT 1 FROM VIRNO.T_PAI P, VIRNO.T_FILHO F, VIRNO.T_NETO N WHERE F.ID_PAI(+) = "
         "N.ID(+)",
         1468},
        {"SELECT 1 FROM VIRNO.T_PAI P, VIRNO.T_FILHO F WHERE P.ID = ID_PAI(+)", 3001},
        {"SELECT 1 FROM VIRNO.T_PAI P, VIRNO.T_FILHO F WHERE P.ID(+) = F.ID_PAI AND F.ID(+) = P.ID",
         1416},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        try {
            c->execute(k.sql);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), k.code);
            EXPECT_NE(std::string(e.what()).find("(+)"), std::string::npos) << e.what();
        }
    }
}

// NULL sorts as the largest value: last going up, first going down, wherever ORDER BY stands,
// unless the item says NULLS FIRST or NULLS LAST.
class NullOrder : public Dialect {
  protected:
    void SetUp() override {
        Dialect::SetUp();
        c->executeScript(R"(
            CREATE TABLE VIRNO.T_ORDEM (ID NUMBER, DESCRICAO VARCHAR2(20), GRUPO NUMBER);
            INSERT INTO VIRNO.T_ORDEM VALUES (1, 'Cheque', 1);
            INSERT INTO VIRNO.T_ORDEM VALUES (2, NULL, 1);
            INSERT INTO VIRNO.T_ORDEM VALUES (3, 'Dinheiro', NULL);
            INSERT INTO VIRNO.T_ORDEM VALUES (4, NULL, 2);
            INSERT INTO VIRNO.T_ORDEM VALUES (5, 'Boleto', 2);
        )");
    }
};

TEST_F(NullOrder, NullsSortAsTheLargestValueUnlessTheItemSaysWhere) {
    expectRows(
        *c,
        {
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO, ID", {"5", "1", "3", "2", "4"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO ASC, ID", {"5", "1", "3", "2", "4"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO DESC, ID", {"2", "4", "3", "1", "5"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY GRUPO DESC, ID DESC",
             {"3", "5", "4", "2", "1"}},
            {"select id from virno.t_ordem order by grupo, id", {"1", "2", "4", "5", "3"}},
            // Explicit places stay as written.
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO NULLS FIRST, ID",
             {"2", "4", "5", "1", "3"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO DESC NULLS LAST, ID",
             {"3", "1", "5", "2", "4"}},
            // Items by position and by alias, and expressions.
            {"SELECT ID, DESCRICAO FROM VIRNO.T_ORDEM ORDER BY 2 DESC, 1",
             {"2|~", "4|~", "3|Dinheiro", "1|Cheque", "5|Boleto"}},
            {"SELECT ID, GRUPO G FROM VIRNO.T_ORDEM ORDER BY G, ID",
             {"1|1", "2|1", "4|2", "5|2", "3|~"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY (GRUPO * 10), ID", {"1", "2", "4", "5", "3"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY DECODE(GRUPO, 2, NULL, GRUPO) DESC, ID",
             {"3", "4", "5", "1", "2"}},
            {"SELECT ID FROM VIRNO.T_ORDEM ORDER BY SUBSTR(DESCRICAO, 2, 3), ID",
             {"1", "3", "5", "2", "4"}},
        });
}

TEST_F(NullOrder, EveryLevelSortsNullsAsTheServer) {
    expectRows(
        *c,
        {
            // A sub-select's order, as ROWNUM reads it.
            {"SELECT ID FROM (SELECT ID FROM VIRNO.T_ORDEM ORDER BY DESCRICAO DESC, ID) WHERE "
             "ROWNUM <= 2",
             {"2", "4"}},
            {"SELECT ID FROM (SELECT ID FROM VIRNO.T_ORDEM ORDER BY GRUPO, ID) WHERE ROWNUM = 1",
             {"1"}},
            // The ORDER BY of a compound select.
            {"SELECT DESCRICAO FROM VIRNO.T_ORDEM WHERE ID <= 3 UNION SELECT DESCRICAO FROM "
             "VIRNO.T_ORDEM WHERE ID > 3 ORDER BY 1",
             {"Boleto", "Cheque", "Dinheiro", "~"}},
            {"SELECT DESCRICAO FROM VIRNO.T_ORDEM WHERE ID <= 3 UNION ALL SELECT DESCRICAO FROM "
             "VIRNO.T_ORDEM WHERE ID > 3 ORDER BY DESCRICAO DESC",
             {"~", "~", "Dinheiro", "Cheque", "Boleto"}},
            // The order of an analytic window, with and without a frame after it.
            {"SELECT ID, ROW_NUMBER() OVER (ORDER BY DESCRICAO, ID) FROM VIRNO.T_ORDEM ORDER BY ID",
             {"1|2", "2|4", "3|3", "4|5", "5|1"}},
            {"SELECT ID, FIRST_VALUE(ID) OVER (PARTITION BY GRUPO ORDER BY DESCRICAO DESC ROWS "
             "BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM VIRNO.T_ORDEM ORDER BY ID",
             {"1|2", "2|2", "3|3", "4|4", "5|4"}},
        });
}

// The list windows write their WHERE and ORDER BY parts after the select in parentheses; a click
// on a column title sorts by that column.
TEST_F(NullOrder, ListSortedByAColumnTitleShowsEmptyValuesAsTheServer) {
    const std::string list =
        lines({"SELECT * FROM( ", "  SELECT DESCRICAO FROM VIRNO.T_ORDEM", "   ORDER BY ID", ")",
               "/* Clausula WHERE */", "/* Clausula ORDER BY */"});
    EXPECT_EQ(rows(*c, list + "\nORDER BY \"DESCRICAO\""),
              (std::vector<std::string>{"Boleto", "Cheque", "Dinheiro", "~", "~"}));
    EXPECT_EQ(rows(*c, list + "\nORDER BY \"DESCRICAO\" DESC"),
              (std::vector<std::string>{"~", "~", "Dinheiro", "Cheque", "Boleto"}));
}

TEST_F(Dialect, Functions) {
    expectRows(
        *c,
        {
            {"SELECT NVL(NOME, 'vazio'), NVL(VALOR, 0) FROM VIRNO.T_DIALETO WHERE ID = 3",
             {"vazio|100"}},
            {"SELECT DECODE(ID, 1, 'um', 2, 'dois', 'outro') FROM VIRNO.T_DIALETO ORDER BY ID",
             {"um", "dois", "outro"}},
            {"SELECT DECODE(NOME, NULL, 'nulo', 'x') FROM VIRNO.T_DIALETO WHERE ID = 3", {"nulo"}},
            {"SELECT DECODE(5, 1, 'a') FROM DUAL", {"~"}},
            {"SELECT TO_CHAR(TO_DATE('31.12.2024 23:59:58', 'DD/MM/YYYY HH24:MI:SS'), 'DD/MM/YYYY "
             "HH24:MI:SS') FROM DUAL",
             {"31/12/2024 23:59:58"}},
            {"SELECT TO_DATE('01/02/2024', 'DD-MM-YYYY'), TO_DATE('2024 2 1', 'YYYY-MM-DD') FROM "
             "DUAL",
             {"2024-02-01 00:00:00|2024-02-01 00:00:00"}},
            {"SELECT TO_CHAR(1234.5, 'FM9,990.00'), TO_CHAR(0.5), TO_CHAR(7), TO_CHAR(-2.25) FROM "
             "DUAL",
             {"1,234.50|.5|7|-2.25"}},
            {"SELECT TRUNC(QUANDO), TRUNC(QUANDO, 'MM'), TRUNC(-7.9), TRUNC(7.99, 1) FROM "
             "VIRNO.T_DIALETO "
             "WHERE ID = 1",
             {"2024-01-02 00:00:00|2024-01-01 00:00:00|-7|7.9"}},
            {"SELECT RPAD('ab', 4, '*'), LPAD('ab', 5, 'xy'), RPAD('ação', 2), LPAD('x', 0) FROM "
             "DUAL",
             {"ab**|xyxab|aç|~"}},
            {"SELECT SUBSTR('ação!', 2, 2), SUBSTR('abc', -2), SUBSTR('abc', 0, 1), SUBSTR('abc', "
             "5) "
             "FROM DUAL",
             {"çã|bc|a|~"}},
            {"SELECT INSTR('ação ação', 'ção'), INSTR('abcabc', 'b', 1, 2), INSTR('abcabc', 'b', "
             "-1), "
             "INSTR('abc', 'z') FROM DUAL",
             {"2|5|5|0"}},
            {"SELECT LENGTH('ação'), LENGTH(NULL), LENGTH('') FROM DUAL", {"4|~|~"}},
            {"SELECT UPPER('ação é ñ ÿ'), LOWER('ÇÃO Ü'), Upper(NOME) FROM VIRNO.T_DIALETO WHERE "
             "ID = 1",
             {"AÇÃO É Ñ Ÿ|ção ü|AÇÃO"}},
            {"SELECT 'a' || NULL || 'b', NULL || NULL, ID || '-' || NOME, 1.5 || '' FROM "
             "VIRNO.T_DIALETO WHERE ID = 3",
             {"ab|~|3-|1.5"}},
            {"SELECT TRIM('  x  '), LTRIM('xxy', 'x'), REPLACE('a-b-c', '-'), TO_NUMBER(' 12.5 ') "
             "FROM DUAL",
             {"x|y|abc|12.5"}},
        });
}

TEST_F(Dialect, ToDateRejectsWhatTheServerRejects) {
    const struct {
        const char* value;
        const char* format;
        int code;
    } cases[] = {
        {"aa/01/2024", "DD/MM/YYYY", 1858},   {"01/13/2024", "DD/MM/YYYY", 1843},
        {"30/02/2024", "DD/MM/YYYY", 1847},   {"01/01/2024 24", "DD/MM/YYYY HH24", 1850},
        {"01/01/2024 9", "DD/MM/YYYY", 1830}, {"01/01/2024", "DD/MM/YYYY QQ", 1821},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        EXPECT_EQ(errorCode(*c, "SELECT TO_DATE(:V, :F) FROM DUAL",
                            {{"V", Value(k.value)}, {"F", Value(k.format)}}),
                  k.code);
    }
}

TEST_F(Dialect, EmptyTextIsNull) {
    c->execute("UPDATE VIRNO.T_DIALETO SET NOME = '' WHERE ID = 1");
    c->execute("UPDATE VIRNO.T_DIALETO SET NOME = :N WHERE ID = 2", {{"N", Value("")}});
    expectRows(*c, {
                       {"SELECT COUNT(*) FROM VIRNO.T_DIALETO WHERE NOME IS NULL", {"3"}},
                       {"SELECT COUNT(*) FROM VIRNO.T_DIALETO WHERE NOME = ''", {"0"}},
                       {"SELECT NVL(SUBSTR('abc', 4), 'nulo'), NVL(TRIM('   '), 'nulo') FROM DUAL",
                        {"nulo|nulo"}},
                   });
}

TEST_F(Dialect, LikeIsCaseSensitive) {
    expectRows(*c, {
                       {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME LIKE 'B%'", {"2"}},
                       {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME LIKE 'b%'", {}},
                       {"SELECT ID FROM VIRNO.T_DIALETO WHERE Upper(NOME) LIKE '%ÇÃ%'", {"1"}},
                   });
}

TEST_F(Dialect, NumbersCompareAsNumbersAndDatesInTimeOrder) {
    expectRows(
        *c, {
                {"SELECT ID FROM VIRNO.T_DIALETO WHERE VALOR > '9.5' ORDER BY VALOR", {"1", "3"}},
                {"SELECT ID FROM VIRNO.T_DIALETO ORDER BY VALOR", {"2", "1", "3"}},
                {"SELECT ID FROM VIRNO.T_DIALETO WHERE QUANDO > TO_DATE('01/01/2024 23:59:59', "
                 "'DD/MM/YYYY HH24:MI:SS')",
                 {"1"}},
            });
    Statement s =
        c->prepare("SELECT QUANDO, VALOR FROM VIRNO.T_DIALETO WHERE QUANDO < :D ORDER BY QUANDO");
    s.bind("d", Value(DateTime{2024, 1, 2, 9, 59, 59}));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnKind(0), ColumnKind::DateTime);
    EXPECT_EQ(s.columnKind(1), ColumnKind::Number);
    EXPECT_EQ(s.column(0), Value(DateTime{2024, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(s.step());
}

TEST_F(Dialect, NumbersDivideAndCompareAsOnTheServer) {
    expectRows(
        *c,
        {
            {"SELECT 10/4, 7/2*2, 10/2 FROM DUAL", {"2.5|7|5"}},
            {"SELECT ID / 2 METADE FROM VIRNO.T_DIALETO WHERE ID = 3", {"1.5"}},
            // A text compared with a number is read as a number.
            {"SELECT CODIGO FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE WHERE CODIGO < 5 ORDER BY CODIGO",
             {"01", "02", "03", "04"}},
            {"SELECT CODIGO FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE WHERE 1 = CODIGO", {"01"}},
            {"SELECT CODIGO FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE WHERE CODIGO IN (2, -1, 99) ORDER "
             "BY 1",
             {"02", "99"}},
            {"SELECT CODIGO FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE WHERE CODIGO BETWEEN 3 AND 4.5 "
             "ORDER "
             "BY 1",
             {"03", "04"}},
            {"SELECT COUNT(*) FROM VIRNO.T_DIALETO WHERE VALOR - 5 > -1 AND ID > 1", {"2"}},
            {"SELECT COUNT(*) FROM VIRNO.T_DIALETO WHERE ID NOT IN (1, 3)", {"1"}},
        });
    // A whole number bound into a text column is stored as the server writes it.
    c->execute("UPDATE VIRNO.T_DIALETO SET NOME = :N WHERE ID = 3", {{"N", Value(5.0)}});
    EXPECT_EQ(rows(*c, "SELECT NOME FROM VIRNO.T_DIALETO WHERE ID = 3"),
              (std::vector<std::string>{"5"}));
}

TEST_F(Dialect, ParametersByNameAndByPosition) {
    // A name used twice carries one value; names match without regard to case.
    Statement s = c->prepare(
        "SELECT ID FROM VIRNO.T_DIALETO WHERE ID = DECODE(:p_id, 0, ID, :P_ID) ORDER BY ID");
    EXPECT_EQ(s.parameterNames(), (std::vector<std::string>{"P_ID"}));
    s.bind("P_Id", Value(2.0));
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.column(0).asInteger(), 2);
    EXPECT_FALSE(s.step());
    s.bind(1, Value(0.0));
    int count = 0;
    while (s.step())
        ++count;
    EXPECT_EQ(count, 3);
    EXPECT_EQ(rows(*c, "select NOME from VIRNO.T_DIALETO where ID = :1", {{"1", Value(2.0)}}),
              (std::vector<std::string>{"Beta"}));
    EXPECT_THROW(s.bind("NAO_HA", Value(1)), DatabaseError);
}

TEST_F(Dialect, LineBreaksAndCommentsStay) {
    EXPECT_EQ(rows(*c, lines({"SELECT ID -- the key; NOT a ' quote",
                              "  FROM VIRNO.T_DIALETO /* x */", " WHERE ID = 1"})),
              (std::vector<std::string>{"1"}));
}

TEST_F(Dialect, ARepeatedStatementTextIsRewrittenOnce) {
    const std::string sql = "SELECT NOME FROM VIRNO.T_DIALETO WHERE ID = :ID";
    const auto before = c->stats();
    for (int i = 1; i <= 3; ++i)
        rows(*c, sql, {{"ID", Value(i)}});
    EXPECT_EQ(c->stats().translations - before.translations, 1u);
    EXPECT_EQ(c->stats().prepares - before.prepares, 1u);
}

}  // namespace
}  // namespace virno::engine

namespace virno::engine {
namespace {

TEST_F(Dialect, TextColumnsReportTheirWidth) {
    Statement s = c->prepare(
        "select rpad(' ',2) conector, lpad('x', 40, '*') valor, nome, id from virno.t_dialeto "
        "where 1 = 0");
    EXPECT_EQ(s.columnSize(0), 2);
    EXPECT_EQ(s.columnSize(1), 40);
    EXPECT_EQ(s.columnSize(2), 20);
    EXPECT_EQ(s.columnSize(3), 0);
    EXPECT_FALSE(s.step());
}

}  // namespace
}  // namespace virno::engine

namespace virno::engine {
namespace {

// A text result of SQL holds at most 4000 bytes on the server: RPAD and LPAD results longer than
// that are cut to it, on a character boundary, however wide the requested width.
TEST_F(Dialect, PaddedTextsStopAtTheServersTextLimit) {
    const struct {
        const char* expression;
        size_t bytes;
        size_t characters;
        const char* head;  // the result starts with it
        const char* tail;  // and ends with it
    } cases[] = {
        {"RPAD('x', 5000)", 4000, 4000, "x ", "  "},
        {"RPAD('x', 300000000, '*')", 4000, 4000, "x*", "**"},
        {"RPAD('x', 1e300, '*')", 4000, 4000, "x*", "**"},
        {"LPAD('x', 5000, '*')", 4000, 4000, "**", "**"},
        {"RPAD('x', 4000, '*')", 4000, 4000, "x*", "*"},
        {"LPAD('x', 4000, '*')", 4000, 4000, "**", "*x"},
        // Two-byte characters: the last one that would cross the limit is left out.
        {"RPAD('x', 5000, 'ç')", 3999, 2000, "xç", "çç"},
        {"RPAD('ação', 5000, 'ç')", 4000, 2001, "açãoç", "ç"},
        {"LPAD('ação', 2500, 'ã')", 4000, 2000, "ãã", "ãã"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.expression);
        const std::string sql = std::string("SELECT ") + k.expression + " FROM DUAL";
        const std::string text = c->scalar(sql).asText();
        EXPECT_EQ(text.size(), k.bytes);
        EXPECT_EQ(
            c->scalar("SELECT LENGTH(" + std::string(k.expression) + ") FROM DUAL").asInteger(),
            static_cast<std::int64_t>(k.characters));
        EXPECT_TRUE(text.starts_with(k.head)) << text.substr(0, 16);
        EXPECT_TRUE(text.ends_with(k.tail))
            << text.substr(text.size() - std::min<size_t>(16, text.size()));
    }
}

TEST_F(Dialect, PaddedColumnWidthsFollowTheTextLimit) {
    Statement s = c->prepare(
        "select rpad(' ', 300000000) a, lpad('x', 4001, '*') b, rpad('x', 4000) c, "
        "lpad('x', 12) d, rpad('x', 99999999999999999999) e from dual");
    EXPECT_EQ(s.columnSize(0), 4000);
    EXPECT_EQ(s.columnSize(1), 4000);
    EXPECT_EQ(s.columnSize(2), 4000);
    EXPECT_EQ(s.columnSize(3), 12);
    EXPECT_EQ(s.columnSize(4), 4000);
    ASSERT_TRUE(s.step());
    for (int i = 0; i < 5; ++i)
        EXPECT_LE(s.column(i).asText().size(), static_cast<size_t>(s.columnSize(i))) << i;
}

// Bytes that are not UTF-8 stay the bytes they were: no text function reads them as another
// encoding, and the valid characters around them are still converted.
TEST_F(Dialect, InvalidUtf8BytesPassThroughTextFunctionsUnchanged) {
    const struct {
        const char* what;
        const char* function;
        std::string input;
        std::string expected;
    } cases[] = {
        {"Latin-1 byte", "UPPER(:T)", "caf\xE9 a\xC3\xA7\xC3\xA3o", "CAF\xE9 A\xC3\x87\xC3\x83O"},
        {"Latin-1 byte", "LOWER(:T)", "\xC9T\xC9 \xC3\x87\xC3\x83O", "\xC9t\xC9 \xC3\xA7\xC3\xA3o"},
        {"cut sequence at the end", "UPPER(:T)", "ab\xC3", "AB\xC3"},
        {"cut sequence before a letter", "UPPER(:T)", "\xE2\x82z", "\xE2\x82Z"},
        {"stray continuation byte", "UPPER(:T)", "\x80x\xBF", "\x80X\xBF"},
        {"overlong slash", "UPPER(:T)",
         "\xC0\xAF"
         "a",
         "\xC0\xAF"
         "A"},
        {"overlong three bytes", "LOWER(:T)", "\xE0\x80\xC1Q", "\xE0\x80\xC1q"},
        {"encoded surrogate", "UPPER(:T)", "\xED\xA0\x80z", "\xED\xA0\x80Z"},
        {"beyond the last code point", "UPPER(:T)", "\xF4\x90\x80\x80q", "\xF4\x90\x80\x80Q"},
        {"byte that starts nothing", "LOWER(:T)", "\xFF\xFEW", "\xFF\xFEw"},
        {"characters counted around it", "SUBSTR(:T, 4)", "caf\xE9!", "\xE9!"},
        {"padded around it", "RPAD(:T, 3, '-')", "\xE9", "\xE9--"},
        {"trimmed around it", "TRIM(:T)", " \xE9 ", "\xE9"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        SCOPED_TRACE(k.function);
        EXPECT_EQ(
            c->scalar(std::string("SELECT ") + k.function + " FROM DUAL", {{"T", Value(k.input)}})
                .asText(),
            k.expected);
    }
}

}  // namespace
}  // namespace virno::engine
