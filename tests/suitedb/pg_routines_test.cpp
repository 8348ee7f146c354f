// The suite's stored routines and roles on a PostgreSQL server, through libpq, with the cases
// the embedded engine answers in routines_test.cpp.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text.h"
#include "engine/tokenizer.h"
#include "suitedb/suitedb.h"
#include "tests/suitedb/routine_cases.h"
#include "tests/support/pg_cluster.h"

namespace virno::suitedb::scripts {
extern const std::string_view postgres_routines;
}  // namespace virno::suitedb::scripts

namespace virno::suitedb {
namespace {

using testing::pgExecute;
using testing::processPgCluster;

// One password shared by the owner and every login role, so roleUri can build any of their URIs
// from the role name alone.
constexpr const char* kPassword = "senha-de-teste";
constexpr const char* kOwner = "virno_dono";
constexpr const char* kUsuarioGroup = "virno_usuario";
constexpr const char* kConsultaGroup = "virno_consulta";
// PostgreSQL's SQLSTATE for insufficient_privilege, which the permission cases compare against
// PgSession::failure's state.
constexpr const char* kInsufficientPrivilege = "42501";

using Parameter = testing::PgSession::Parameter;
using testing::PgSession;

// The URI of the same database for another role, logging in with its password.
std::string roleUri(const std::string& superuserUri, const std::string& role) {
    // The superuser URI must start with exactly this prefix: its length is cut off, and the rest
    // (host, port, database) is kept.
    const std::string superuser = "postgresql://postgres@";
    return "postgresql://" + role + ":" + kPassword + "@" + superuserUri.substr(superuser.size());
}

// A fresh database as a suite server has it: owned by a role that may create roles (not a
// superuser), holding the tables, the routines script and the roles script's grants.
class PgSuite : public ::testing::Test {
  protected:
    void SetUp() override {
        // The database name used below is taken from this URI as the text after its last '/'.
        superuser_ = processPgCluster().freshDatabase("routines");
        const std::string database = superuser_.substr(superuser_.rfind('/') + 1);
        // Roles belong to the whole cluster and outlive each test's database, so the role is
        // created only if missing; a plain CREATE ROLE would fail in the second test.
        pgExecute(superuser_, std::string("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles ") +
                                  "WHERE rolname = '" + kOwner + "') THEN CREATE ROLE " + kOwner +
                                  "; END IF; END $$");
        // The attributes and the password are reapplied every time, so they hold even when the
        // role came from an earlier test.
        pgExecute(superuser_, std::string("ALTER ROLE ") + kOwner + " LOGIN CREATEROLE PASSWORD '" +
                                  kPassword + "'");
        // Once the owner owns the database, the schema below is created by a role that is not a
        // superuser, as on a suite server.
        pgExecute(superuser_, "ALTER DATABASE " + database + " OWNER TO " + kOwner);
        // Sessions and psql log in as the owner through this URI, which carries the password.
        owner_ = roleUri(superuser_, kOwner);
        // The schema, the dialect's objects and the routines, as a new server database gets
        // them from its owner.
        const std::string ownerAddress =
            "postgresql://" + std::string(kOwner) + "@" +
            superuser_.substr(std::string("postgresql://postgres@").size());
        // ownerAddress carries no password, so it is passed on its own; the dialect's objects
        // exist before the roles script runs.
        suitedb::open(ownerAddress, OpenMode::CreateEmpty, kPassword);
        // With no -v variables the script must exit with status 0, or SetUp fails the test.
        ASSERT_EQ(runRolesScript(""), 0);
    }

    // Runs scripts/server-roles.sql with psql as the owner, with "-v usuario=... -v grupo=..."
    // when `arguments` gives them; returns psql's exit status.
    int runRolesScript(const std::string& arguments) {
        // The quotes keep the psql path, the URI and the script path whole for the shell.
        // `arguments` stays unquoted so that each -v becomes its own option. -X skips psqlrc, and
        // 2>&1 captures errors together with the output.
        const std::string command = std::string("'") + VIRNO_PSQL + "' -X -q -d '" + owner_ + "' " +
                                    arguments + " -f '" + VIRNO_SERVER_ROLES_SCRIPT + "' 2>&1";
        // With pclose as the deleter, the pipe is still closed if reading or the throw below
        // leaves the method early.
        std::unique_ptr<FILE, decltype(&pclose)> out(popen(command.c_str(), "r"), &pclose);
        if (!out) throw std::runtime_error("cannot run " + command);
        std::string output;
        char buffer[512];
        // Output is read in 512-byte pieces until end of file, so psql finishes before its status
        // is taken.
        while (std::fgets(buffer, sizeof buffer, out.get()))
            output += buffer;
        // The pointer is released first so that the deleter does not close the pipe a second time;
        // pclose returns psql's wait status.
        const int status = pclose(out.release());
        // The command and its output are printed only on failure, so a refused run can be
        // diagnosed.
        if (status != 0) std::fprintf(stderr, "%s\n%s", command.c_str(), output.c_str());
        // If psql did not exit normally (for example, it was killed by a signal), the result is
        // -1, which callers treat as failure just like any nonzero exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A login role in a group through the roles script, with the password an administrator
    // would set with \password; then a session as that user.
    PgSession login(const std::string& user, const std::string& group) {
        // Calling this again for an existing user reruns the script for that user; the last test
        // relies on this.
        if (runRolesScript("-v usuario=" + user + " -v grupo=" + group) != 0)
            throw std::runtime_error("the roles script did not make " + user);
        // The superuser sets the password after the script has made the role, so the session below
        // can log in with kPassword.
        pgExecute(superuser_, "ALTER ROLE " + user + " PASSWORD '" + kPassword + "'");
        return PgSession(roleUri(superuser_, user));
    }

    PgSession asOwner() { return PgSession(owner_); }

    // The superuser URI of this test's fresh database; roleUri derives the other URIs from it.
    std::string superuser_;
    // The owner's URI, password included, used by asOwner and by runRolesScript.
    std::string owner_;
};

TEST_F(PgSuite, PermissionFlagsFollowTheLoggedInUser) {
    PgSession owner = asOwner();
    for (const auto& k : cases::kPermissions) {
        // Users expected to have no permission row get none inserted, so the routines must answer
        // for a missing row.
        if (std::string_view(k.flags) == cases::kNoPermissionRow) continue;
        // The flags are single characters at offsets 0, 2 and 4; for example, "1|0|0" inserts "1",
        // "0" and "0".
        const std::string flags = k.flags;  // "I|U|D"
        // The row's user is stored upper case while the login role below is lower case, so the
        // routines must match the session user upper-cased.
        owner.execute("INSERT INTO virno.usuario_permissao VALUES ($1, $2, $3, $4)",
                      {engine::asciiUpper(k.user), flags.substr(0, 1), flags.substr(2, 1),
                       flags.substr(4, 1)});
    }
    for (const auto& k : cases::kPermissions) {
        SCOPED_TRACE(k.user);
        // For example, "SEM_UPDATE" logs in as role sem_update, and the routines must return the
        // "0|1|0" row that was stored for SEM_UPDATE.
        PgSession user = login(engine::asciiLower(k.user), kUsuarioGroup);
        EXPECT_EQ(user.rows("SELECT virno.pkg_virno$get_no_insert(), "
                            "virno.pkg_virno$get_no_update(), virno.pkg_virno$get_no_delete()"),
                  std::vector<std::string>{k.flags});
        // The session user is reported upper case whatever case the role was created with.
        EXPECT_EQ(user.scalar("SELECT virno.pkg_virno$get_usuario()"), engine::asciiUpper(k.user));
    }
}

TEST_F(PgSuite, TheCompanyIsKeptPerSession) {
    // Two sessions of the same group show whether the company belongs to the session or to the
    // role.
    PgSession first = login("empresa_a", kConsultaGroup);
    PgSession second = login("empresa_b", kConsultaGroup);
    const std::string read = "SELECT virno.pkg_virno$get_empresa()";
    // Before any set_empresa, the company reads 0.
    EXPECT_EQ(first.scalar(read), "0");
    for (const auto& k : cases::kCompanies) {
        SCOPED_TRACE(k.argument ? k.argument : "NULL");
        // A NULL argument is sent as std::nullopt; according to kCompanies it reads back as 0, and
        // "3.6" reads back as 4.
        first.execute("SELECT virno.pkg_virno$set_empresa($1)",
                      {k.argument ? Parameter(k.argument) : std::nullopt});
        EXPECT_EQ(first.scalar(read), std::to_string(k.company));
        // The second session still reads 0 after every set in the first one.
        EXPECT_EQ(second.scalar(read), "0");
    }
    // A company set for one transaction only leaves the setting empty once it ends: company 0.
    second.execute("BEGIN");
    // The third argument, true, makes the setting local to the open transaction.
    second.execute("SELECT set_config('virno.empresa', '5', true)");
    EXPECT_EQ(second.scalar(read), "5");
    second.execute("COMMIT");
    EXPECT_EQ(second.scalar(read), "0");
}

TEST_F(PgSuite, ErrorTextsFollowThePatternsByPriorityThenId) {
    PgSession owner = asOwner();
    for (const auto& row : cases::kErrorPatterns) {
        // The rows are written by the owner; a NULL priority is sent as std::nullopt.
        owner.execute("INSERT INTO virno.erro_mensagem VALUES ($1, $2, $3, $4)",
                      {std::to_string(row.id), row.pattern, row.message,
                       row.priority ? Parameter(row.priority) : std::nullopt});
    }
    PgSession user = login("consulta_erro", kConsultaGroup);
    for (const auto& k : cases::kErrorTexts) {
        SCOPED_TRACE(k.raw ? k.raw : "NULL");
        // For example, in "LADO_B antes de LADO_A" both patterns have priority 50, and id 7
        // (LADO_A) wins although LADO_B comes first in the text.
        EXPECT_EQ(user.scalar("SELECT virno.pkg_erro$mensagem_erro($1)",
                              {k.raw ? Parameter(k.raw) : std::nullopt}),
                  k.message ? Parameter(k.message) : std::nullopt);
    }
    // An empty raw text is no text, as on the suite's own server.
    EXPECT_EQ(user.scalar("SELECT virno.pkg_erro$mensagem_erro('')"), std::nullopt);
}

TEST_F(PgSuite, CnpjCheckDigitsOfNumericAndAlphanumericNumbers) {
    PgSession user = login("consulta_cnpj", kConsultaGroup);
    for (const auto& k : cases::kCnpj) {
        SCOPED_TRACE(k.typed);
        // The routine answers with the text "S" or "N", not a boolean.
        EXPECT_EQ(user.scalar("SELECT virno_mat.cnpj($1)", {k.typed}), k.valid ? "S" : "N");
    }
    // NULL gives "N", not NULL.
    EXPECT_EQ(user.scalar("SELECT virno_mat.cnpj($1)", {std::nullopt}), "N");
    // A number that is valid on its own becomes invalid ("N") once a non-ASCII letter follows it.
    EXPECT_EQ(user.scalar("SELECT virno_mat.cnpj($1)", {"11.222.333/0001-81 é"}), "N");
}

TEST_F(PgSuite, InconsistenciesAreRecordedForTheCurrentCompanyAndCleared) {
    PgSession owner = asOwner();
    for (const auto& row : cases::kPending) {
        // The pending rows are written as the owner, because the consulta group may not even read
        // that table.
        owner.execute(
            "INSERT INTO virno_fis.contabilizacao_pendente (id_contabilizacao_pendente, "
            "codigo_empresa, data, documento) VALUES ($1, $2, $3, $4)",
            {std::to_string(row.id), std::to_string(row.company), row.date, row.document});
    }
    // Replacing the routines keeps their grants.
    pgExecute(owner_, std::string(scripts::postgres_routines));
    // The user logs in only after the routines have been replaced, so the grants are checked on
    // the new routines.
    PgSession user = login("usuario_contabil", kUsuarioGroup);
    const std::string recorded =
        "SELECT codigo_empresa, documento FROM virno_fis.inconsistencia_contabilizacao "
        "ORDER BY data, documento";
    for (const auto& k : cases::kInconsistencies) {
        SCOPED_TRACE(k.company);
        // Companies 0 and -1 record every pending row, 2 records only its own three, and 7 records
        // none.
        user.execute("SELECT virno.pkg_virno$set_empresa($1)", {std::to_string(k.company)});
        user.execute("SELECT virno_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
        std::vector<std::string> expected;
        // Unused slots of `recorded` are nullptr; for example, {"1|A1"} expects a single row.
        for (const char* row : k.recorded)
            if (row) expected.push_back(row);
        // For company 0 the order is by date: 2|B1 (January), 1|A1 (February), then 2|B2 and 2|B3
        // (March), tied on date and ordered by document.
        EXPECT_EQ(user.rows(recorded), expected);
        // After zera_inconsistencia the table must be empty, so the next case starts from nothing.
        user.execute("SELECT virno_fis.pkg_inconsistencia_contabil$zera_inconsistencia()");
        EXPECT_EQ(user.rows(recorded), std::vector<std::string>{});
    }
    // The record is written only through the routines; the error window empties it itself too.
    EXPECT_EQ(user.failure("INSERT INTO virno_fis.inconsistencia_contabilizacao VALUES "
                           "(99, 1, now(), NULL, NULL, NULL, NULL)")
                  .state,
              kInsufficientPrivilege);
    // After a recording, the user may delete the rows directly, even though it may not insert
    // them.
    user.execute("SELECT virno_fis.pkg_inconsistencia_contabil$grava_inconsistencia()");
    user.execute("DELETE FROM virno_fis.inconsistencia_contabilizacao");
    EXPECT_EQ(user.rows(recorded), std::vector<std::string>{});
}

TEST_F(PgSuite, ConsultaReadsTheCatalogueAndUsuarioWritesIt) {
    PgSession owner = asOwner();
    // Row 1 exists before the cases run, so the usuario UPDATE changes a real row.
    owner.execute(
        "INSERT INTO virno_pdv.forma_pagamento (id_forma_pagamento, codigo_forma_pagamento, "
        "descricao, tipo_pagamento, id_especie_cobranca) VALUES (1, 1, 'Dinheiro', 1, 1)");
    PgSession consulta = login("maria", kConsultaGroup);
    PgSession usuario = login("joao", kUsuarioGroup);
    // The cases run in order on one table, and each refused statement must leave the table
    // unchanged.
    const struct {
        PgSession& session;
        const char* sql;
        const char* state;  // "" when allowed
    } cases[] = {
        {consulta, "SELECT descricao FROM virno_pdv.forma_pagamento", ""},
        {consulta, "SELECT virno.pkg_virno$get_no_insert()", ""},
        {consulta,
         "INSERT INTO virno_pdv.forma_pagamento (id_forma_pagamento, codigo_forma_pagamento, "
         "descricao, tipo_pagamento, id_especie_cobranca) VALUES (4, 4, 'Consulta', 1, 1)",
         kInsufficientPrivilege},
        {consulta, "UPDATE virno_pdv.forma_pagamento SET descricao = 'Consulta'",
         kInsufficientPrivilege},
        {consulta, "DELETE FROM virno_pdv.forma_pagamento", kInsufficientPrivilege},
        {consulta, "SELECT nextval('virno_pdv.sq_forma_pagamento')", kInsufficientPrivilege},
        {consulta, "SELECT count(*) FROM virno_fis.contabilizacao_pendente",
         kInsufficientPrivilege},
        {consulta, "SELECT virno_fis.pkg_inconsistencia_contabil$grava_inconsistencia()",
         kInsufficientPrivilege},
        {usuario, "SELECT nextval('virno_pdv.sq_forma_pagamento')", ""},
        {usuario,
         "INSERT INTO virno_pdv.forma_pagamento (id_forma_pagamento, codigo_forma_pagamento, "
         "descricao, tipo_pagamento, id_especie_cobranca) VALUES (2, 2, 'Nova', 1, 1), "
         "(3, 3, 'Removida', 1, 1)",
         ""},
        {usuario,
         "UPDATE virno_pdv.forma_pagamento SET descricao = 'Alterada' WHERE "
         "id_forma_pagamento = 1",
         ""},
        {usuario, "DELETE FROM virno_pdv.forma_pagamento WHERE id_forma_pagamento = 3", ""},
        {usuario, "SELECT count(*) FROM virno_fis.contabilizacao_pendente", ""},
        {usuario, "UPDATE virno.erro_mensagem SET mensagem = 'x'", kInsufficientPrivilege},
    };
    // failure returns an empty state when the statement succeeded, so one comparison covers both
    // allowed and refused cases.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        EXPECT_EQ(k.session.failure(k.sql).state, k.state);
    }
    // Row 1 was renamed, row 2 added, and row 3 added and then removed; row 4 from consulta never
    // arrived.
    EXPECT_EQ(owner.rows("SELECT id_forma_pagamento, descricao FROM virno_pdv.forma_pagamento "
                         "ORDER BY 1"),
              (std::vector<std::string>{"1|Alterada", "2|Nova"}));
}

// The server, not a flag of the windows, stops a consulta login's changes: the script leaves the
// permission rows alone.
TEST_F(PgSuite, ALoginGetsNoPermissionRowAndAnOwnRowStays) {
    // A user without a row reads "~|~|~", kNoPermissionRow.
    const std::string flags =
        "SELECT virno.pkg_virno$get_no_insert(), virno.pkg_virno$get_no_update(), "
        "virno.pkg_virno$get_no_delete()";
    // Neither group gives the new login a permission row.
    EXPECT_EQ(login("ana", kConsultaGroup).rows(flags),
              std::vector<std::string>{cases::kNoPermissionRow});
    EXPECT_EQ(login("pedro", kUsuarioGroup).rows(flags),
              std::vector<std::string>{cases::kNoPermissionRow});
    // A row set on purpose for a back-office user stays as it is when the script runs again.
    asOwner().execute("INSERT INTO virno.usuario_permissao VALUES ('PEDRO', 0, 0, 1)");
    // The second login of pedro reruns the script, and the row inserted by the owner comes back
    // unchanged.
    EXPECT_EQ(login("pedro", kUsuarioGroup).rows(flags), std::vector<std::string>{"0|0|1"});
}

TEST_F(PgSuite, ObjectsAddedLaterFollowTheGroups) {
    PgSession owner = asOwner();
    // The table and the sequence are created by the owner, after SetUp's run of the roles script.
    owner.execute("CREATE TABLE virno_pdv.nova_tabela (id numeric(10))");
    owner.execute("CREATE SEQUENCE virno_pdv.sq_nova_tabela");
    PgSession usuario = login("usuario_novo", kUsuarioGroup);
    PgSession consulta = login("consulta_novo", kConsultaGroup);
    // An empty state means the usuario session may read the new table and draw from the new
    // sequence.
    EXPECT_EQ(usuario.failure("SELECT id FROM virno_pdv.nova_tabela").state, "");
    EXPECT_EQ(usuario.failure("SELECT nextval('virno_pdv.sq_nova_tabela')").state, "");
    // The consulta session may not read the new table.
    EXPECT_EQ(consulta.failure("SELECT id FROM virno_pdv.nova_tabela").state,
              kInsufficientPrivilege);
}

TEST_F(PgSuite, TheRolesScriptRefusesAnUnknownGroupOrAUserWithoutOne) {
    // A group that is not one of the suite's makes the script fail.
    EXPECT_NE(runRolesScript("-v usuario=sem_grupo -v grupo=postgres"), 0);
    EXPECT_NE(runRolesScript("-v usuario=sem_grupo"), 0);
    // The refused runs leave no role behind, so the script checks its variables before it creates
    // anything.
    EXPECT_EQ(asOwner().scalar("SELECT count(*) FROM pg_roles WHERE rolname = 'sem_grupo'"), "0");
}

}  // namespace
}  // namespace virno::suitedb
