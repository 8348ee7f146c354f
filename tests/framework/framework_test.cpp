// The framework's base windows, the error window and the accounting inconsistency window, driven
// as a user drives them (offscreen in CTest), over a demo database file.
#include <gtest/gtest.h>

#include "tests/support/demo_session.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QTest>

#include "db/query.h"
#include "engine/error.h"
#include "framework/C_DetailGrid5.h"
#include "framework/C_EntryGrid5.h"
#include "framework/C_Form5.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "resources/framework_tables.h"
#include "resources/language_tables.h"
#include "resources/pictures.h"
#include "suitedb/suitedb.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/cxgridtableview.h"
#include "toolkit/grids.h"

namespace virno::framework {
namespace {

using testing::PressKey;
using testing::ScriptedUser;
using testing::TypeText;
using namespace toolkit;

// A single window with fields to move through.
class TF_Campos : public TF_Single_Form5 {
  public:
    // Tab orders 0, 1 and 2 and Edit1 as the active control set the path the key tests expect:
    // focus starts in Edit1, Enter moves it to Edit2 and then to Memo1; the grid test adds a
    // fourth control at tab order 3.
    explicit TF_Campos(TComponent* owner) : TF_Single_Form5(owner, "F_Campos") {
        SetClientSize(400, 260);
        Edit1 = new TEdit(this, this, "Edit1");
        Edit1->SetBounds(10, 50, 100, 21);
        Edit1->SetTabOrder(0);
        Edit2 = new TEdit(this, this, "Edit2");
        Edit2->SetBounds(10, 80, 100, 21);
        Edit2->SetTabOrder(1);
        Memo1 = new TMemo(this, this, "Memo1");
        Memo1->SetBounds(10, 110, 200, 50);
        Memo1->SetTabOrder(2);
        SetActiveControl(Edit1);
    }
    // Public so the tests can read each control's text and compare it with the focused widget.
    TEdit* Edit1;
    TEdit* Edit2;
    TMemo* Memo1;
};

// Each test gets its own TF_Campos, created by the member initializer before the test body and
// freed in TearDown, so text typed or focus moved in one test never reaches the next.
class FrameworkBaseForms : public ::testing::Test {
  protected:
    void TearDown() override { Free(form); }
    TF_Campos* form = Create<TF_Campos>(&Application::Instance());
};

// The band, the bevel and the exit button are placed from the client width, so the expected
// rectangles are computed from it rather than fixed.
TEST_F(FrameworkBaseForms, TheStripReadsBandToolBarAndBottomLine) {
    form->Show();
    const int width = form->ClientWidth();
    EXPECT_EQ(form->ToolBar1->Widget()->geometry(), QRect(0, 2, width, 30));
    EXPECT_EQ(form->Bevel_Panel->Widget()->geometry(), QRect(0, 34, width, 3));
    EXPECT_EQ(form->B_Sair->Widget()->geometry(), QRect(1, 2, 65, 26));
    // Coordinates are relative to the grabbed panel: rows 0 and 32 carry the edge colour, row 15
    // is white, and row 35 lies below the band and must differ from the edge colour.
    const QImage strip = form->Panel_ToolBar->Widget()->grab().toImage();
    const int x = width - 5;  // clear of the buttons
    EXPECT_EQ(strip.pixelColor(x, 0), QColor(157, 157, 255));
    EXPECT_EQ(strip.pixelColor(x, 15), QColor(Qt::white));
    EXPECT_EQ(strip.pixelColor(x, 32), QColor(157, 157, 255));
    EXPECT_NE(strip.pixelColor(x, 35), QColor(157, 157, 255));  // the bottom line
    form->Hide();
}

TEST_F(FrameworkBaseForms, EnterMovesOnTypesNothingAndBreaksLinesInAMemo) {
    // The scripted steps run while the window identified as F_Campos shows modally, so they are
    // registered first and the ShowModal call at the end drives them; SetModalResult(mrOk) is what
    // lets ShowModal return mrOk.
    ScriptedUser user;
    user.InWindow("F_Campos", [&](TForm& f) {
        TypeText("abc");
        // Return (main keyboard) and Enter (keypad) both move focus on; Edit2 staying empty shows
        // neither key inserted anything into the edit it reached.
        PressKey(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->Edit2->Widget());
        PressKey(Qt::Key_Enter);
        EXPECT_EQ(QApplication::focusWidget(), form->Memo1->Widget());
        EXPECT_EQ(form->Edit1->Text(), "abc");
        EXPECT_EQ(form->Edit2->Text(), "");
        TypeText("x");
        // Inside the memo the same key breaks the line instead: "x", Return, "y" yields two lines
        // and focus stays in the memo.
        PressKey(Qt::Key_Return);
        TypeText("y");
        EXPECT_EQ(form->Memo1->Lines(), (std::vector<std::string>{"x", "y"}));
        EXPECT_EQ(QApplication::focusWidget(), form->Memo1->Widget());
        f.SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
}

// Escape must go through the exit button's click; the wrapper counts clicks while the same form is
// shown modally three times, once per control.
TEST_F(FrameworkBaseForms, EscClicksSairFromEveryControl) {
    int clicks = 0;
    // The original handler is kept and called from the wrapper, so counting adds nothing to what
    // the click itself does.
    const auto sair = form->B_Sair->OnClick;
    form->B_Sair->OnClick = [&](TComponent* sender) {
        ++clicks;
        sair(sender);
    };
    for (TControl* control : std::vector<TControl*>{form->Edit1, form->Edit2, form->Memo1}) {
        SCOPED_TRACE(control->Name());
        ScriptedUser user;
        user.InWindow("F_Campos", [&](TForm&) {
            control->SetFocus();
            PressKey(Qt::Key_Escape);
        });
        // Each pass checks both the cancel result and that the window is hidden, so the next pass
        // can show it modally again.
        EXPECT_EQ(form->ShowModal(), mrCancel);
        EXPECT_FALSE(form->Showing());
    }
    // Three presses, three clicks: Escape reaches the button exactly once from each control.
    EXPECT_EQ(clicks, 3);
}

// The error background must be 479 by 208, the same size the error window's screenshot is expected
// to have; the sample at (10, 150) counts as blue when its blue is more than twice its red.
TEST(FrameworkPictures, LookAsDescribed) {
    Application::Instance();  // pictures need the application
    const QImage background = resources::ErrorBackground().toImage();
    EXPECT_EQ(background.size(), QSize(479, 208));
    const QColor band = background.pixelColor(10, 150);
    EXPECT_GT(band.blue(), 2 * band.red());
    EXPECT_EQ(background.pixelColor(300, 100), QColor(Qt::white));

    const QImage icon = resources::WarningIcon().toImage();
    // The warning icon has a transparent corner, an opaque bluish disc (blue over twice red yet
    // below 160) and a white mark at (26, 20).
    EXPECT_EQ(icon.size(), QSize(53, 57));
    EXPECT_EQ(icon.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(26, 20), QColor(Qt::white));  // the mark's bar
    const QColor disc = icon.pixelColor(12, 28);
    EXPECT_EQ(disc.alpha(), 255);
    EXPECT_GT(disc.blue(), 2 * disc.red());
    EXPECT_LT(disc.blue(), 160);
}

// ---------------------------------------------------------------------------------------------
// Over the demo database, with the error window as the application's exception handler.

// A demo database file of this test process (ctest runs tests in parallel processes), on the
// default session's "Data_Base", with the error window as the application's exception handler.
class DemoDatabaseTest : public ::testing::Test {
  protected:
    // The session with its demo database comes first, then the error window, and only then is the
    // window made the exception handler, so no exception is routed to a window that does not exist
    // yet.
    void SetUp() override {
        demo = std::make_unique<virno::testing::DemoSession>();
        erro = Create<TF_Erro>(&Application::Instance());
        Application::Instance().SetOnException(
            [this](TComponent* sender, const std::exception& e) { erro->Translate(sender, e); });
    }
    // The steps undo SetUp in reverse: the handler is removed before the error window is freed, so
    // nothing can be routed to a freed window, and the database session goes last.
    void TearDown() override {
        Application::Instance().SetOnException(nullptr);
        QCoreApplication::processEvents();  // windows released for later go now
        Free(erro);
        demo.reset();
    }

    engine::Connection& host() { return demo->host(); }
    // Counts every row of the inconsistency table, whatever the company, so tests see both what
    // was recorded and whether it was cleared.
    std::int64_t inconsistencies() {
        return host()
            .scalar("SELECT COUNT(*) FROM VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO")
            .asInteger();
    }
    // An error that leaves an event handler, as the toolkit routes it.
    template <typename Error>
    static void fail(const Error& error) {
        // Throwing inside Dispatch makes the exception take the route of one escaping an event
        // handler, which ends in the handler set in SetUp and so in the error window's Translate.
        // Because fail is a template, the thrown object keeps its static type: an
        // engine::DatabaseError reaches the handler as itself, not as a plain runtime error. The
        // tests script the window before calling fail, since it shows modally within this call.
        Application::Instance().Dispatch(nullptr, [&] { throw error; });
    }

    std::unique_ptr<virno::testing::DemoSession> demo;
    // Null until SetUp creates it; freed explicitly in TearDown.
    TF_Erro* erro = nullptr;
};

class FrameworkErrors : public DemoDatabaseTest {
  protected:
    // The database's own message for a repeated payment-method code.
    std::string codeConstraintMessage() {
        // The expected text is read from VIRNO.ERRO_MENSAGEM by the constraint name in PADRAO, so
        // the tests follow the demo data instead of repeating its wording.
        return host()
            .scalar(
                "SELECT MENSAGEM FROM VIRNO.ERRO_MENSAGEM WHERE PADRAO = "
                "'UK_FORMA_PAGAMENTO_CODIGO'")
            .asText();
    }
};
// Adds nothing to DemoDatabaseTest; the name only groups the grid test apart from the error tests.
class FrameworkSingleFormGrid : public DemoDatabaseTest {};

// A kind derived from the classic grid, which the Enter rule treats as one.
class TDBGridDerivado : public TDBGrid {
  public:
    using TDBGrid::TDBGrid;
    // Only the reported class name differs, so a pass in the derived case shows the Enter rule
    // does not depend on the exact name TDBGrid.
    std::string ClassName() const override { return "TDBGridDerivado"; }
};

TEST_F(FrameworkSingleFormGrid, EnterSelectsTheNextColumnOfTheSameRowAndWraps) {
    // The query reads three columns, which is why three Enter presses run through every column and
    // back to the first.
    db::Query list("Data_Base");
    list.sql().add(
        "SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO FROM VIRNO_PDV.FORMA_PAGAMENTO");
    db::DataSource source(&list);
    list.open();
    // Moving to the second record lets the test show that Enter changes the column only: recNo
    // must still be 2 afterwards.
    list.next();
    const struct {
        const char* what;
        bool derived;
        int panels;  // between the window and the grid
    } cases[] = {{.what = "classic", .derived = false, .panels = 0},
                 {.what = "derived", .derived = true, .panels = 0},
                 {.what = "in a panel", .derived = false, .panels = 1},
                 {.what = "in panels", .derived = false, .panels = 2}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        auto* form = Create<TF_Campos>(&Application::Instance());
        TControl* parent = form;
        // Nesting the grid in zero, one or two panels checks that Enter is handled when the grid
        // is not a direct child of the window. The first panel sits at (10, 170) and each deeper
        // one at (0, 0) of its parent, so the grid lands at the same place in every case.
        for (int i = 1; i <= k.panels; ++i) {
            auto* panel = new TPanel(form, parent, "Panel" + std::to_string(i));
            panel->SetBounds(i == 1 ? 10 : 0, i == 1 ? 170 : 0, 380, 80);
            parent = panel;
        }
        // With panels the grid sits at the innermost panel's origin; without them it takes the
        // first panel's place on the form.
        const QPoint place = k.panels ? QPoint(0, 0) : QPoint(10, 170);
        TDBGrid* grid = k.derived ? new TDBGridDerivado(form, parent, "DBGrid1")
                                  : new TDBGrid(form, parent, "DBGrid1");
        grid->SetBounds(place.x(), place.y(), 380, 80);
        grid->SetTabOrder(3);
        grid->SetReadOnly(true);
        grid->SetDataSource(&source);
        ScriptedUser user;
        user.InWindow("F_Campos", [&](TForm& f) {
            grid->SetFocus();
            std::vector<int> selected;
            // Starting from the first column, three presses select columns 1, 2 and then 0: the
            // selection wraps at the last column without moving to the next row, and the grid
            // keeps focus.
            for (int i = 0; i < 3; ++i) {
                PressKey(Qt::Key_Return);
                selected.push_back(grid->SelectedIndex());
            }
            EXPECT_EQ(selected, (std::vector<int>{1, 2, 0}));
            EXPECT_EQ(list.recNo(), 2);
            EXPECT_EQ(f.ActiveControl(), grid);
            f.SetModalResult(mrOk);
        });
        form->ShowModal();
        // Each case builds and frees its own window with its own grid and panels.
        Free(form);
    }
}

// One error window serves every case in turn, so each case also shows that the memo holds only the
// current error's lines.
TEST_F(FrameworkErrors, TheTranslationShowsAndCopiesWithTheTechnicalMessage) {
    const std::string constraint = codeConstraintMessage();
    struct Case {
        std::string raw;
        std::vector<std::string> shown;
    };
    // One error after another on the same window: each replaces what the one before showed.
    const Case cases[] = {
        {"ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated\n"
         "UNIQUE constraint failed: FORMA_PAGAMENTO.CODIGO_FORMA_PAGAMENTO",
         {constraint}},
        {"linha 1\r\nlinha 2\nlinha 3", {"linha 1", "linha 2", "linha 3"}},
        {"", {}},  // the database's text is null: nothing shows
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        std::string copied;
        ScriptedUser user;
        // Focus starts in the memo; the copy menu item puts the text on the clipboard, which is
        // read before SpeedButton1 closes the window.
        user.InWindow("TF_Erro", [&](TForm&) {
            EXPECT_EQ(QApplication::focusWidget(), erro->Memo1->Widget());
            EXPECT_EQ(erro->Memo1->Lines(), c.shown);
            erro->Copiarinformaestcnicas1->Click();
            copied = Clipboard::Text();
            QTest::mouseClick(erro->SpeedButton1->Widget(), Qt::LeftButton);
        });
        fail(std::runtime_error(c.raw));
        // The technical message is the raw text exactly as thrown.
        EXPECT_EQ(erro->MensagemTecnica, c.raw);
        // Clipboard layout: header, each shown line ended by CRLF, two more CRLF, the technical
        // header, then the raw text with its own line ends kept. For the second case: "******
        // Mensagem Exibida ******\r\nlinha 1\r\nlinha 2\r\nlinha 3\r\n\r\n\r\n****** Mensagem
        // Técnica ******\r\nlinha 1\r\nlinha 2\nlinha 3\r\n".
        std::string expected = "****** Mensagem Exibida ******\r\n";
        for (const std::string& line : c.shown)
            expected += line + "\r\n";
        expected += "\r\n\r\n****** Mensagem Técnica ******\r\n" + c.raw + "\r\n";
        EXPECT_EQ(copied, expected);
    }
}

// A failure inside the error window while it shows cannot show in it again: a plain box shows
// both texts, and the window goes on showing the first error.
TEST_F(FrameworkErrors, AFailureInsideTheErrorWindowShowsInAPlainBox) {
    // The second failure is dispatched from inside the first window's scripted step, while that
    // window is still showing; the technical message staying "primeira falha" shows the window was
    // not refilled.
    ScriptedUser user;
    user.InWindow("TF_Erro", [&](TForm&) {
        Application::Instance().Dispatch(erro->SpeedButton1,
                                         [] { throw std::runtime_error("segunda falha"); });
        EXPECT_EQ(erro->MensagemTecnica, "primeira falha");
        QTest::mouseClick(erro->SpeedButton1->Widget(), Qt::LeftButton);
    });
    // The plain box is expected to carry kErroNaJanelaDeErro and is answered with mrOk; it is
    // registered before fail because every step happens inside the first modal showing.
    user.Answer(std::string(kErroNaJanelaDeErro), mrOk);
    fail(std::runtime_error("primeira falha"));
    EXPECT_TRUE(user.Done());
    ASSERT_FALSE(user.Seen().empty());
    // The last box seen must name the second failure, so the user learns of both.
    EXPECT_NE(user.Seen().back().find("segunda falha"), std::string::npos);
}

// What a text comes to when cut: its first `kept` bytes and the mark of the rest.
std::string cutAt(const std::string& text, size_t kept) {
    const QString mark = QString::fromStdString(std::string(kErroTextoCortado))
                             .arg(static_cast<qulonglong>(text.size() - kept));
    return text.substr(0, kept) + mark.toStdString();
}

// The shown text is compared with the clipboard, whose lines end in CRLF, so each LF becomes CRLF.
std::string withCrLf(const std::string& text) {
    return QString::fromStdString(text).replace("\n", "\r\n").toStdString();
}

TEST_F(FrameworkErrors, AHugeFailureIsShownAndCopiedCut) {
    const std::string constraint = codeConstraintMessage();
    std::string statement = "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (DESCRICAO) VALUES ('";
    // 200 KiB of 'x' makes each raw text far longer than the cut length.
    statement += std::string(200 * 1024, 'x') + "')";
    std::string accented = "x";  // every "é" then starts at an odd byte: 4096 falls inside one
    for (int i = 0; i < 100'000; ++i)
        accented += "é";
    struct Case {
        const char* what;
        std::string raw;
        std::string shown;
        std::string technical;
    };
    const std::string tooLong = "ORA-01704: string literal too long\n" + statement;
    const std::string unique =
        "ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated\n" + statement;
    // With a limit of 4096, the accented text's bytes 4095 and 4096 form one "é", so its expected
    // cut keeps 4095 bytes, the limit less one. The third case shows that a matched pattern
    // displays the database's short message whole while the technical part is still cut.
    const Case cases[] = {
        {"the raw text shown: cut", tooLong, cutAt(tooLong, kErroTextoMaximoBytes),
         cutAt(tooLong, kErroTextoMaximoBytes)},
        {"cut before a character, not inside it", accented,
         cutAt(accented, kErroTextoMaximoBytes - 1), cutAt(accented, kErroTextoMaximoBytes - 1)},
        {"the database's own message whole", unique, constraint,
         cutAt(unique, kErroTextoMaximoBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string shown, copied;
        ScriptedUser user;
        user.InWindow("TF_Erro", [&](TForm&) {
            shown = erro->Memo1->Text();
            erro->Copiarinformaestcnicas1->Click();
            copied = Clipboard::Text();
            erro->SpeedButton1->Click();
        });
        fail(std::runtime_error(c.raw));
        EXPECT_EQ(erro->MensagemTecnica, c.raw);  // kept whole; only the window and copy cut it
        EXPECT_EQ(shown, c.shown);
        // The memo text has no final line end, so the shown part gets CRLF line ends and three
        // CRLF follow it; the technical part is copied already cut, with its LF kept.
        EXPECT_EQ(copied, "****** Mensagem Exibida ******\r\n" + withCrLf(c.shown) +
                              "\r\n\r\n\r\n****** Mensagem Técnica ******\r\n" + c.technical +
                              "\r\n");
    }
}

// A DatabaseError carries a code and two texts; the window shows the ERRO_MENSAGEM row for
// 'ORA-02292', the technical message joins the two texts with a newline, and Return in the error
// window closes it with mrOk.
TEST_F(FrameworkErrors, ADatabaseErrorKeepsTheEngineTextAndEnterCloses) {
    const engine::DatabaseError error(2292, "ORA-02292: integrity constraint violated",
                                      "FOREIGN KEY constraint failed");
    ScriptedUser user;
    user.InWindow("TF_Erro", [&](TForm&) {
        EXPECT_EQ(erro->Memo1->Text(), host()
                                           .scalar("SELECT MENSAGEM FROM VIRNO.ERRO_MENSAGEM "
                                                   "WHERE PADRAO = 'ORA-02292'")
                                           .asText());
        PressKey(Qt::Key_Return);
    });
    fail(error);
    EXPECT_EQ(erro->MensagemTecnica,
              "ORA-02292: integrity constraint violated\nFOREIGN KEY constraint failed");
    EXPECT_EQ(erro->ModalResult(), mrOk);
}

// Company 0 lists two rows under "<Todas>", company 1 one row under its name. The marked failure
// opens the inconsistency window instead of the error window; "anterior" planted in
// MensagemTecnica beforehand must survive to prove it.
TEST_F(FrameworkErrors, TheAccountingMarkerListsRecordsAndClearsTheInconsistencies) {
    struct Case {
        std::int64_t company;
        int rows;
        std::string empresa;
    };
    const std::string today = QDate::currentDate().toString("dd/MM/yyyy").toStdString();
    for (const Case& c : {Case{0, 2, "<Todas>"}, Case{1, 1, "SUPERMERCADO BOM PREÇO LTDA"}}) {
        SCOPED_TRACE(c.company);
        host().setCurrentCompany(c.company);
        erro->MensagemTecnica = "anterior";
        ScriptedUser user;
        user.InWindow("TF_ProcessarContabilizacaoInconsistencia", [&](TForm& f) {
            auto& window = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia&>(f);
            // While the window shows, the table holds exactly the listed rows, the query counts
            // them, and the footer of the company column reads "Total:" with the same count.
            EXPECT_EQ(inconsistencies(), c.rows);
            EXPECT_EQ(window.Q_Inconsistencia->recordCount(), c.rows);
            EXPECT_EQ(window.cxGrdDBTableView1->FooterText(window.cxGrdDBTableView1CODIGO_EMPRESA),
                      "Total:" + std::to_string(c.rows));
            EXPECT_EQ(window.TextoEmpresa(), c.empresa);
            // The period runs from today to today, in dd/MM/yyyy.
            EXPECT_EQ(window.TextoPeriodo(), today + " a " + today);
            PressKey(Qt::Key_Escape);
        });
        fail(std::runtime_error(
            "ORA-20001: Erro na contabilização online (CTB_ONLINE) do documento 1004\n"
            "ORA-06512: at VIRNO_FIS.PKG_CONTABILIZACAO, line 312"));
        EXPECT_TRUE(user.Done());
        // Leaving the window has cleared every recorded row.
        EXPECT_EQ(inconsistencies(), 0);
        EXPECT_EQ(erro->MensagemTecnica, "anterior");  // the error window took no part
        // The window is released later, so pending events are processed before checking that no
        // component of that name remains.
        QCoreApplication::processEvents();
        EXPECT_EQ(Application::Instance().FindComponent("F_ProcessarContabilizacaoInconsistencia"),
                  nullptr);
    }
}

// The marker is searched with its case: "(ctb_online)" in lower case does not open the
// inconsistency window, and the error window shows the raw text.
TEST_F(FrameworkErrors, TheMarkerIsMatchedWithItsCase) {
    const std::string raw = "ORA-20001: Erro na contabilização (ctb_online) do documento 1004";
    ScriptedUser user;
    user.InWindow("TF_Erro", [&](TForm& f) {
        EXPECT_EQ(erro->Memo1->Text(), raw);  // no pattern: the database gives the text back
        f.SetModalResult(mrOk);
    });
    fail(std::runtime_error(raw));
    EXPECT_EQ(erro->MensagemTecnica, raw);
}

// A failure of the translator's own statements reaches the user with the first error, once.
TEST_F(FrameworkErrors, AFailingStatementShowsBothMessagesAndNoWindow) {
    // Each case makes one stage fail (translation, recording, listing or clearing) and checks that
    // a single box shows with the failing statement's text, and how many rows remain.
    const std::string marked = "ORA-20001: (CTB_ONLINE) sem conta contábil";
    struct Case {
        const char* name;
        std::string raw;
        std::vector<const char*> failing;  // statements that fail, by a piece of their text
        bool pending;                      // rows for grava_inconsistencia to record
        bool recorded;         // a row recorded before, which shows whether the clearing ran
        const char* reported;  // the failure the user sees
        std::int64_t left;     // inconsistencies left afterwards
    };
    const Case cases[] = {
        {.name = "translation",
         .raw = "ORA-00942: table or view does not exist",
         .failing = {"mensagem_erro"},
         .pending = true,
         .recorded = true,
         .reported = "mensagem_erro",
         .left = 1},
        // A failed recording ends the path: nothing is listed and nothing cleared.
        {.name = "recording",
         .raw = marked,
         .failing = {"grava_inconsistencia", "zera_inconsistencia"},
         .pending = true,
         .recorded = true,
         .reported = "grava_inconsistencia",
         .left = 1},
        // The list fails; the clearing still runs.
        {.name = "list",
         .raw = marked,
         .failing = {"substr(i.descricao_erro"},
         .pending = true,
         .recorded = false,
         .reported = "substr(i.descricao_erro",
         .left = 0},
        // Nothing to list: no window, yet the clearing runs (and fails here).
        {.name = "clearing",
         .raw = marked,
         .failing = {"zera_inconsistencia"},
         .pending = false,
         .recorded = false,
         .reported = "zera_inconsistencia",
         .left = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty inconsistency table; emptying the pending table leaves
        // recording nothing to write.
        host().execute("DELETE VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO");
        if (!c.pending) host().execute("DELETE VIRNO_FIS.CONTABILIZACAO_PENDENTE");
        // Row 99 for company 1 survives only if the clearing never ran, which is what left = 1
        // shows.
        if (c.recorded) {
            host().execute(
                "INSERT INTO VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA, "
                "CODIGO_EMPRESA, DATA) VALUES (99, 1, SYSDATE)");
        }
        // Statements matched by the piece fail with error 3113 and the message "falha em " plus
        // the piece, which the box text is matched against.
        for (const char* statement : c.failing)
            host().injectFault({statement, 1, 3113, std::string("falha em ") + statement});
        ScriptedUser user;
        // The single expected box carries the first error's text and is answered with mrOk.
        user.Answer(c.raw, mrOk);
        fail(std::runtime_error(c.raw));
        // Faults are removed before the checks, so the count query in inconsistencies() runs with
        // none injected.
        host().clearFaults();
        // Exactly one box: the translator's failure reaches the user in the first error's box
        // rather than in a second one.
        ASSERT_EQ(user.Seen().size(), 1u);
        EXPECT_NE(user.Seen()[0].find(std::string("falha em ") + c.reported), std::string::npos)
            << user.Seen()[0];
        EXPECT_EQ(inconsistencies(), c.left);
    }
}

TEST_F(FrameworkErrors, WindowsSpeakTheDispatchersLanguage) {
    // The dispatcher is a local, linked as main before the windows are created; language 3 gives
    // English texts, 2 Spanish and 1 Portuguese.
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    dispatcher.SetActiveLanguage(3);
    SetMainDispatcher(&dispatcher);
    auto* window = Create<TF_ProcessarContabilizacaoInconsistencia>(&Application::Instance());
    auto* second = Create<TF_Erro>(&Application::Instance(), "F_Erro2");
    EXPECT_EQ(window->siLang->Name(), "siLang_F_ProcessarContabilizacaoInconsistencia");
    EXPECT_EQ(window->Caption(), "Accounting Inconsistencies");
    EXPECT_EQ(window->B_Sair->Hint(), "Close the screen");
    EXPECT_EQ(window->B_Imprime->Hint(), "Print the report");
    EXPECT_EQ(second->Fechar1->Caption(), "Close");
    // Changing the active language retranslates windows already open: both created windows follow
    // to Spanish and then Portuguese.
    dispatcher.SetActiveLanguage(2);
    EXPECT_EQ(window->Sair1->Caption(), "&Salir");
    EXPECT_EQ(second->Copiarinformaestcnicas1->Caption(), "Copiar información técnica");
    dispatcher.SetActiveLanguage(1);
    EXPECT_EQ(window->B_Imprime->Caption(), "&Imprime");
    EXPECT_EQ(erro->Caption(), "Mensagem");  // made before the dispatcher: not linked
    // Unlinked before the local dispatcher is destroyed at the end of the test.
    SetMainDispatcher(nullptr);
    Free(second);
    Free(window);
}

// The caption a window shows for one of its components (or itself), whatever kind it is.
std::string ShownCaption(TForm& window, const std::string& component) {
    // An empty name means the window itself. If FindComponent finds nothing, each dynamic_cast of
    // the null pointer gives null and the test fails with an empty caption. Menu items and grid
    // columns each have their own Caption, so they are tried before falling back to a control.
    TComponent* target = component.empty() ? &window : window.FindComponent(component);
    if (auto* item = dynamic_cast<TMenuItem*>(target)) return item->Caption();
    if (auto* column = dynamic_cast<TcxGridDBColumn*>(target)) return column->Caption();
    if (auto* control = dynamic_cast<TControl*>(target)) return control->Caption();
    ADD_FAILURE() << component << " has no caption to show";
    return {};
}

// No window shows a control, a menu item or itself without a caption in any language, although
// the tables leave some cells empty (the save button and Modifica in Spanish and English, some
// window captions): an empty cell shows the Portuguese text. The message boxes' words likewise.
TEST_F(FrameworkErrors, EveryCaptionShowsInEveryLanguage) {
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    SetMainDispatcher(&dispatcher);
    struct Window {
        TForm* form;
        LanguageTable table;
    };
    const std::vector<Window> windows{
        {Create<TF_EntryGrid5>(&Application::Instance()), resources::EntryGrid5Language()},
        {Create<TF_DetailGrid5>(&Application::Instance()), resources::DetailGrid5Language()},
        {Create<TF_Erro>(&Application::Instance(), "F_Erro2"), resources::ErroLanguage()},
        {Create<TF_ProcessarContabilizacaoInconsistencia>(&Application::Instance()),
         resources::ProcessarContabilizacaoInconsistenciaLanguage()},
    };
    for (int language = 1; language <= 3; ++language) {
        dispatcher.SetActiveLanguage(language);
        for (const Window& window : windows) {
            for (const LanguageTable::Property& p : window.table.properties) {
                // Only Caption properties count, and those with an empty first text are skipped,
                // since only captions that have a first text are required to show.
                if (p.property != "Caption" || p.texts[0].empty()) continue;
                SCOPED_TRACE(window.form->Name() + "." + p.component + " in language " +
                             std::to_string(language));
                EXPECT_FALSE(ShownCaption(*window.form, p.component).empty());
            }
        }
        // Nine dialog words are checked in each language.
        for (DialogWord word : {DialogWord::Warning, DialogWord::Error, DialogWord::Information,
                                DialogWord::Confirmation, DialogWord::Yes, DialogWord::No,
                                DialogWord::Ok, DialogWord::Cancel, DialogWord::Abort}) {
            EXPECT_FALSE(DialogText(word).empty()) << "language " << language;
        }
    }
    // With English still active after the loop, the save button shows the Portuguese "&Grava"
    // because its English cell is empty.
    EXPECT_EQ(dynamic_cast<TF_DetailGrid5&>(*windows[1].form).B_Grava->Caption(), "&Grava");
    // Language 1 is left active so the Portuguese default holds for whatever runs next in this
    // process.
    dispatcher.SetActiveLanguage(1);
    SetMainDispatcher(nullptr);
    for (const Window& window : windows)
        Free(window.form);
}

// A window's design size is its outer size; Qt sizes the area inside the frame, so each window
// takes the design frame (8 x 27 pixels) off.
TEST_F(FrameworkErrors, WindowsTakeTheFrameOffTheirOuterSize) {
    struct Case {
        TForm* window;
        int outerWidth, outerHeight;
    };
    auto* inconsistencias =
        Create<TF_ProcessarContabilizacaoInconsistencia>(&Application::Instance());
    auto* pesquisa5 = Create<TF_PesquisaGlobal5>(&Application::Instance());
    for (const Case& c : {Case{inconsistencias, 663, 420}, Case{pesquisa5, 522, 399}}) {
        SCOPED_TRACE(c.window->ClassName());
        EXPECT_EQ(c.window->ClientWidth(), c.outerWidth - 8);
        EXPECT_EQ(c.window->ClientHeight(), c.outerHeight - 27);
    }
    Free(pesquisa5);
    Free(inconsistencias);
}

// Pictures of the two windows as the user sees them, saved for review: in VIRNO_SCREENSHOTS, or
// in the working directory (the build's tests folder under CTest).
TEST_F(FrameworkErrors, Screenshots) {
    // Pictures go to the VIRNO_SCREENSHOTS folder when that variable is set, else to the working
    // directory.
    const QString folder = qEnvironmentVariableIsSet("VIRNO_SCREENSHOTS")
                               ? qEnvironmentVariable("VIRNO_SCREENSHOTS")
                               : QDir::currentPath();
    auto save = [&](TForm& form, const char* file, QSize size) {
        QApplication::processEvents();  // the layouts that Qt defers
        const QImage picture = form.Widget()->grab().toImage();
        EXPECT_EQ(picture.size(), size) << file;
        EXPECT_FALSE(picture.isNull()) << file;
        // Saving and reading back checks that the file was written as a readable image.
        EXPECT_TRUE(picture.save(QDir(folder).filePath(file))) << file;
        EXPECT_FALSE(QImage(QDir(folder).filePath(file)).isNull()) << file;
    };
    // Company 0, so the inconsistency window lists the rows of every company.
    host().setCurrentCompany(0);
    ScriptedUser user;
    // Both windows are scripted before either failure: the constraint error opens the error
    // window, the CTB_ONLINE marker opens the inconsistency window, and each script takes its
    // picture and closes its window.
    user.InWindow("TF_Erro", [&](TForm& f) {
        save(f, "F_Erro.png", QSize(479, 208));
        f.SetModalResult(mrOk);
    });
    user.InWindow("TF_ProcessarContabilizacaoInconsistencia", [&](TForm& f) {
        save(f, "F_ProcessarContabilizacaoInconsistencia.png", QSize(655, 393));
        f.SetModalResult(mrOk);
    });
    fail(std::runtime_error(
        "ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated"));
    fail(std::runtime_error("ORA-20001: (CTB_ONLINE) sem conta contábil"));
}

}  // namespace
}  // namespace virno::framework
