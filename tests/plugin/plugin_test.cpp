// The library's life as the host drives it: load, DBSync, openings, LibExit.
#include <gtest/gtest.h>

#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "plugin/library.h"
#include "suitedb/suitedb.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"

namespace virno::plugin {
namespace {

using testing::ScriptedUser;

// The host's side: its own connection to a demo database, as a handle of the default session.
class Library : public ::testing::Test {
  protected:
    void SetUp() override {
        path = virno::testing::processTempFile("plugin.db");
        virno::testing::removeDatabaseFiles(path);
        suitedb::open(path, suitedb::OpenMode::CreateDemo);
        handle = db::Session::defaultSession().connect(path, "VIRNO", 1);
        StartUp();
    }
    void TearDown() override {
        if (DataModule_Library) LibExit();
        SetLocalClock([] { return engine::DateTime::now(); });
        db::Session::defaultSession().disconnect(handle);
        virno::testing::removeDatabaseFiles(path);
    }

    void sync(std::vector<const char*> lines) {
        lines.push_back(nullptr);
        DBSync(handle, lines.data());
    }
    db::Database& database1() { return DataModule_Library->Database1->Database(); }
    engine::Connection& host() { return *static_cast<engine::Connection*>(handle); }

    std::string path;
    void* handle = nullptr;
};

TEST_F(Library, StartUpMakesTheSharedObjectsInOrder) {
    toolkit::Application& application = toolkit::Application::Instance();
    std::vector<std::string> made;
    for (int i = 0; i < application.ComponentCount(); ++i)
        made.push_back(application.Component(i)->Name());
    const std::vector<std::string> expected{"F_PesquisaGlobal", "F_PesquisaGlobal2",
                                            "F_PesquisaGlobal5", "F_Erro", "DataModule_Library"};
    ASSERT_GE(made.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(made.end() - 5, made.end()), expected);
    EXPECT_EQ(application.ShortDateFormat(), "dd/mm/yyyy");
    EXPECT_FALSE(database1().connected());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
}

TEST_F(Library, DBSyncCopiesTheHostsParameters) {
    sync(
        {"SERVER NAME="
         "VIRNO_PROD",
         "USER NAME=VIRNO", "password=segredo", "NET PROTOCOL=", "OBJECT MODE=TRUE",
         "DEFAULT COMPANY=9", "ROWSET SIZE=50=x"});
    const db::StringList& params = database1().params();
    EXPECT_EQ(params.value("SERVER NAME"), "VIRNO_PROD");
    EXPECT_EQ(params.value("PASSWORD"), "segredo");
    EXPECT_EQ(params.indexOfName("NET PROTOCOL"), -1);  // empty: removed
    EXPECT_EQ(params.indexOfName("OPEN MODE"), -1);     // missing: removed
    EXPECT_EQ(params.value("OBJECT MODE"), "TRUE");     // only when the host gives it
    EXPECT_EQ(params.value("DEFAULT COMPANY"), "1");    // not copied: design-time value
    EXPECT_EQ(params.value("ROWSET SIZE"), "50=x");     // after the first "="
    EXPECT_TRUE(database1().handleAdopted());
    EXPECT_EQ(database1().describeParams().find("segredo"), std::string::npos);

    sync({"SERVER NAME=OUTRO"});
    EXPECT_EQ(database1().params().indexOfName("OBJECT MODE"), -1);
}

// The host's LANGUAGE as the dispatcher takes it: an integer is recorded as it is (a language
// name only for 1 to 3; others keep the name before); anything else, an integer too large for
// an int included, gives Portuguese.
TEST_F(Library, TheLanguageIsTheHostsIntegerOrPortuguese) {
    const struct {
        const char* line;
        int language;
        const char* name;
    } cases[] = {
        {"LANGUAGE=1", 1, "Portuguese"},
        {"LANGUAGE=2", 2, "Spanish"},
        {"language=3", 3, "English"},
        {"LANGUAGE=0", 0, "English"},
        {"LANGUAGE=-2", -2, "English"},
        {"LANGUAGE=2147483647", 2147483647, "English"},
        {"LANGUAGE=-2147483648", -2147483647 - 1, "English"},
        {"LANGUAGE=2147483648", 1, "Portuguese"},
        {"LANGUAGE=4294967298", 1, "Portuguese"},
        {"LANGUAGE=-4294967295", 1, "Portuguese"},
        {"LANGUAGE=99999999999999999999", 1, "Portuguese"},
        {"LANGUAGE=", 1, "Portuguese"},
        {"LANGUAGE=ingles", 1, "Portuguese"},
        {"LANGUAGE=2x", 1, "Portuguese"},
        {"LANGUAGE=-", 1, "Portuguese"},
        {"X=2", 1, "Portuguese"},
    };
    const toolkit::TsiLangDispatcher& dispatcher = *DataModule_Library->siLangDispatcher_Main;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        sync({"LANGUAGE=3"});  // from another language, so that a change shows
        sync({c.line});
        EXPECT_EQ(dispatcher.ActiveLanguage(), c.language);
        EXPECT_EQ(dispatcher.Language(), c.name);
    }
}

TEST_F(Library, TheHostsConnectionOutlivesTheLibraryAndForeignHandlesAreRefused) {
    db::Session foreign;
    void* alien = foreign.connect(path, "VIRNO", 1);
    std::vector<const char*> none{nullptr};
    EXPECT_THROW(DBSync(alien, none.data()), std::exception);
    EXPECT_FALSE(database1().connected());

    sync({});
    db::Query q("Data_Base");
    q.sql().add("SELECT COUNT(*) N FROM VIRNO_PDV.FORMA_PAGAMENTO");
    q.open();
    EXPECT_EQ(q.fieldByName("N").asInteger(), 11);
    LibExit();
    EXPECT_FALSE(q.active());
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger(), 11);
}

TEST_F(Library, AModalOpeningChecksTheClocksToTheSecond) {
    sync({});
    const engine::DateTime server = host().scalar("SELECT SYSDATE FROM DUAL").asDateTime();
    const struct {
        std::int64_t offset;
        bool opens;
    } cases[] = {
        {3 * 3600, true}, {-3 * 3600, true}, {3 * 3600 + 1, false}, {-3 * 3600 - 1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.offset);
        // The server clock moves on while the test runs: fix the local one relative to it.
        SetLocalClock([&] {
            const engine::DateTime now = host().scalar("SELECT SYSDATE FROM DUAL").asDateTime();
            return engine::DateTime::fromSeconds(now.toSeconds() + k.offset);
        });
        ScriptedUser user;
        if (k.opens) {
            user.InWindow("TF_FormaPagamentoPDV", [](toolkit::TForm& f) { f.Close(); });
        } else {
            user.Answer(kClockWarning, toolkit::mrOk);
        }
        OpenPaymentMethods(true);
        EXPECT_EQ(F_FormaPagamentoPDV, nullptr);  // freed either way
    }
    (void)server;
}

TEST_F(Library, AModelessOpeningIgnoresTheClockAndStays) {
    sync({});
    SetLocalClock([] { return engine::DateTime{2001, 1, 1, 0, 0, 0}; });
    OpenPaymentMethods(false);
    ASSERT_NE(F_FormaPagamentoPDV, nullptr);
    EXPECT_TRUE(F_FormaPagamentoPDV->Showing());
    F_FormaPagamentoPDV->Close();
    EXPECT_FALSE(F_FormaPagamentoPDV->Showing());
    toolkit::Free(F_FormaPagamentoPDV);
    F_FormaPagamentoPDV = nullptr;
}

// The opening wires the window to its own detail window and the library-wide references; a
// further DBSync closes the open list, so the grid shows nothing until the list is read again.
TEST_F(Library, AModelessCatalogueListsThePaymentMethodsUntilTheNextDBSync) {
    sync({});
    OpenPaymentMethods(false);
    payment::TF_FormaPagamentoPDV* window = F_FormaPagamentoPDV;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(payment::F_FormaPagamentoPDVDetalhe, window->Detalhe);
    ASSERT_NE(window->Detalhe, nullptr);
    EXPECT_EQ(window->Detalhe->dbedtDescricao->DataSource(), &window->DS_MainTable);
    const auto demoRows =
        host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger();
    EXPECT_EQ(window->MainTable.recordCount(), demoRows);

    sync({});
    EXPECT_FALSE(window->MainTable.active());
    EXPECT_EQ(window->cxGrdFormaPgtoDBTV1->FocusedRowIndex(), -1);

    toolkit::Free(window);
    F_FormaPagamentoPDV = nullptr;
    EXPECT_EQ(payment::F_FormaPagamentoPDVDetalhe, nullptr);
}

}  // namespace
}  // namespace virno::plugin
