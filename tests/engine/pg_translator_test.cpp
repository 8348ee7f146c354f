// The translations for PostgreSQL: a few texts where their shape is the contract, and mainly
// statements run on a throw-away server, whose rows must be those the embedded engine gives for
// the same statement on the same data. The server's side runs on raw libpq, every bind a text of
// unknown type, as the driver binds them.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/translator.h"
#include "framework/C_FiltroGlobal2_sql.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia_sql.h"
#include "payment/U_CaixaPDV_sql.h"
#include "payment/U_FormaPagamentoPDVDetalhe_sql.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "tests/support/demo_database.h"
#include "tests/support/pg_cluster.h"

namespace virno::suitedb::scripts {
extern const std::string_view schema;
extern const std::string_view demo_data;
}  // namespace virno::suitedb::scripts

namespace virno::engine {
namespace {

using Rows = std::vector<std::string>;

const CatalogLookup kCatalog{
    [](const std::string& name) {
        return name == "VIRNO.PKG_VIRNO.GET_EMPRESA" || name == "VIRNO_MAT.CNPJ" ||
               name == "VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA";
    },
    [](const std::string&) { return false; }};

Translation forPostgres(std::string_view sql) {
    return translate(sql, kCatalog, TranslationTarget::Postgres);
}

// Each case pins the exact server text, spacing included. Binds are numbered by first appearance,
// so a repeated name reuses its number: :seq is $1 both times and :emp, met second, is $2.
// Unquoted columns and aliases are upper-cased while schema-qualified tables come lower-case. A
// package routine becomes one function whose name joins package and routine with '$', given ()
// when it has no arguments. The all-upper "QTDE" loses its quotes while "valido" keeps them.
TEST(PgTranslator, WritesTheServersNamesBindsAndFunctions) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"select p.codigo_pdv from virno_pdv.pdv p where p.sequencial_pdv = :seq and "
         "p.codigo_empresa = :emp and p.sequencial_pdv <> :seq",
         "SELECT P.CODIGO_PDV FROM virno_pdv.pdv P WHERE P.SEQUENCIAL_PDV=$1 AND "
         "P.CODIGO_EMPRESA=$2 AND P.SEQUENCIAL_PDV<>$1"},
        {"select virno.pkg_virno.get_empresa e, virno_mat.cnpj(:1) \"valido\", \"QTDE\" from dual",
         "SELECT virno.pkg_virno$get_empresa() E,virno_mat.cnpj($1) \"valido\",qtde FROM "
         "virno_dialect.dual"},
        {"select virno_pdv.sq_pdv.nextval, sysdate from dual",
         "SELECT nextval('virno_pdv.sq_pdv'),virno_dialect.sysdate() FROM virno_dialect.dual"},
        {"select nvl(a, 0), decode(b, 1, 'um', null, 'nada', 'outro') from t",
         "SELECT COALESCE(A,CAST(0 AS NUMERIC)),(CASE WHEN virno_dialect.num(B) IS NOT DISTINCT "
         "FROM CAST(1 AS NUMERIC) THEN 'um' WHEN B IS NULL THEN 'nada' ELSE 'outro' END) FROM T"},
        {"select a || b from t where c = 5",
         "SELECT virno_dialect.concat(virno_dialect.str(A),"
         "virno_dialect.str(B)) FROM T WHERE "
         "virno_dialect.num(C)=CAST(5 AS NUMERIC)"},
        {"select * from (select a from t)", "SELECT * FROM(SELECT A FROM T) virno_from_1"},
        {"create unique index virno_pdv.uk_x on virno_pdv.pdv (codigo_pdv)",
         "CREATE UNIQUE INDEX uk_x ON virno_pdv.pdv(CODIGO_PDV)"},
    };
    // The other cases fix these rules. NEXTVAL becomes nextval() on the quoted sequence name, and
    // DUAL and SYSDATE come from virno_dialect. Number literals are cast to NUMERIC while compared
    // columns go through virno_dialect.num. || goes through virno_dialect.concat over str(). A
    // derived table without an alias gets virno_from_1, and an index name loses its schema.
    for (const auto& k : cases) {
        // SCOPED_TRACE puts the source text into any failure message, so a failed case names
        // itself.
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(forPostgres(k.sql).sql, k.expected);
    }
}

// A definition gets CREATE SCHEMA IF NOT EXISTS in front, so its schema need not exist yet. Types
// are mapped (NUMBER(10) to numeric(10), VARCHAR2(20 CHAR) to varchar(20), DATE to timestamp(0),
// BLOB to bytea) and DEFAULT SYSDATE goes through virno_dialect. The foreign key leaves the CREATE
// TABLE and follows as its own ALTER TABLE, while the primary key stays inside. A lone ALTER TABLE
// gets no CREATE SCHEMA.
TEST(PgTranslator, DefinitionsComeAsWholeTextsThatMakeTheirSchema) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"CREATE TABLE VIRNO_MAT.T (ID NUMBER(10) NOT NULL, NOME VARCHAR2(20 CHAR) DEFAULT 'a', "
         "QUANDO DATE DEFAULT SYSDATE, FOTO BLOB, CONSTRAINT PK_T PRIMARY KEY (ID), "
         "CONSTRAINT FK_T_PAI FOREIGN KEY (ID) REFERENCES VIRNO_MAT.PAI (ID))",
         "CREATE SCHEMA IF NOT EXISTS virno_mat;CREATE TABLE virno_mat.t (id numeric(10) NOT NULL, "
         "nome varchar(20) DEFAULT 'a', quando timestamp(0) DEFAULT virno_dialect.sysdate(), foto "
         "bytea, CONSTRAINT PK_T PRIMARY KEY(ID));ALTER TABLE virno_mat.t ADD CONSTRAINT fk_t_pai "
         "FOREIGN KEY (id) REFERENCES virno_mat.pai (id)"},
        {"CREATE SEQUENCE VIRNO_MAT.SQ START WITH 1000 INCREMENT BY 1",
         "CREATE SCHEMA IF NOT EXISTS virno_mat;CREATE SEQUENCE virno_mat.sq START WITH 1000 "
         "INCREMENT BY 1"},
        {"ALTER TABLE VIRNO_MAT.T ADD CONSTRAINT FK_T FOREIGN KEY (PAI) REFERENCES VIRNO_MAT.PAI",
         "ALTER TABLE virno_mat.t ADD CONSTRAINT fk_t FOREIGN KEY (pai) REFERENCES virno_mat.pai"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(forPostgres(k.sql).sql, k.expected);
    }
}

// A BEGIN...END block becomes one step per statement. tr.parameters lists each name once, by first
// appearance, while each step numbers only its own binds from $1: the DELETE holds only :B, so B
// is $1 there though it is $2 in the UPDATE. A routine the catalog knows is run as a SELECT of its
// function, and the DELETE gains the FROM the server requires.
TEST(PgTranslator, BlockStepsNumberTheirOwnBindsAndCallProceduresBySelect) {
    const Translation tr = forPostgres(
        "BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA; UPDATE VIRNO.T SET A = "
        ":A WHERE B = :B; DELETE VIRNO.T WHERE B = :B; END;");
    ASSERT_EQ(tr.steps.size(), 3u);
    EXPECT_EQ(tr.parameters, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(tr.steps[0].sql,
              "SELECT virno_fis.pkg_inconsistencia_contabil$zera_inconsistencia()");
    EXPECT_TRUE(tr.steps[0].procedure.empty());
    EXPECT_EQ(tr.steps[1].sql, "UPDATE virno.t SET A=$1 WHERE B=$2");
    EXPECT_EQ(tr.steps[1].parameters, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(tr.steps[2].sql, "DELETE FROM virno.t WHERE B=$1");
    EXPECT_EQ(tr.steps[2].parameters, (std::vector<std::string>{"B"}));
}

// With no target the translator writes the embedded engine's text, which the Sqlite target must
// equal: NVL and :B stay as written, and the dotted table name becomes one quoted identifier.
TEST(PgTranslator, EmbeddedOutputIsUnchanged) {
    const char* sql = "select nvl(a, 0) from virno_pdv.pdv where b = :b";
    EXPECT_EQ(translate(sql, kCatalog).sql, "SELECT NVL(A,0) FROM \"VIRNO_PDV.PDV\" WHERE B=:B");
    EXPECT_EQ(translate(sql, kCatalog, TranslationTarget::Sqlite).sql,
              translate(sql, kCatalog).sql);
}

// ---------------------------------------------------------------------------------------------
// The server's side, on raw libpq.

using testing::PgSession;

// Rows of a statement, every bind a text of unknown type (an empty text is NULL).
Rows query(PgSession& pg, const std::string& sql, const std::vector<Value>& binds = {}) {
    // Binds go by position in the order given, which onServer and BlocksRunStepByStep make the
    // order of the translation's $n numbers.
    std::vector<PgSession::Parameter> params;
    for (const Value& v : binds) {
        const std::string text = v.asText();
        params.push_back(text.empty() ? std::nullopt : PgSession::Parameter(text));
    }
    return pg.rows(sql, params);
}

// A number as both engines' rows are compared: the server keeps a numeric's scale (10.00), the
// embedded engine writes the value (10).
std::string comparable(const std::string& value) {
    char* end = nullptr;
    const double number = std::strtod(value.c_str(), &end);
    // strtod must consume the whole text for it to count as a number; otherwise the value is
    // returned as it came, and so is an empty text.
    if (value.empty() || *end != '\0' || value == "~") return value;
    char text[64];
    // %.12g drops trailing zeros and a bare point, so the server's 10.00 becomes 10 and 9.50
    // becomes 9.5. Digits past the twelfth are rounded alike on both sides, since both engines'
    // rows pass through here.
    std::snprintf(text, sizeof text, "%.12g", number);
    return text;
}

// Each row is one text with its fields joined by '|'. Every field is normalised on its own and the
// bars are put back: '3|10.00|' splits into '3', '10.00' and '', and becomes '3|10|'.
Rows comparable(const Rows& rows) {
    Rows out;
    for (const std::string& row : rows) {
        std::string line;
        size_t from = 0;
        while (true) {
            const size_t bar = row.find('|', from);
            // With no bar left, npos as the length takes the rest of the row.
            line += comparable(row.substr(from, bar == std::string::npos ? bar : bar - from));
            if (bar == std::string::npos) break;
            line += '|';
            from = bar + 1;
        }
        out.push_back(line);
    }
    return out;
}

// A small table of texts, numbers, dates and NULLs, beside the demo data.
constexpr std::string_view kFixture = R"(
CREATE TABLE VIRNO.T_DIALETO (ID NUMBER NOT NULL, NOME VARCHAR2(20), VALOR NUMBER(10,2),
                              QUANDO DATE, CODIGO VARCHAR2(5), CONSTRAINT PK_T_DIALETO PRIMARY KEY (ID));
INSERT INTO VIRNO.T_DIALETO VALUES (1, 'ação', 10, TO_DATE('02/01/2024 10:00:00', 'DD/MM/YYYY HH24:MI:SS'), '05');
INSERT INTO VIRNO.T_DIALETO VALUES (2, 'Beta', 9.5, TO_DATE('01/01/2024', 'DD/MM/YYYY'), 'x');
INSERT INTO VIRNO.T_DIALETO VALUES (3, NULL, 100, NULL, '7');
INSERT INTO VIRNO.T_DIALETO VALUES (4, '', 0.25, TO_DATE('2023-12-31 23:59:58', 'YYYY-MM-DD HH24:MI:SS'), NULL);
)";

// Runs a script of the suite's dialect on the server, statement by statement as translated.
void runOnServer(PgSession& pg, std::string_view script) {
    // Each statement is translated alone, so one definition may reach execute as several server
    // statements in one text, such as CREATE SCHEMA followed by CREATE TABLE.
    for (const std::string& statement : splitScript(script))
        pg.execute(forPostgres(statement).sql);
}

// Runs each statement on both engines over the same data and compares their rows after comparable.
// The server session and the embedded connection are shared by every test in the suite. A write
// one test makes, such as the row BlocksRunStepByStep adds or a sequence step, happens on both
// sides, so later comparisons still agree.
class PgAgainstEmbedded : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const std::string uri = testing::processPgCluster().freshDatabase("translator");
        server_ = new PgSession(uri);
        // Installed twice: the script changes nothing the second time.
        server_->execute(std::string(kPostgresDialectScript));
        server_->execute(std::string(kPostgresDialectScript));
        // The dialect script must come before the schema, because translated definitions call
        // virno_dialect functions, such as the sysdate() a DEFAULT becomes.
        runOnServer(*server_, suitedb::scripts::schema);
        runOnServer(*server_, suitedb::scripts::demo_data);
        runOnServer(*server_, kFixture);
        // The released connection is deleted in TearDownTestSuite. The fixture runs on it too, so
        // both sides hold the demo data plus T_DIALETO.
        embedded_ = testing::openDemo().release();
        embedded_->executeScript(kFixture);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete embedded_;
    }

    struct Case {
        std::string sql;
        Parameters binds = {};
    };

    // tr.parameters gives the bind names in $n order, and each is looked up among the case's named
    // binds. A name the case lacks goes as a default Value; a name bound twice takes the later
    // value.
    static Rows onServer(const Case& k) {
        const Translation tr = forPostgres(k.sql);
        std::vector<Value> binds;
        for (const std::string& name : tr.parameters) {
            Value value;
            for (const Parameter& p : k.binds) {
                if (p.name == name) value = p.value;
            }
            binds.push_back(value);
        }
        return comparable(query(*server_, tr.sql, binds));
    }

    static Rows onEmbedded(const Case& k) {
        // The embedded engine gets the untranslated text and the named binds as they are.
        return comparable(testing::rows(*embedded_, k.sql, k.binds));
    }

    // The embedded rows are taken outside the try, so an embedded failure ends the test there. A
    // server failure is recorded for its case alone, and the next case still runs.
    static void expectSameRows(const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.sql);
            const Rows expected = onEmbedded(k);
            try {
                EXPECT_EQ(onServer(k), expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    static PgSession* server_;
    static Connection* embedded_;
};
PgSession* PgAgainstEmbedded::server_ = nullptr;
Connection* PgAgainstEmbedded::embedded_ = nullptr;

// A matching count for every table, plus three whole tables, shows the translated schema and
// demo-data scripts loaded the same rows. LENGTH(LOGOTIPO) compares the binary logos by their
// size.
TEST_F(PgAgainstEmbedded, TheWholeDemoDatabaseLoads) {
    std::vector<Case> cases;
    for (const char* table :
         {"VIRNO_FIS.EMPRESA", "VIRNO_FIN.ESPECIE_COBRANCA", "VIRNO_FIN.TIPO_BAIXA",
          "VIRNO_FIN.HISTORICO_BANCARIO", "VIRNO_FIN.MEIO_PAGAMENTO_NFE",
          "VIRNO_FIN.V_MEIO_PAGAMENTO_NFE", "VIRNO_PDV.FORMA_PAGAMENTO", "VIRNO_PDV.PDV",
          "VIRNO_PDV.CUPOM", "VIRNO_PDV.FECHAMENTO", "VIRNO_PDV.ABERTURA",
          "VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO", "VIRNO_PDV.PARAMETRO_EMPRESA", "VIRNO.CONFIG_VIRNO",
          "VIRNO.USUARIO_PERMISSAO", "VIRNO.ERRO_MENSAGEM"}) {
        cases.push_back({std::string("SELECT COUNT(1) FROM ") + table});
    }
    cases.push_back({"SELECT CODIGO_EMPRESA, LENGTH(LOGOTIPO) FROM VIRNO_FIS.EMPRESA ORDER BY 1"});
    cases.push_back({"SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY ID_FORMA_PAGAMENTO"});
    cases.push_back({"SELECT * FROM VIRNO_PDV.CUPOM ORDER BY ID_CUPOM"});
    expectSameRows(cases);
}

// These cases follow Oracle's rule that an empty text is NULL. Row 4, inserted with '', answers
// NOME IS NULL, and NOME = '' matches no row. A function with an empty result, such as
// SUBSTR('abc', 5), makes NVL give its fallback, and concatenation skips NULLs, so 'a' || NULL ||
// '' || 'b' gives 'ab'.
TEST_F(PgAgainstEmbedded, EmptyTextIsNullInLiteralsBindsAndResults) {
    expectSameRows({
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME IS NULL ORDER BY ID"},
        {"SELECT COUNT(1) FROM VIRNO.T_DIALETO WHERE NOME = ''"},
        {"SELECT NVL(:V, 'vazio') FROM DUAL", {{"V", Value("")}}},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME = :V", {{"V", Value("")}}},
        {"SELECT NVL(SUBSTR('abc', 5), 'a'), NVL(TRIM('   '), 'b'), NVL(REPLACE('aa', 'a'), 'c'), "
         "NVL(RPAD('x', 0), 'd'), NVL(LTRIM('xx', 'x'), 'e') FROM DUAL"},
        {"SELECT 'a' || NULL || '' || 'b', NVL('' || '', 'f') FROM DUAL"},
        {"SELECT NOME || '-' || VALOR || '-' || QUANDO FROM VIRNO.T_DIALETO ORDER BY ID"},
    });
}

// Ascending order puts NULLs last and descending order first. Over the four fixture rows, ORDER BY
// QUANDO DESC gives row 3's NULL first, then 1, 2 and 4 by date. NULLS FIRST, when written, must
// be honoured.
TEST_F(PgAgainstEmbedded, NullsSortAsTheServerSortsThem) {
    expectSameRows({
        {"SELECT ID FROM VIRNO.T_DIALETO ORDER BY NOME, ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO ORDER BY NOME DESC, ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO ORDER BY QUANDO DESC"},
        {"SELECT ID FROM VIRNO.T_DIALETO ORDER BY CODIGO NULLS FIRST, ID"},
    });
}

// CODIGO is text, and compared with a number it is read as one: CODIGO = 5 finds row 1 by its
// '05', and CODIGO > 6 finds row 3 by its '7'. A number bound as text, such as '9.5' or '2', is
// compared as a number. 7 / 2 checks that integer literals divide alike, and VALOR LIKE '1%'
// matches 10 and 100 by their text.
TEST_F(PgAgainstEmbedded, TextsAndNumbersCompareAsNumbers) {
    expectSameRows({
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE CODIGO = 5"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE CODIGO > 6 ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE CODIGO <> -5 ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE CODIGO IN (5, 7) ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE VALOR = :V", {{"V", Value(10.0)}}},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE VALOR > :V ORDER BY ID", {{"V", Value("9.5")}}},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE ID = :V", {{"V", Value("2")}}},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE VALOR BETWEEN 1 AND 50 ORDER BY ID"},
        {"SELECT ID, VALOR / 4, 7 / 2 FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME LIKE 'B%'"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE NOME LIKE 'b%'"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE VALOR LIKE '1%' ORDER BY ID"},
    });
}

// DECODE without a default gives NULL where nothing matches, and a NULL search matches a NULL
// value. With :P at 0 the condition becomes ID = ID and keeps every row; at 3 it keeps row 3
// alone. Both :P occurrences share one server number.
TEST_F(PgAgainstEmbedded, DecodeWithAnyNumberOfArguments) {
    expectSameRows({
        {"SELECT ID, DECODE(ID, 1, 'um') FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT ID, DECODE(NOME, NULL, 'sem nome', NOME) FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT ID, DECODE(ID, 1, 'um', 2, 'dois', 3, 'três', 'outro') FROM VIRNO.T_DIALETO "
         "ORDER BY ID"},
        {"SELECT ID, DECODE(CODIGO, 5, 'cinco', 7, 'sete') FROM VIRNO.T_DIALETO WHERE ID <> 2 "
         "ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE ID = DECODE(:P, 0, ID, :P) ORDER BY ID",
         {{"P", Value(0.0)}}},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE ID = DECODE(:P, 0, ID, :P) ORDER BY ID",
         {{"P", Value(3.0)}}},
        {"SELECT NVL2(NOME, 'tem', 'não tem') FROM VIRNO.T_DIALETO ORDER BY ID"},
    });
}

// The ordered subquery's rows are numbered after ordering, so ROWNUM <= 2 keeps the two highest
// IDs. In the (+) join no fixture VALOR equals an ID, so each A row comes back with a NULL B.ID,
// which only an outer join keeps.
TEST_F(PgAgainstEmbedded, RownumLimitsAndOuterJoins) {
    expectSameRows({
        {"SELECT * FROM (SELECT ID FROM VIRNO.T_DIALETO ORDER BY ID DESC) WHERE ROWNUM <= 2"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE ROWNUM = 1 AND ID = 3"},
        {"SELECT COUNT(1) FROM (SELECT ID FROM VIRNO.T_DIALETO WHERE ROWNUM < 3)"},
        {"SELECT A.ID, B.ID FROM VIRNO.T_DIALETO A, VIRNO.T_DIALETO B WHERE A.ID = B.VALOR(+) "
         "ORDER BY A.ID"},
        {std::string(payment::kMainTableSql)},
    });
}

// The quoted "h" passes through the mask as text, and TO_DATE must accept a one-digit day, month
// and hour ('5/6/2023 7:08'). TRUNC cuts to day, month and year. The bound DateTime{2024, 1, 1}
// finds row 2, whose TO_DATE carried no time.
TEST_F(PgAgainstEmbedded, DatesAndNumbersInTheModulesFormats) {
    expectSameRows({
        {"SELECT TO_CHAR(QUANDO, 'DD/MM/YYYY HH24:MI:SS'), TO_CHAR(QUANDO), TO_CHAR(QUANDO, "
         "'YYYY-MM-DD \"h\" HH12 yy') FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE QUANDO >= TO_DATE('01-01-2024', 'DD-MM-YYYY') "
         "ORDER BY ID"},
        {"SELECT TO_CHAR(TO_DATE(:D, 'DD/MM/YYYY'), 'YYYY-MM-DD HH24:MI:SS') FROM DUAL",
         {{"D", Value("25/12/2023")}}},
        {"SELECT TO_CHAR(TO_DATE('5/6/2023 7:08', 'DD/MM/YYYY HH24:MI'), 'DD/MM/YYYY HH24:MI:SS') "
         "FROM DUAL"},
        {"SELECT TRUNC(QUANDO), TRUNC(QUANDO, 'MM'), TRUNC(QUANDO, 'YYYY') FROM VIRNO.T_DIALETO "
         "ORDER BY ID"},
        {"SELECT TRUNC(VALOR / 3, 2), TRUNC(-7.9), TO_NUMBER('12.50'), TO_CHAR(VALOR), "
         "TO_CHAR(VALOR, '9,999.99') FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT ID FROM VIRNO.T_DIALETO WHERE QUANDO = :D", {{"D", Value(DateTime{2024, 1, 1})}}},
    });
}

// Lengths and positions count characters, not bytes, so LENGTH of the bound 'çaé' is 3. SUBSTR
// with -2 counts from the end. INSTR with -1 searches backwards, finding the second 'b' from the
// end of 'abcabc' at 2, and INSTR from 4 finds 'c' at 6.
TEST_F(PgAgainstEmbedded, TextFunctionsByCharacters) {
    expectSameRows({
        {"SELECT UPPER(NOME), LOWER(NOME), LENGTH(NOME), SUBSTR(NOME, 2), SUBSTR(NOME, -2, 1), "
         "INSTR(NOME, 'a'), RPAD(NOME, 6, '*'), LPAD(NOME, 3) FROM VIRNO.T_DIALETO ORDER BY ID"},
        {"SELECT INSTR('abcabc', 'b', -1, 2), INSTR('abcabc', 'c', 4), INSTR('abc', 'z'), "
         "REPLACE('a-b-c', '-', '+'), RTRIM('xa..', '.'), LTRIM('  a') FROM DUAL"},
        {"SELECT UPPER(:T), SUBSTR(:T, 2, 2), LENGTH(:T) FROM DUAL", {{"T", Value("çaé")}}},
        {"SELECT RPAD(VALOR, 8, '0'), SUBSTR(ID, 1) FROM VIRNO.T_DIALETO ORDER BY ID"},
        {std::string(framework::kCriteriosSql)},
    });
}

// The modules' own statements, each with the binds it reads. kRegistrosPdvSql runs for two company
// codes, and PesquisaTipoBaixaSql takes its list of types as text spliced into the statement.
TEST_F(PgAgainstEmbedded, TheModulesStatements) {
    expectSameRows({
        {std::string(payment::kRegistrosPdvSql), {{"P_CODIGO_EMPRESA", Value(0.0)}}},
        {std::string(payment::kRegistrosPdvSql), {{"P_CODIGO_EMPRESA", Value(2.0)}}},
        {std::string(payment::kCupomOfflineAbertoSql), {{"P_SEQUENCIAL_PDV", Value(13.0)}}},
        {std::string(payment::kParametroWebServiceSql), {{"PSEQUENCIALPDV", Value(0.0)}}},
        {std::string(payment::kAberturaCaixaSql), {{"P_SEQUENCIAL_PDV", Value(11.0)}}},
        {std::string(payment::kCodigoSefazSql)},
        {payment::PesquisaTipoBaixaSql("'C','B'")},
        {std::string(payment::kHistoricoBancarioSql), {{"COD_HISTORICO", Value(101.0)}}},
        {std::string(payment::kMesmoTipoSql),
         {{"TIPO_PAGAMENTO", Value(8.0)}, {"ID_FORMA_PAGAMENTO", Value(1.0)}}},
        {std::string(framework::kInconsistenciasSql)},
    });
}

// Each case runs on the embedded engine and then on the server, so both sequences advance once per
// case and must give the same numbers.
TEST_F(PgAgainstEmbedded, SequencesGiveTheSameValues) {
    expectSameRows({
        {"SELECT VIRNO_PDV.SQ_PDV.NEXTVAL FROM DUAL"},
        {"SELECT VIRNO_PDV.SQ_PDV.CURRVAL, VIRNO_PDV.SQ_PDV.NEXTVAL FROM DUAL"},
    });
}

// The embedded engine runs the block whole; the server runs the translated steps. NULL; yields no
// step, so three statements make two. The steps share one explicit transaction, and a failure
// rolls it back so the shared session is not left inside it for later tests. VALOR ends at 4.5 * 2
// = 9 on both sides.
TEST_F(PgAgainstEmbedded, BlocksRunStepByStep) {
    const std::string block =
        "BEGIN INSERT INTO VIRNO.T_DIALETO (ID, NOME) VALUES (:ID, :NOME); "
        "UPDATE VIRNO.T_DIALETO SET VALOR = :VALOR * 2 WHERE ID = :ID; NULL; END;";
    const Parameters binds{{"ID", Value(50.0)}, {"NOME", Value("novo")}, {"VALOR", Value(4.5)}};
    embedded_->execute(block, binds);
    const Translation tr = forPostgres(block);
    ASSERT_EQ(tr.steps.size(), 2u);
    server_->execute("BEGIN");
    try {
        for (const BlockStep& step : tr.steps) {
            std::vector<Value> values;
            // Values are picked in the step's own parameter order, so in the UPDATE $1 is VALOR
            // and $2 is ID.
            for (const std::string& name : step.parameters) {
                for (const Parameter& p : binds) {
                    if (p.name == name) values.push_back(p.value);
                }
            }
            query(*server_, step.sql, values);
        }
        server_->execute("COMMIT");
    } catch (const std::exception& e) {
        server_->execute("ROLLBACK");
        FAIL() << e.what();
    }
    expectSameRows({{"SELECT ID, NOME, VALOR FROM VIRNO.T_DIALETO WHERE ID = 50"}});
}

// The server must report each violation with its SQLSTATE (23505 for a unique key, 23503 for a
// foreign key) and the constraint under its lower-case schema and name. Every statement here
// fails, so none of them changes the shared data.
TEST_F(PgAgainstEmbedded, KeysKeepTheirNamesOnTheServer) {
    const struct {
        const char* sql;
        const char* failure;
    } cases[] = {
        {"INSERT INTO VIRNO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO) VALUES (1, 'x')",
         "23505 virno_fin.pk_especie_cobranca"},
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET CODIGO_FORMA_PAGAMENTO = 2 WHERE "
         "CODIGO_FORMA_PAGAMENTO = 1",
         "23505 virno_pdv.uk_forma_pagamento_codigo"},
        {"UPDATE VIRNO_PDV.PDV SET CODIGO_EMPRESA = 99 WHERE SEQUENCIAL_PDV = 11",
         "23503 virno_pdv.fk_pdv_empresa"},
        {"DELETE VIRNO_FIN.ESPECIE_MOVIMENTO", "23503 virno_fin.fk_historico_especie_mov"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const testing::PgFailure failure = server_->failure(forPostgres(k.sql).sql);
        EXPECT_EQ(failure.state + " " + failure.schema + "." + failure.constraint, k.failure);
    }
}

}  // namespace
}  // namespace virno::engine
