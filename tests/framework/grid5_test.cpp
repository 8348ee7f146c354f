// The generic browse and detail windows over a small test table, driven as a person would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "common/sql_text.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "report/preview_window.h"
#include "tests/support/cadastro_windows.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/grids.h"

namespace virno::framework {
namespace {

using namespace toolkit;
using testing::PressKey;
using testing::ScriptedUser;
using testing::TF_TesteBrowse;
using testing::TypeText;

// A click as a person makes it: through the application, so a refusal shows and ends quietly.
void click(TSpeedButton* button) {
    // Passing the button as the sender lets the application's exception handler, which SetUp
    // points at `errors`, receive whatever the click throws, so a test reads `errors` instead of
    // catching.
    Application::Instance().Dispatch(button, [button] { button->Click(); });
}

// Each test starts from the scripted cadastro table and a browse window that is already shown,
// with every exception the application handles collected in `errors`.
class Grid5 : public ::testing::Test {
  protected:
    // The table script runs before the browse window is created and shown, so the list it reads on
    // Show holds the scripted rows. The hook is set before Show, so failures while opening are
    // recorded too.
    void SetUp() override {
        demo.host().executeScript(testing::kCadastroTable);
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
        browse = Create<TF_TesteBrowse>(&Application::Instance());
        browse->Show();
    }
    // The window is freed while the hook still points at `errors`, so anything raised while
    // freeing is still collected; the hook is cleared afterwards so it never outlives this
    // fixture.
    void TearDown() override {
        Free(browse);
        Application::Instance().SetOnException(nullptr);
    }

    // Counts rows in the database itself, not in the window's dataset, so a test sees only what
    // was really committed. `where` is pasted into the statement as it stands, so callers pass
    // literal conditions.
    std::int64_t count(const std::string& where) {
        return demo.host()
            .scalar("SELECT COUNT(*) FROM VIRNO.TESTE_CADASTRO WHERE " + where)
            .asInteger();
    }
    // Types into a control of the detail window as a person would: focus, then keys.
    void typeInto(TDBEdit* edit, const std::string& text) {
        // Focus first, so that the keystrokes reach this edit and its change handling runs as for
        // a person.
        edit->SetFocus();
        // Selecting everything makes the typed text replace the current value instead of being
        // added to it.
        edit->LineEdit()->selectAll();
        TypeText(text);
    }

    // The demo session supplies the host database that SetUp scripts, `count` reads and the tests
    // reconfigure (user name, faults).
    testing::DemoSession demo;
    // The what() text of each exception the application handler received during the test.
    std::vector<std::string> errors;
    TF_TesteBrowse* browse = nullptr;
};

// With the default user every edit command is enabled; the buttons and their menu items are
// checked in pairs because each item must follow its button.
TEST_F(Grid5, ButtonsFollowRowsAndPermissions) {
    EXPECT_TRUE(browse->B_Novo->Enabled());
    EXPECT_TRUE(browse->B_Altera->Enabled());
    EXPECT_TRUE(browse->B_Exclui->Enabled());
    EXPECT_TRUE(browse->Exclui1->Enabled());

    // The user changes while the window is closed, so the next Show applies that user's
    // permissions.
    browse->Close();
    demo.host().setUserName("SEM_DELETE");
    browse->Show();
    EXPECT_FALSE(browse->B_Exclui->Enabled());
    EXPECT_FALSE(browse->Exclui1->Enabled());
    EXPECT_TRUE(browse->B_Altera->Enabled());

    browse->Close();
    browse->MainTable.close();  // shown again, the list is read anew
    demo.host().setUserName("SEM_INSERT");
    // Emptying the table leaves no row, which together with SEM_INSERT must disable both Novo and
    // Altera.
    demo.host().execute("DELETE VIRNO.TESTE_CADASTRO");
    // The print button is hidden but left enabled, to show that hiding alone does not disable it.
    browse->B_Print->SetVisible(false);
    browse->B_Print->SetEnabled(true);
    browse->Show();
    EXPECT_FALSE(browse->B_Novo->Enabled());
    EXPECT_FALSE(browse->Novo1->Enabled());
    EXPECT_FALSE(browse->B_Altera->Enabled());
    EXPECT_FALSE(browse->Altera1->Enabled());
    // A hidden button keeps its state, and its menu item copies it.
    EXPECT_TRUE(browse->B_Print->Enabled());
    EXPECT_TRUE(browse->Imprime1->Enabled());
}

TEST_F(Grid5, TitleClicksRewriteTheOrderByPart) {
    // A statement with neither marker yet: the first sort must add the WHERE marker, the ORDER BY
    // marker and the ORDER BY line.
    db::ListStatement sql({"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")"});
    SortStatementBy(sql, "X", SortedBy::BrowseWindow);
    EXPECT_EQ(sql.lines(),
              (std::vector<std::string>{"SELECT * FROM (", "SELECT 1 X FROM DUAL", ")",
                                        kWhereMarker, kOrderByMarker, "ORDER BY \"X\""}));
    // A second sort replaces the ORDER BY line rather than adding one, and a quote inside the name
    // is doubled: A"B becomes "A""B".
    SortStatementBy(sql, "A\"B", SortedBy::BrowseWindow);
    // Counts how many of the statement's lines equal `line` exactly.
    const auto count = [](const db::ListStatement& statement, const char* line) {
        const std::vector<std::string> lines = statement.lines();
        return std::count(lines.begin(), lines.end(), std::string(line));
    };
    EXPECT_EQ(sql.lines().back(), "ORDER BY \"A\"\"B\"");
    // After two sorts each marker is still present exactly once.
    EXPECT_EQ(count(sql, kOrderByMarker), 1);
    EXPECT_EQ(count(sql, kWhereMarker), 1);
    // The record window's variant adds a second WHERE marker on its first sort.
    db::ListStatement detail =
        db::ListStatement::split({"SELECT 1 X FROM DUAL", kWhereMarker, "WHERE 1 = 1"});
    SortStatementBy(detail, "X", SortedBy::RecordWindow);
    EXPECT_EQ(count(detail, kWhereMarker), 2);
    // A second sort of the record window's variant adds no further marker: the count stays at two.
    SortStatementBy(detail, "X", SortedBy::RecordWindow);
    EXPECT_EQ(count(detail, kWhereMarker), 2);
    // Splitting the sorted statement's lines again yields an equal statement, so the lines
    // round-trip.
    EXPECT_EQ(db::ListStatement::split(detail.lines()), detail);

    // Sorting by DESCRICAO brings "Alfa" to the current row, and sorting by CODIGO brings "Beta",
    // so the scripted rows order differently by the two columns and each click did re-read the
    // list.
    browse->CliqueTitulo("DESCRICAO");
    EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "Alfa");
    browse->CliqueTitulo("CODIGO");
    EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "Beta");
}

// A title click in a grid of a derived record window sorts that grid's own list; the record the
// window edits (the browse window's query, here with a new row typed into it) stays as it is.
TEST_F(Grid5, ATitleClickInTheRecordWindowSortsItsGridsOwnList) {
    // A query of its own, independent of the browse window's MainTable, serves as the grid's list.
    db::Query lista(common::kDataBase);
    lista.sql().setText("SELECT CODIGO, DESCRICAO FROM VIRNO.TESTE_CADASTRO");
    db::DataSource listaSource(&lista);
    lista.open();
    // The record the window edits is the browse window's MainTable, reached through a second data
    // source.
    db::DataSource registro(&browse->MainTable);
    auto* detail = Create<testing::TF_TesteDetalhe>(&Application::Instance(), &registro);
    detail->Tabela = &browse->MainTable;
    auto* grid = new TDBGrid(detail, detail, "DBGrid1");
    grid->SetDataSource(&listaSource);
    // The record is put into Insert with a typed value, so any reopen or re-sort of MainTable
    // would lose it; the SQL snapshot lets the test show its statement was left alone.
    browse->MainTable.append();
    browse->MainTable.fieldByName("DESCRICAO").setAsString("Nova");
    const std::vector<std::string> registroSql = browse->MainTable.sql().lines();

    TColumn* descricao = nullptr;
    // Picks the grid column bound to DESCRICAO; if several were bound, the last one would be used.
    for (int i = 0; i < grid->Columns().Count(); ++i) {
        if (grid->Columns()[i]->FieldName() == "DESCRICAO") descricao = grid->Columns()[i];
    }
    // Without that column there is nothing to click, so the test stops here.
    ASSERT_NE(descricao, nullptr);
    detail->CliqueTitulo(descricao);

    EXPECT_EQ(lista.sql().lines().back(), "ORDER BY \"DESCRICAO\"");
    EXPECT_EQ(lista.fieldByName("DESCRICAO").asString(), "Alfa");
    EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Insert);
    EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "Nova");
    EXPECT_EQ(browse->MainTable.sql().lines(), registroSql);
    // The inserted row is cancelled before the window is freed, so MainTable goes back to
    // browsing.
    browse->MainTable.cancel();
    Free(detail);
}

TEST_F(Grid5, SaveAndCloseAndSaveAndNew) {
    // InWindow registers the script that runs when a TF_TesteDetalhe window opens; the window is
    // opened by the click on B_Novo below, and the script runs during that click.
    ScriptedUser user;
    user.InWindow("TF_TesteDetalhe", [&](TForm&) {
        typeInto(browse->detalhe->edtCodigo, "30");
        typeInto(browse->detalhe->edtDescricao, "Gama");
        // Novo saves the typed row and puts MainTable into Insert again for the next one.
        click(browse->detalhe->B_Novo);  // saves and starts another
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Insert);
        typeInto(browse->detalhe->edtDescricao, "Delta");
        PressKey(Qt::Key_S, Qt::ControlModifier);  // Grava: save and close
    });
    click(browse->B_Novo);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Both rows reached the database, one from Novo and one from Ctrl+S.
    EXPECT_EQ(count("DESCRICAO IN ('Gama', 'Delta')"), 2);
    EXPECT_EQ(count("CODIGO = 30 AND ID = 100"), 1);
    // No cached changes remain in MainTable after the two saves.
    EXPECT_FALSE(browse->MainTable.updatesPending());
}

TEST_F(Grid5, AFailedSaveKeepsTheRowAndTheInput) {
    ScriptedUser user;
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        typeInto(browse->detalhe->edtCodigo, "40");
        // Validation refuses: the message, the row still inserting, the input kept.
        user.Answer("É necessário informar uma Descrição !", mrYes);
        click(browse->detalhe->B_Grava);
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Insert);
        EXPECT_EQ(browse->detalhe->edtCodigo->LineEdit()->text(), "40");
        // A commit that fails: rolled back, back to editing with the input, window open.
        typeInto(browse->detalhe->edtDescricao, "Epsilon");
        // The injected fault makes the commit fail, so the next save runs the insert but is rolled
        // back.
        demo.host().injectFault({"COMMIT", 1});
        click(browse->detalhe->B_Grava);
        EXPECT_TRUE(f.Showing());
        // After the failed commit the row is in Edit, no longer in Insert, and the typed value is
        // still there.
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Edit);
        EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "Epsilon");
        EXPECT_EQ(count("CODIGO = 40"), 0);
        // The injected fault is spent, so this save succeeds and closes the window.
        click(browse->detalhe->B_Grava);
    });
    click(browse->B_Novo);
    // Only the commit failure reaches the handler; the validation refusal was a message answered
    // by the scripted user, not an exception.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ORA-03113"), std::string::npos);
    EXPECT_EQ(count("CODIGO = 40 AND DESCRICAO = 'Epsilon'"), 1);
}

TEST_F(Grid5, AFailureWhileApplyingLosesNothing) {
    ScriptedUser user;
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        typeInto(browse->detalhe->edtDescricao, "Beta alterado");
        // The fault hits the update statement itself, before any commit.
        demo.host().injectFault({"update VIRNO.TESTE_CADASTRO", 1});
        click(browse->detalhe->B_Grava);
        EXPECT_TRUE(f.Showing());
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Edit);
        EXPECT_EQ(browse->detalhe->edtDescricao->LineEdit()->text(), "Beta alterado");
        // The database still holds the old value: the failed update was not kept.
        EXPECT_EQ(count("DESCRICAO = 'Beta'"), 1);
        // Closing with unsaved changes asks; No closes the window and drops the edit.
        user.Answer("Dados alterados. Deseja gravar o registro?", mrNo);
        f.Close();
    });
    // The first row is the one opened for editing, the row whose description is Beta.
    browse->MainTable.first();
    click(browse->B_Altera);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(count("DESCRICAO = 'Beta'"), 1);
    // Dropping the changes left nothing pending in MainTable.
    EXPECT_FALSE(browse->MainTable.updatesPending());
}

TEST_F(Grid5, ClosingWithChangesAsks) {
    const struct {
        int answer;
        bool staysOpen;
        const char* stored;
    } cases[] = {{mrCancel, true, "Beta"}, {mrNo, false, "Beta"}, {mrYes, false, "Beta 2"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.answer);
        ScriptedUser user;
        user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
            typeInto(browse->detalhe->edtDescricao, "Beta 2");
            user.Answer("Dados alterados. Deseja gravar o registro?", k.answer);
            // Escape closes the window, which asks the registered question.
            PressKey(Qt::Key_Escape);
            EXPECT_EQ(f.Showing(), k.staysOpen);
            // When Cancel kept the window open, it is closed with No so that the case ends with
            // nothing saved.
            if (f.Showing()) {
                EXPECT_EQ(browse->MainTable.fieldByName("DESCRICAO").asString(), "Beta 2");
                user.Answer("Dados alterados. Deseja gravar o registro?", mrNo);
                f.Close();
            }
        });
        browse->MainTable.first();
        click(browse->B_Altera);
        EXPECT_EQ(count(std::string("ID = 1 AND DESCRICAO = '") + k.stored + "'"), 1);
        // The row is restored in the database and MainTable refreshed, so each case starts from
        // Beta again.
        demo.host().execute("UPDATE VIRNO.TESTE_CADASTRO SET DESCRICAO = 'Beta' WHERE ID = 1");
        browse->MainTable.refresh();
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Grid5, ANewRowWithNothingInItAsksNothing) {
    // With no insert handler the new row gets no defaults and so holds no change at all.
    browse->MainTable.afterInsert = nullptr;  // no defaults either
    ScriptedUser user;
    user.InWindow("TF_TesteDetalhe", [](TForm& f) { f.Close(); });
    click(browse->B_Novo);
    // The abandoned row is not kept: the list still has its two scripted rows.
    EXPECT_EQ(browse->MainTable.recordCount(), 2);
    EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);
}

TEST_F(Grid5, DeleteAsksFirst) {
    ScriptedUser user;
    // Answers are used in the order given: the first delete is refused, the second confirmed.
    user.Answer("Deseja excluir registro?", mrNo).Answer("Deseja excluir registro?", mrYes);
    browse->MainTable.first();
    click(browse->B_Exclui);
    EXPECT_EQ(count("ID = 1"), 1);
    click(browse->B_Exclui);
    EXPECT_EQ(count("ID = 1"), 0);
    // The deleted row is gone from the dataset too, not only from the database.
    EXPECT_EQ(browse->MainTable.recordCount(), 1);
    EXPECT_FALSE(browse->MainTable.updatesPending());
}

TEST_F(Grid5, ALockedEditSavesNothingAndTheStatesComeBack) {
    // SEM_UPDATE may not save, so the detail window opens with every save command disabled and
    // only Sair left.
    demo.host().setUserName("SEM_UPDATE");
    ScriptedUser user;
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        EXPECT_FALSE(browse->detalhe->B_Grava->Enabled());
        EXPECT_FALSE(browse->detalhe->B_Novo->Enabled());
        EXPECT_FALSE(browse->detalhe->Grava1->Enabled());
        EXPECT_TRUE(browse->detalhe->B_Sair->Enabled());
        typeInto(browse->detalhe->edtDescricao, "não gravado");
        PressKey(Qt::Key_Escape);  // no question: nothing can be saved
        EXPECT_FALSE(f.Showing());
    });
    browse->MainTable.first();
    click(browse->B_Altera);
    EXPECT_EQ(count("DESCRICAO = 'Beta'"), 1);
    // Closing without a question also returned MainTable to Browse.
    EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);

    // Back as the full user, the same window enables its save commands again, so the disabled
    // states were not left behind.
    demo.host().setUserName("VIRNO");
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        EXPECT_TRUE(browse->detalhe->B_Grava->Enabled());
        EXPECT_TRUE(browse->detalhe->B_Novo->Enabled());
        EXPECT_TRUE(browse->detalhe->Grava1->Enabled());
        // The new row holds its key already: closing asks.
        user.Answer("Dados alterados. Deseja gravar o registro?", mrNo);
        f.Close();
    });
    click(browse->B_Novo);
}

TEST_F(Grid5, ViewModeAndCommandsWithoutARow) {
    ScriptedUser user;
    // This script runs for the window opened by ConsultaRegistro, which shows the record with
    // saving and Novo disabled.
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        EXPECT_FALSE(browse->detalhe->B_Grava->Enabled());
        EXPECT_FALSE(browse->detalhe->Novo1->Enabled());
        EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);
        f.Close();
    });
    browse->detalhe->ConsultaRegistro(browse->MainTable);
    // Once the view-only window has closed, the commands it disabled are enabled again.
    EXPECT_TRUE(browse->detalhe->B_Grava->Enabled());
    EXPECT_TRUE(browse->detalhe->Novo1->Enabled());

    // On an empty list, Altera and Exclui touch nothing and show nothing.
    browse->Close();
    browse->MainTable.close();
    demo.host().execute("DELETE VIRNO.TESTE_CADASTRO");
    browse->Show();
    // On an empty list these calls do nothing: no state change, no row, and no window, which would
    // otherwise meet no script.
    browse->detalhe->AlteraRegistro(browse->MainTable);
    browse->detalhe->ExcluiRegistro(browse->MainTable, false, mrYes);
    EXPECT_EQ(browse->MainTable.state(), db::DataSetState::Browse);
    EXPECT_TRUE(browse->MainTable.isEmpty());
    // A user without insert permission gets no new record from the detail window.
    demo.host().setUserName("SEM_INSERT");
    // A nullptr sender routes any refusal through the application's exception handler instead of
    // into the test.
    Application::Instance().Dispatch(nullptr,
                                     [&] { browse->detalhe->NovoRegistro(browse->MainTable); });
    EXPECT_TRUE(browse->MainTable.isEmpty());
}

// A record window whose show handler names the control to start in, then calls the base.
class TF_DescricaoPrimeiro : public testing::TF_TesteDetalhe {
  public:
    using TF_TesteDetalhe::TF_TesteDetalhe;

  protected:
    void FormShow(TComponent* sender) override {
        // PrimeiroControle is set before the base handler runs, so the base handler sees it when
        // it chooses the focus.
        PrimeiroControle = edtDescricao;
        TF_TesteDetalhe::FormShow(sender);
    }
};

TEST_F(Grid5, TheShowHandlersFirstControlHasTheFocusWhenTheWindowOpens) {
    // A second detail window, bound to the browse window's own data source, with the overridden
    // show handler.
    auto* detail = Create<TF_DescricaoPrimeiro>(&Application::Instance(), &browse->DS_MainTable);
    const struct {
        const char* what;
        std::function<void()> open;
    } cases[] = {{"new", [&] { detail->NovoRegistro(browse->MainTable); }},
                 {"edit", [&] { detail->AlteraRegistro(browse->MainTable); }}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedUser user;
        // Focus may sit on a child widget of the edit, so either the edit's widget or one of its
        // descendants is accepted.
        user.InWindow("F_TesteDetalhe", [&](TForm& f) {
            EXPECT_EQ(f.ActiveControl(), detail->edtDescricao);
            EXPECT_TRUE(detail->edtDescricao->Widget()->isAncestorOf(QApplication::focusWidget()) ||
                        detail->edtDescricao->Widget() == QApplication::focusWidget());
            // The new or edited row is cancelled first, so closing has nothing to save and asks
            // nothing.
            browse->MainTable.cancel();  // nothing to save: closing asks nothing
            f.Close();
        });
        // Opening goes through Dispatch so that any exception is recorded in `errors` rather than
        // thrown into the test.
        Application::Instance().Dispatch(nullptr, k.open);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
    Free(detail);
}

TEST_F(Grid5, EnterTypedIntoTheBrowseGridLeavesItsColumn) {
    browse->grid->SetFocus();
    ASSERT_EQ(browse->ActiveControl(), browse->grid);
    browse->grid->SetSelectedIndex(0);
    // Enter sent to the focused grid leaves the selected column where it was.
    PressKey(Qt::Key_Return);
    EXPECT_EQ(browse->grid->SelectedIndex(), 0);
    // A key the window itself receives follows its Enter rule.
    QTest::keyClick(browse->Widget(), Qt::Key_Return);
    EXPECT_EQ(browse->grid->SelectedIndex(), 1);
}

// The toolbar after the detail window drops its changes: the list decides, not the last post or
// delete.
TEST_F(Grid5, TheToolbarFollowsTheListWhenChangesAreDropped) {
    // True when Altera, Exclui and their menu items are all in the state given.
    auto editing = [&](bool enabled) {
        return std::vector<bool>{browse->B_Altera->Enabled(), browse->B_Exclui->Enabled(),
                                 browse->Altera1->Enabled(),
                                 browse->Exclui1->Enabled()} == std::vector<bool>(4, enabled);
    };
    browse->Close();
    browse->MainTable.close();
    // Only one row is left, so a delete empties the list and the refused delete must bring that
    // row back.
    demo.host().execute("DELETE VIRNO.TESTE_CADASTRO WHERE ID = 2");
    browse->Show();

    // A delete the database refuses brings the only row back, and with it Altera and Exclui.
    demo.host().injectFault({"delete from VIRNO.TESTE_CADASTRO", 1});
    ScriptedUser user;
    user.Answer("Deseja excluir registro?", mrYes);
    click(browse->B_Exclui);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(browse->MainTable.recordCount(), 1);
    EXPECT_TRUE(editing(true));

    // An insert the database refuses, abandoned on an empty list, leaves nothing to edit.
    user.Answer("Deseja excluir registro?", mrYes);
    click(browse->B_Exclui);
    ASSERT_TRUE(browse->MainTable.isEmpty());
    demo.host().injectFault({"insert into VIRNO.TESTE_CADASTRO", 1});
    user.InWindow("TF_TesteDetalhe", [&](TForm& f) {
        typeInto(browse->detalhe->edtDescricao, "Recusada");
        // The insert fails, so the window stays open; closing it with No abandons the row.
        click(browse->detalhe->B_Grava);
        EXPECT_TRUE(f.Showing());
        user.Answer("Dados alterados. Deseja gravar o registro?", mrNo);
        f.Close();
    });
    click(browse->B_Novo);
    // One error from the refused delete and one from the refused insert.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_TRUE(browse->MainTable.isEmpty());
    EXPECT_TRUE(editing(false));
    // Exclui's shortcut then asks nothing (an unexpected question fails the test).
    browse->grid->SetFocus();
    PressKey(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(count("1 = 1"), 0);
}

// Imprime previews the listing of the grid set to print, titled in the active language; the
// report and its preview are gone once the preview closes. Without a grid to print it does
// nothing.
TEST_F(Grid5, ImprimePreviewsTheGridsListingTitledInTheActiveLanguage) {
    struct Case {
        int language;
        std::string prefix;
    };
    // The prefix is joined to the caption as it stands, so whether a space separates them depends
    // on the prefix itself.
    for (const Case& c : {Case{1, "Listagem "}, Case{2, "Listado"}, Case{3, "Report"}}) {
        SCOPED_TRACE(c.language);
        browse->siLang_F_EntryGrid5->SetActiveLanguage(c.language);
        std::vector<std::string> texts;
        size_t details = 0;
        ScriptedUser user;
        user.InWindow("TReportPreview", [&](TForm& window) {
            const report::Page& page =
                dynamic_cast<report::PreviewWindow&>(window).document().pages.at(0);
            for (const report::PlacedItem& item : page.items)
                texts.push_back(ss(item.text));
            // One detail band for each of the two scripted rows.
            details = page.bandsOf(report::BandKind::Detail).size();
            window.Close();
        });
        click(browse->B_Print);
        // Done() confirms that the preview script ran.
        EXPECT_TRUE(user.Done());
        EXPECT_THAT(texts, ::testing::Contains(c.prefix + browse->Caption()));
        EXPECT_THAT(texts, ::testing::IsSupersetOf({"CODIGO", "DESCRICAO", "Beta", "Alfa"}));
        EXPECT_EQ(details, 2u);
        // The preview component no longer exists once its window has closed.
        EXPECT_EQ(Application::Instance().FindComponent("ReportPreview"), nullptr);
    }
    EXPECT_TRUE(errors.empty());

    // With no grid to print, the click must open no window and raise no error.
    browse->GridListagem = nullptr;
    ScriptedUser nobody;  // a window would fail the test
    click(browse->B_Print);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace virno::framework
