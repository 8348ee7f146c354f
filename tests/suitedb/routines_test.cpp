// The suite's stored routines as the module calls them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "suitedb/cnpj.h"
#include "suitedb/suitedb.h"
#include "tests/suitedb/routine_cases.h"
#include "tests/support/demo_database.h"
#include "tests/support/demo_session.h"

namespace virno::suitedb {
namespace {

using engine::Value;

TEST(Cnpj, CheckDigitsOfNumericAndAlphanumericNumbers) {
    for (const auto& k : cases::kCnpj) {
        SCOPED_TRACE(k.typed);
        // The C++ check must accept and reject the same numbers as the stored routine in both
        // engines.
        EXPECT_EQ(isValidCnpj(k.typed), k.valid);
    }
}

TEST(SuiteRoutines, CnpjCheckAnswersSOrN) {
    auto c = testing::openDemo();
    // The bind ":1" is filled by the entry named "1".
    const std::string sql = "select virno_mat.cnpj(:1) from dual";
    for (const auto& k : cases::kCnpj) {
        SCOPED_TRACE(k.typed);
        EXPECT_EQ(c->scalar(sql, {{"1", Value(k.typed)}}).asText(), k.valid ? "S" : "N");
    }
    // Value() is NULL, and the routine answers "N" for it.
    EXPECT_EQ(c->scalar(sql, {{"1", Value()}}).asText(), "N");
}

TEST(SuiteRoutines, PermissionFlagsFollowTheSessionUser) {
    auto c = testing::openDemo();
    const std::string sql =
        "SELECT virno.pkg_virno.get_NO_INSERT, virno.pkg_virno.get_NO_UPDATE, "
        "virno.pkg_virno.get_NO_DELETE FROM DUAL";
    for (const auto& k : cases::kPermissions) {
        SCOPED_TRACE(k.user);
        // The user is set in the case's own letter case (for example, "sem_insert"), so the
        // routine must upper-case it before the lookup.
        c->setUserName(k.user);
        EXPECT_EQ(testing::rows(*c, sql), (std::vector<std::string>{k.flags}));
    }
}

TEST(SuiteRoutines, ErrorTextsComeFromTheMostSpecificPattern) {
    auto c = testing::openDemo();
    const std::string sql = "select virno.pkg_erro.mensagem_erro(:1) mensagem from dual";
    // The demo data's own patterns are used here, not the case rows.
    const std::string duplicate =
        c->scalar(sql, {{"1", Value("ORA-00001: unique constraint "
                                    "(VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) "
                                    "violated")}})
            .asText();
    const std::string generic =
        c->scalar(sql, {{"1", Value("ORA-00001: unique constraint (VIRNO.OUTRA) violated")}})
            .asText();
    EXPECT_FALSE(duplicate.empty());
    // The specific message must replace the raw text; it must not contain the database's error
    // code.
    EXPECT_EQ(duplicate.find("ORA-"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate, generic);
    // A text that matches no pattern comes back unchanged.
    EXPECT_EQ(c->scalar(sql, {{"1", Value("falha sem padrão")}}).asText(), "falha sem padrão");
    EXPECT_TRUE(c->scalar(sql, {{"1", Value()}}).isNull());
}

TEST(SuiteRoutines, ErrorTextsFollowThePatternsByPriorityThenId) {
    auto c = testing::openDemo();
    // The demo patterns are cleared so that only the case rows decide the winner.
    c->execute("DELETE FROM VIRNO.ERRO_MENSAGEM");
    for (const auto& row : cases::kErrorPatterns) {
        c->execute(
            "INSERT INTO VIRNO.ERRO_MENSAGEM (ID_ERRO_MENSAGEM, PADRAO, MENSAGEM, PRIORIDADE) "
            "VALUES (:1, :2, :3, :4)",
            {{"1", Value(std::int64_t{row.id})},
             {"2", Value(row.pattern)},
             {"3", Value(row.message)},
             {"4", row.priority ? Value(row.priority) : Value()}});
    }
    const std::string sql = "select virno.pkg_erro.mensagem_erro(:1) mensagem from dual";
    for (const auto& k : cases::kErrorTexts) {
        SCOPED_TRACE(k.raw ? k.raw : "NULL");
        const Value message = c->scalar(sql, {{"1", k.raw ? Value(k.raw) : Value()}});
        // A nullptr message in the case means the routine must return NULL.
        if (k.message) {
            EXPECT_EQ(message.asText(), k.message);
        } else {
            EXPECT_TRUE(message.isNull());
        }
    }
}

TEST(SuiteRoutines, TheCompanySetIsTheCompanyRead) {
    auto c = testing::openDemo();
    for (const auto& k : cases::kCompanies) {
        SCOPED_TRACE(k.argument ? k.argument : "NULL");
        // The company is set through an anonymous block with the named bind :E; NULL arrives as
        // Value().
        c->execute("BEGIN VIRNO.PKG_VIRNO.SET_EMPRESA(:E); END;",
                   {{"E", k.argument ? Value(k.argument) : Value()}});
        // For example, "3.6" reads back as 4 and NULL reads back as 0, as on the server.
        EXPECT_EQ(c->scalar("SELECT VIRNO.PKG_VIRNO.GET_EMPRESA FROM DUAL").asInteger(), k.company);
    }
}

TEST(SuiteRoutines, InconsistenciesFollowTheCompanyInDateOrder) {
    auto c = testing::openDemo();
    // The demo's pending rows are removed, so that the recorded rows come only from kPending.
    c->execute("DELETE FROM VIRNO_FIS.CONTABILIZACAO_PENDENTE");
    for (const auto& row : cases::kPending) {
        c->execute(
            "INSERT INTO VIRNO_FIS.CONTABILIZACAO_PENDENTE (ID_CONTABILIZACAO_PENDENTE, "
            "CODIGO_EMPRESA, DATA, DOCUMENTO) VALUES (:1, :2, TO_DATE(:3, 'YYYY-MM-DD'), :4)",
            {{"1", Value(std::int64_t{row.id})},
             {"2", Value(std::int64_t{row.company})},
             {"3", Value(row.date)},
             {"4", Value(row.document)}});
    }
    const std::string recorded =
        "SELECT CODIGO_EMPRESA, DOCUMENTO FROM VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO "
        "ORDER BY DATA, DOCUMENTO";
    for (const auto& k : cases::kInconsistencies) {
        SCOPED_TRACE(k.company);
        // The company is set through the session here, not through SET_EMPRESA.
        c->setCurrentCompany(k.company);
        c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
        std::vector<std::string> expected;
        // Entries stop at the first nullptr; an empty list expects no rows.
        for (const char* row : k.recorded)
            if (row) expected.push_back(row);
        EXPECT_EQ(testing::rows(*c, recorded), expected);
        c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;");
        EXPECT_EQ(testing::rows(*c, recorded), std::vector<std::string>{});
    }
}

TEST(SuiteRoutines, InconsistenciesAreRecordedForTheCurrentCompanyAndCleared) {
    auto c = testing::openDemo();
    const std::string count = "SELECT COUNT(*) FROM VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO";
    const auto pending = [&](const char* where) {
        return c
            ->scalar(std::string("SELECT COUNT(*) FROM VIRNO_FIS.CONTABILIZACAO_PENDENTE ") + where)
            .asInteger();
    };
    // With company 0, one row is recorded for each pending row.
    c->setCurrentCompany(0);
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    EXPECT_EQ(c->scalar(count).asInteger(), pending(""));
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia; END;");
    EXPECT_EQ(c->scalar(count).asInteger(), 0);
    c->setCurrentCompany(2);
    c->execute("BEGIN VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia; END;");
    // With company 2, only that company's pending rows are counted and recorded.
    EXPECT_EQ(c->scalar(count).asInteger(), pending("WHERE CODIGO_EMPRESA = 2"));
}

TEST(SuiteDatabase, AFileIsCreatedOnceAndReopenedWithItsData) {
    const std::string path = virno::testing::processTempFile("suite_reopen.db");
    // The database file is removed together with its "-wal" and "-shm" side files.
    const auto removeDatabase = [&] {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    };
    // Removing the files first keeps a leftover file from an earlier run from being opened instead
    // of created.
    removeDatabase();
    {
        // The block closes this connection before the file is reopened.
        auto c = open(path, OpenMode::CreateDemo);
        c->execute(
            "UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET DESCRICAO = 'Espécie' WHERE "
            "CODIGO_FORMA_PAGAMENTO = 1");
        // On a freshly created demo, the first draw from the sequence gives 1000.
        EXPECT_EQ(c->scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL").asInteger(),
                  1000);
    }
    auto c = open(path, OpenMode::Existing);
    EXPECT_EQ(c->scalar("SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE "
                        "CODIGO_FORMA_PAGAMENTO = 1")
                  .asText(),
              "Espécie");
    // 1001 shows that the sequence position was kept in the file, not only the updated row.
    EXPECT_EQ(c->scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL").asInteger(), 1001);
    EXPECT_EQ(c->scalar("select virno_mat.cnpj('11.222.333/0001-81') from dual").asText(), "S");
    // The connection is closed before its files are removed.
    c.reset();
    removeDatabase();
}

}  // namespace
}  // namespace virno::suitedb
