// The suite's stored routines as the module calls them.
#include <gtest/gtest.h>

#include <cstdio>

#include "suitedb/cnpj.h"
#include "suitedb/suitedb.h"
#include "tests/support/demo_database.h"
#include "tests/support/demo_session.h"

namespace virno::suitedb {
namespace {

using engine::Value;

TEST(Cnpj, CheckDigitsOfNumericAndAlphanumericNumbers) {
    const struct {
        const char* typed;
        bool valid;
    } cases[] = {
        {"11.222.333/0001-81", true},  {"11222333000181", true},      {"11.222.333/0001-82", false},
        {"12.ABC.345/01DE-35", true},  {"12.abc.345/01de-35", true},  {"12.ABC.345/01DE-36", false},
        {"99.999.999/9999-62", true},  {"99.999.999/9999-99", false}, {"1122233300018", false},
        {"12.ABC.345/01DE-3A", false}, {"11.222.333/0001-8_", false}, {"", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        EXPECT_EQ(isValidCnpj(k.typed), k.valid);
    }
}

TEST(SuiteRoutines, PermissionFlagsFollowTheSessionUser) {
    auto c = testing::openDemo();
    const std::string sql =
        "SELECT virno.pkg_virno.get_NO_INSERT, virno.pkg_virno.get_NO_UPDATE, "
        "virno.pkg_virno.get_NO_DELETE FROM DUAL";
    const struct {
        const char* user;
        const char* flags;
    } cases[] = {{"VIRNO", "0|0|0"},
                 {"sem_insert", "1|0|0"},
                 {"SEM_UPDATE", "0|1|0"},
                 {"SEM_DELETE", "0|0|1"},
                 {"NINGUEM", "~|~|~"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.user);
        c->setUserName(k.user);
        EXPECT_EQ(testing::rows(*c, sql), (std::vector<std::string>{k.flags}));
    }
}

TEST(SuiteRoutines, ErrorTextsComeFromTheMostSpecificPattern) {
    auto c = testing::openDemo();
    const std::string sql = "select virno.pkg_erro.mensagem_erro(:1) mensagem from dual";
    const std::string duplicate =
        c->scalar(sql, {{"1", Value("ORA-00001: unique constraint "
                                    "(VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) "
                                    "violated")}})
            .asText();
    const std::string generic =
        c->scalar(sql, {{"1", Value("ORA-00001: unique constraint (VIRNO.OUTRA) violated")}})
            .asText();
    EXPECT_FALSE(duplicate.empty());
    EXPECT_EQ(duplicate.find("ORA-"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate, generic);
    EXPECT_EQ(c->scalar(sql, {{"1", Value("falha sem padrão")}}).asText(), "falha sem padrão");
    EXPECT_TRUE(c->scalar(sql, {{"1", Value()}}).isNull());
}

TEST(SuiteRoutines, InconsistenciesAreRecordedForTheCurrentCompanyAndCleared) {
    auto c = testing::openDemo();
    const std::string count = "SELECT COUNT(*) FROM VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO";
    const auto pending = [&](const char* where) {
        return c
            ->scalar(std::string("SELECT COUNT(*) FROM VIRNO_FIS.CONTABILIZACAO_PENDENTE ") + where)
            .asInteger();
    };
    c->setCurrentCompany(0);
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    EXPECT_EQ(c->scalar(count).asInteger(), pending(""));
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;");
    EXPECT_EQ(c->scalar(count).asInteger(), 0);
    c->setCurrentCompany(2);
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    EXPECT_EQ(c->scalar(count).asInteger(), pending("WHERE CODIGO_EMPRESA = 2"));
}

TEST(SuiteDatabase, AFileIsCreatedOnceAndReopenedWithItsData) {
    const std::string path = virno::testing::processTempFile("suite_reopen.db");
    const auto removeDatabase = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    };
    removeDatabase();
    {
        auto c = open(path, OpenMode::CreateDemo);
        c->execute(
            "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'Espécie' WHERE "
            "CODIGO_FORMA_PAGAMENTO = 1");
        EXPECT_EQ(c->scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL").asInteger(),
                  1000);
    }
    auto c = open(path, OpenMode::Existing);
    EXPECT_EQ(c->scalar("SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE "
                        "CODIGO_FORMA_PAGAMENTO = 1")
                  .asText(),
              "Espécie");
    EXPECT_EQ(c->scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL").asInteger(), 1001);
    EXPECT_EQ(c->scalar("select virno_mat.cnpj('11.222.333/0001-81') from dual").asText(), "S");
    c.reset();
    removeDatabase();
}

}  // namespace
}  // namespace virno::suitedb
