// Every failure reaches the caller in the server's form, with the engine's own text kept after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/error.h"
#include "suitedb/suitedb.h"
#include "tests/support/demo_database.h"

namespace virno::engine {
namespace {

struct Failure {
    const char* what;
    const char* sql;
    Parameters parameters;
    int code;
    const char* serverText;
};

class Errors : public ::testing::Test {
  protected:
    void SetUp() override {
        c = testing::openDemo();
        c->registerRoutine("VIRNO.PKG_TESTE.RECUSA", RoutineKind::Procedure,
                           [](Connection&, const std::vector<Value>&) -> Value {
                               raise(20001, "Operação recusada pela regra do teste");
                           });
        c->execute("CREATE TABLE VIRNO.T_ERRO (ID NUMBER, NOME VARCHAR2(3), QUANDO DATE)");
    }

    void expectFailure(const Failure& f) {
        SCOPED_TRACE(f.what);
        try {
            c->execute(f.sql, f.parameters);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), f.code);
            EXPECT_EQ(e.serverText(), f.serverText);
            EXPECT_EQ(std::string(e.what()).rfind(f.serverText, 0), 0u) << e.what();
        }
    }

    std::unique_ptr<Connection> c;
};

const char* kInsertPayment =
    "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, "
    "TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, "
    "CODIGO_FORMA_PGTO_SEFAZ) values (:ID, :CODIGO, :DESCRICAO, :TIPO, 1, 1, :HISTORICO, '99')";

Parameters payment(double id, double code, Value description, double kind, Value history = {}) {
    return {{"ID", Value(id)},
            {"CODIGO", Value(code)},
            {"DESCRICAO", description},
            {"TIPO", Value(kind)},
            {"HISTORICO", history}};
}

TEST_F(Errors, ConstraintsAndKindsFailAsOnTheServer) {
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
    for (const Failure& f : failures)
        expectFailure(f);
}

TEST_F(Errors, TheEnginesOwnTextFollowsTheServersText) {
    try {
        c->execute("SELECT * FROM VIRNO_PDV.NAO_EXISTE");
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_NE(e.technical().find("no such table: VIRNO_PDV.NAO_EXISTE"), std::string::npos);
        EXPECT_EQ(std::string(e.what()), e.serverText() + "\n" + e.technical());
    }
}

TEST_F(Errors, AFailedStatementChangesNothing) {
    EXPECT_THROW(c->execute("UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET TIPO_PAGAMENTO = 7"),
                 DatabaseError);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE TIPO_PAGAMENTO = 7")
                  .asInteger(),
              1);
}

TEST_F(Errors, AMissingDatabaseFileIsAnErrorNotANewDatabase) {
    const std::string path = ::testing::TempDir() + "/nao_existe.db";
    std::remove(path.c_str());
    try {
        suitedb::open(path, suitedb::OpenMode::Existing);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154);
    }
    EXPECT_FALSE(std::ifstream(path).good());
}

}  // namespace
}  // namespace virno::engine

namespace virno::engine {
namespace {

TEST_F(Errors, InjectedFaultsStrikeTheChosenStatementOnly) {
    c->injectFault({"insert into virno.t_erro", 2});
    c->injectFault({"COMMIT", 1, 3114, "not connected to ORACLE"});
    c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (1)");
    try {
        c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (2)");
        FAIL() << "no fault";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.serverText(), "ORA-03113: end-of-file on communication channel");
    }
    c->execute("INSERT INTO VIRNO.T_ERRO (ID) VALUES (3)");
    c->begin();
    c->execute("DELETE VIRNO.T_ERRO");
    EXPECT_THROW(c->commit(), DatabaseError);
    c->rollback();
    EXPECT_EQ(testing::rows(*c, "SELECT ID FROM VIRNO.T_ERRO ORDER BY ID"),
              (std::vector<std::string>{"1", "3"}));
}

}  // namespace
}  // namespace virno::engine
