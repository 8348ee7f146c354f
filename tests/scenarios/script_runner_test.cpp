// The script runner against windows built here: steps inside nested modal windows, message
// boxes, grids, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <sstream>

#include "db/query.h"
#include "host/script_runner.h"
#include "tests/support/demo_session.h"
#include "toolkit/controls.h"
#include "toolkit/cxgrid.h"
#include "toolkit/cxgridtableview.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/dbctrlgrid.h"
#include "toolkit/dialogs.h"
#include "toolkit/menus.h"

namespace virno::host {
namespace {

using toolkit::Application;
using toolkit::TForm;

// A second window, opened modally from the first.
class TF_Segundo : public TForm {
  public:
    // A closing step on this window ends its ShowModal, and the caller puts the result into its
    // caption, which the tests check as "segundo 2".
    explicit TF_Segundo(toolkit::TComponent* owner) : TForm(owner, "F_Segundo") {
        SetCaption("Segundo");
        SetClientSize(200, 100);
    }
    // The "expect window" steps compare against this class name.
    std::string ClassName() const override { return "TF_Segundo"; }
};

// A window with one control of each kind that the steps act on.
class TF_Teste : public TForm {
  public:
    // Every control is owned by the form and created in its constructor, so the script's steps
    // find each one by the name given here.
    explicit TF_Teste(toolkit::TComponent* owner) : TForm(owner, "F_Teste") {
        SetCaption("Teste");
        SetClientSize(420, 320);
        edtNome = new toolkit::TEdit(this, this, "edtNome");
        edtNome->SetBounds(8, 8, 200, 21);
        cbTipo = new toolkit::TComboBox(this, this, "cbTipo");
        cbTipo->SetItems({"Dinheiro", "Cheque", "Cartão"});
        cbTipo->SetBounds(8, 36, 200, 21);
        // Counts OnChange calls; the first runner test expects 1 after one choose step, so a
        // choice reaches the handler exactly once.
        cbTipo->OnChange = [this](toolkit::TComponent*) { changes++; };
        auto* group = new toolkit::TGroupBox(this, this, "grpModo", "Modo");
        group->SetBounds(220, 8, 190, 80);
        // The & marks an accelerator in the caption; "choose grpModo "Offline"" still finds this
        // button, so the match ignores the ampersand.
        rbOnline = new toolkit::TRadioButton(this, group, "rbOnline", "On&line");
        rbOnline->SetBounds(8, 20, 170, 20);
        rbOffline = new toolkit::TRadioButton(this, group, "rbOffline", "O&ffline");
        rbOffline->SetBounds(8, 44, 170, 20);
        lblResposta = new toolkit::TLabel(this, this, "lblResposta", "nada");
        lblResposta->SetBounds(8, 64, 200, 16);
        auto* ask = new toolkit::TSpeedButton(this, this, "B_Pergunta", "Pergunta");
        ask->SetBounds(8, 90, 80, 22);
        // Opens a modal message box that a following "expect message" step must answer. Without
        // one, the tests expect the box to be answered with its last button, giving "não".
        ask->OnClick = [this](toolkit::TComponent*) {
            const int answer = Application::Instance().MessageDlg(
                "Confirma?", toolkit::TMsgDlgType::Confirmation, {toolkit::mrYes, toolkit::mrNo});
            lblResposta->SetCaption(answer == toolkit::mrYes ? "sim" : "não");
        };
        auto* ok = new toolkit::TSpeedButton(this, this, "B_Ok", "OK");
        ok->SetBounds(96, 90, 80, 22);
        // Ends the modal showing with mrOk; most scripts end with "click B_Ok", so outcome.result
        // then holds mrOk.
        ok->OnClick = [this](toolkit::TComponent*) { SetModalResult(toolkit::mrOk); };
        auto* off = new toolkit::TSpeedButton(this, this, "B_Off", "Desligado");
        off->SetBounds(184, 90, 80, 22);
        // Disabled, so a click step on it must fail and this handler must never run.
        off->SetEnabled(false);
        off->OnClick = [this](toolkit::TComponent*) { lblResposta->SetCaption("clicado"); };
        auto* save = new toolkit::TSpeedButton(this, this, "B_Salva", "Salva");
        save->SetBounds(272, 90, 80, 22);
        // The file dialog is answered by an "expect save" step. The default extension means a
        // chosen name comes back with ".txt" added, and an empty name cancels, which leaves
        // "cancelado".
        save->OnClick = [this](toolkit::TComponent*) {
            toolkit::TSaveDialog dialog(this, "SaveDialog1");
            dialog.SetTitle("Salvar");
            dialog.SetDefaultExt("txt");
            lblResposta->SetCaption(dialog.Execute() ? dialog.FileName() : "cancelado");
        };

        // Both "key Ctrl+N" and "click Novo1" in the scripts reach this menu item.
        auto* menu = new toolkit::TPopupMenu(this, "PopupMenu1");
        toolkit::TMenuItem* novo =
            menu->Add("Novo1", "&Novo", toolkit::ShortCut('N', {false, true, false}));
        novo->OnClick = [this](toolkit::TComponent*) {
            // The second window is freed as soon as ShowModal returns, so no TF_Segundo outlives
            // the step that closed it; the caption keeps its result.
            auto* second = toolkit::Create<TF_Segundo>(this);
            const int result = second->ShowModal();
            toolkit::Free(second);
            lblResposta->SetCaption("segundo " + std::to_string(result));
        };
        SetPopupMenu(menu);

        // The grid steps name the panel grdDados, so the runner has to reach the table view inside
        // it.
        auto* panel = new toolkit::TPanel(this, this, "grdDados");
        panel->SetBounds(8, 120, 400, 190);
        auto* view = new QTableView(panel->Widget());
        view->setGeometry(0, 0, 400, 190);
        auto* model = new QStandardItemModel(3, 2, view);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                // Each cell holds its row letter and column digit. Counted from 1, row 2 column 1
                // is "b1" and row 1 column 2 is "a2".
                model->setItem(r, c,
                               new QStandardItem(QString("%1%2").arg(QChar('a' + r)).arg(c + 1)));
            }
        }
        view->setModel(model);
        // With editing off, a double click emits doubleClicked instead of opening an editor.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                         [this](const QModelIndex& i) {
                             // row() counts from 0, so 1 is added to match the script's rows
                             // counted from 1.
                             lblResposta->SetCaption("linha " + std::to_string(i.row() + 1));
                         });
        view->show();
    }
    std::string ClassName() const override { return "TF_Teste"; }

    toolkit::TEdit* edtNome;
    toolkit::TComboBox* cbTipo;
    toolkit::TRadioButton* rbOnline;
    toolkit::TRadioButton* rbOffline;
    toolkit::TLabel* lblResposta;
    int changes = 0;
};

// What the window held when its modal showing ended.
struct Outcome {
    // -1 means the modal showing never returned a result.
    int result = -1;
    std::string nome, tipo, resposta;
    bool offline = false;
    int changes = 0;
};

// Acts `script` out as "test.vsc", reporting to `report`; `open` opens the window under test.
bool runScript(const std::string& script, std::function<void(bool modal)> open,
               std::ostream& report) {
    // report is borrowed by pointer, so the stream must outlive Run. ParseScript throws on bad
    // text before any step runs, and each open step of the script calls context.open.
    RunnerContext context;
    context.source = "test.vsc";
    context.report = &report;
    context.open = std::move(open);
    // The runner gets the steps already parsed together with the context.
    ScriptRunner runner(ParseScript(script), context);
    return runner.Run();
}

class ScriptRunnerTest : public ::testing::Test {
  protected:
    // Runs a script whose `open modal` shows TF_Teste; `open modeless` shows it without waiting.
    bool run(const std::string& script) {
        // A modal open blocks in ShowModal until a step ends it, then copies the controls' state
        // before Free destroys them. A modeless open returns at once and keeps the form for
        // TearDown.
        const auto open = [this](bool modal) {
            // The throw happens before any form exists, so a failing open leaves nothing showing.
            if (!openingError.empty()) throw std::runtime_error(openingError);
            auto* form = toolkit::Create<TF_Teste>(&Application::Instance());
            if (!modal) {
                modeless = form;
                form->Show();
                return;
            }
            outcome.result = form->ShowModal();
            outcome.nome = form->edtNome->Text();
            outcome.tipo = form->cbTipo->Text();
            outcome.resposta = form->lblResposta->Caption();
            outcome.offline = form->rbOffline->Checked();
            outcome.changes = form->changes;
            // After Free the form's controls are gone, so outcome is the only record of what the
            // window held.
            toolkit::Free(form);
        };
        return runScript(script, open, report);
    }
    // Runs after each test. It frees a modeless form that was left, then checks that the runner
    // left no driver installed and no form window showing.
    void TearDown() override {
        if (modeless) toolkit::Free(modeless);
        // A driver still set after Run would reach into the next test.
        EXPECT_EQ(Application::Instance().Driver(), nullptr);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(TForm::FromWidget(w) && w->isVisible()) << "a window left showing";
        }
    }

    std::ostringstream report;
    std::string openingError;
    Outcome outcome;
    TF_Teste* modeless = nullptr;
};

// Acts on nested windows. After the popup item opens TF_Segundo again, the key step must leave
// TF_Teste active, because the steps that follow act on its grid. The last caption, "linha 3",
// overwrites the earlier ones.
TEST_F(ScriptRunnerTest, StepsActInsideNestedModalWindowsAndMessageBoxes) {
    const bool held = run(R"(open modal
expect window TF_Teste
expect text F_Teste "Teste"
type edtNome "Olá \"mundo\""
choose cbTipo "Cartão"
choose grpModo "Offline"
click B_Pergunta
expect message "Confirma?" press No
expect text lblResposta "não"
key Ctrl+N
expect window TF_Segundo
close
expect window TF_Teste
expect text lblResposta "segundo 2"
click Novo1
key Esc Alt+F4
row grdDados 3
dblclick grdDados
expect text lblResposta "linha 3"
expect rows grdDados 3
expect cell grdDados 2 1 "b1"
expect disabled B_Off
expect enabled B_Ok
expect editable edtNome
click B_Ok
)");
    EXPECT_TRUE(held) << report.str();
    EXPECT_EQ(outcome.result, toolkit::mrOk);
    EXPECT_EQ(outcome.nome, "Olá \"mundo\"");
    EXPECT_EQ(outcome.tipo, "Cartão");
    EXPECT_EQ(outcome.changes, 1);  // the choice reached the combo box's handler
    EXPECT_TRUE(outcome.offline);
    EXPECT_EQ(outcome.resposta, "linha 3");
}

TEST_F(ScriptRunnerTest, AFailureReportsItsLineAndUnwindsEveryModalWindow) {
    const bool held = run(R"(open modal
key Ctrl+N
# the second window is the active one
expect window TF_Teste  # wrong
close
close
)");
    EXPECT_FALSE(held);
    // The report is the source name and line, the step, then "expected:" and "found:" lines
    // indented by two blanks and aligned.
    EXPECT_EQ(report.str(),
              "test.vsc:4: step failed: expect window TF_Teste\n"
              "  expected: the active window TF_Teste\n"
              "  found:    the active window TF_Segundo\n");
    // The outer window ends cancelled, not with mrOk.
    EXPECT_EQ(outcome.result, toolkit::mrCancel);
    EXPECT_EQ(outcome.resposta, "segundo 2");  // the inner window was cancelled too
}

// A message box that no step expected fails the click that opened it. The box is still answered
// with its last button, No, so the caption says "não", and B_Ok never runs.
TEST_F(ScriptRunnerTest, AnUnexpectedMessageFailsWithItsTextAndIsAnsweredWithItsLastButton) {
    EXPECT_FALSE(run("open modal\nclick B_Pergunta\nclick B_Ok\n"));
    EXPECT_NE(report.str().find("test.vsc:2: step failed: click B_Pergunta"), std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("found:    the message \"Confirma?\""), std::string::npos)
        << report.str();
    EXPECT_EQ(outcome.resposta, "não");
    EXPECT_EQ(outcome.result, toolkit::mrCancel);
}

TEST_F(ScriptRunnerTest, WrongExpectationsAndRefusedActionsFail) {
    const struct {
        const char* step;
        const char* found;
    } cases[] = {
        {"expect text edtNome \"x\"", "edtNome showing \"\""},
        {"expect message \"Confirma?\"", "no message box shown"},
        {"click B_Off", "B_Off disabled"},
        {"expect cell grdDados 1 2 \"a1\"", "the cell \"a2\""},
        {"row grdDados 4", "3 rows"},
        {"choose cbTipo \"Vale\"", "the items \"Dinheiro\", \"Cheque\", \"Cartão\""},
        {"click B_Nada", "no component of that name"},
        {"expect focused B_Ok", "the focus in edtNome"},
        {"type lblResposta \"x\"", "lblResposta takes none"},
        {"expect save \"x.txt\"", "no file dialog shown"},
        {"expect file \"/nonexistent/x.txt\"", "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // The report is a member, so it is cleared before each case to hold only that run's
        // failure.
        report.str("");
        // The final click B_Ok is never reached, so every case must end cancelled.
        EXPECT_FALSE(run(std::string("open modal\nfocus edtNome\n") + c.step + "\nclick B_Ok\n"));
        EXPECT_NE(report.str().find(std::string("test.vsc:3: step failed: ") + c.step),
                  std::string::npos)
            << report.str();
        EXPECT_NE(report.str().find(std::string("found:    ") + c.found), std::string::npos)
            << report.str();
        EXPECT_EQ(outcome.result, toolkit::mrCancel);
    }
}

// A file dialog is answered by the `expect save` after the step that opened it, with the file
// taken from the current folder; one that no step awaits fails the script and is cancelled.
TEST_F(ScriptRunnerTest, FileDialogsAreAnsweredByExpectSave) {
    // The file lies in a temporary folder, so the dialog's answer names a path that can be
    // written.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string file = folder.filePath("saida").toStdString();
    EXPECT_TRUE(run("open modal\nclick B_Salva\nexpect save \"" + file + "\"\nclick B_Ok\n"))
        << report.str();
    EXPECT_EQ(outcome.resposta, file + ".txt");
    // An empty name cancels the dialog.
    EXPECT_TRUE(run("open modal\nclick B_Salva\nexpect save \"\"\nclick B_Ok\n")) << report.str();
    EXPECT_EQ(outcome.resposta, "cancelado");

    report.str("");
    // No "expect save" follows the click, so the dialog fails the step and is cancelled.
    EXPECT_FALSE(run("open modal\nclick B_Salva\nclick B_Ok\n"));
    EXPECT_NE(report.str().find("test.vsc:2: step failed: click B_Salva"), std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("found:    the file dialog \"Salvar\""), std::string::npos)
        << report.str();
    EXPECT_EQ(outcome.resposta, "cancelado");
}

// `expect picture` compares the window with its approved picture and leaves the window's own under
// taken/ in the current folder: missing, then approved by a copy, then a changed window.
TEST_F(ScriptRunnerTest, PicturesAreComparedWithTheirApprovedOnes) {
    // Pictures under taken/ and the approved path are read relative to the current folder, so the
    // test works inside a temporary one. The scope guard restores the folder even when an ASSERT
    // returns early.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    const std::string step = "expect picture \"aprovadas/teste.png\"\n";

    // With no approved picture the step fails, but the window's picture is still written under
    // taken/, ready to be approved.
    EXPECT_FALSE(run("open modal\n" + step + "click B_Ok\n"));
    EXPECT_NE(report.str().find("found:    no picture there; the window's is \"taken/teste.png\""),
              std::string::npos)
        << report.str();
    // Copying the taken picture into place approves it; the second run must then pass.
    QDir().mkdir("aprovadas");
    ASSERT_TRUE(QFile::copy("taken/teste.png", "aprovadas/teste.png"));

    report.str("");
    EXPECT_TRUE(run("open modal\n" + step + "click B_Ok\n")) << report.str();

    report.str("");
    EXPECT_FALSE(
        run("open modal\ntype edtNome \"Um nome bem mais longo\"\nchoose cbTipo "
            "\"Cartão\"\n" +
            step + "click B_Ok\n"));
    EXPECT_NE(report.str().find("test.vsc:4: step failed"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("% of the pixels differ, within "), std::string::npos)
        << report.str();
    // Each run writes taken/teste.png again, so it now holds the changed window and differs from
    // the approved one.
    EXPECT_NE(QImage("taken/teste.png"), QImage("aprovadas/teste.png"));
}

TEST_F(ScriptRunnerTest, AnErrorOfAStepStopsTheScript) {
    // The open callback throws this text. The runner reports it as the step's error and stops, so
    // "close" never runs.
    openingError = "ORA-03113: end-of-file on communication channel";
    EXPECT_FALSE(run("open modal\nclose\n"));
    EXPECT_EQ(report.str(),
              "test.vsc:1: step failed: open modal\n"
              "  expected: the step done without an error\n"
              "  found:    error: ORA-03113: end-of-file on communication channel\n");
}

// A modal window left open fails the script and is cancelled. A modeless one left open also fails
// but stays showing. A modeless one shut by a close step lets the script pass.
TEST_F(ScriptRunnerTest, WindowsLeftOpenAtTheEndFail) {
    EXPECT_FALSE(run("open modal\nexpect window TF_Teste\n"));
    EXPECT_NE(report.str().find("found:    the window TF_Teste still open"), std::string::npos)
        << report.str();
    EXPECT_EQ(outcome.result, toolkit::mrCancel);

    report.str("");
    // The open step returns at once, so the end of the script finds TF_Teste still open.
    EXPECT_FALSE(run("open modeless\nexpect window TF_Teste\n"));
    EXPECT_NE(report.str().find("found:    TF_Teste open"), std::string::npos) << report.str();
    // The runner left this modeless window showing; closing it here keeps TearDown's check for
    // showing windows from failing.
    modeless->Close();

    report.str("");
    // "key Home "X"" moves to the start of the field and types X there, giving "Xabc". Typing ""
    // empties the field.
    EXPECT_TRUE(
        run("open modeless\ntype edtNome \"abc\"\nkey Home \"X\"\n"
            "expect text edtNome \"Xabc\"\ntype edtNome \"\"\nexpect text edtNome \"\"\n"
            "close\n"))
        << report.str();
    // The close step hid the modeless window, which is still freed by TearDown.
    EXPECT_FALSE(modeless->Showing());
}

// The advanced grid as the catalogue shows it, over the demo's payment methods: the grid, its
// level and its table view with the columns Código and Descrição. A double click on a row tells
// the code of the data set's current row; B_OcultaCodigo hides the column Código.
class TF_Grade : public TForm {
  public:
    // The query opens in the constructor, so the demo database from the fixture's DemoSession must
    // already exist.
    explicit TF_Grade(toolkit::TComponent* owner) : TForm(owner, "F_Grade") {
        SetCaption("Grade");
        SetClientSize(541, 292);
        auto* hide = new toolkit::TSpeedButton(this, this, "B_OcultaCodigo", "Oculta");
        hide->SetBounds(0, 0, 80, 22);
        hide->OnClick = [this](toolkit::TComponent*) {
            cxGrdFormaPgtoDBTVCodigo->SetVisible(false);
        };
        cxGrdFormaPgto = new toolkit::TcxGrid(this, this, "cxGrdFormaPgto");
        cxGrdFormaPgto->SetAlign(toolkit::TAlign::Client);
        auto* level = new toolkit::TcxGridLevel(this, cxGrdFormaPgto, "cxGrdFormaPgtoLevel1");
        auto* view = new toolkit::TcxGridDBTableView(this, cxGrdFormaPgto, "cxGrdFormaPgtoDBTV1");
        level->SetGridView(view);
        cxGrdFormaPgtoDBTVCodigo =
            AddColumn(view, "cxGrdFormaPgtoDBTVCodigo", "Código", "CODIGO_FORMA_PAGAMENTO", 90);
        AddColumn(view, "cxGrdFormaPgtoDBTVDescricao", "Descrição", "DESCRICAO", 433);
        view->SetOptionsData({false, false, false, false});
        // Reads the code from the data set's current row, so a "row" step has to move that row for
        // the double click to record the expected code.
        view->OnDblClick = [this](toolkit::TComponent*) {
            doubleClicked.push_back(MainTable.fieldByName("CODIGO_FORMA_PAGAMENTO").asString());
        };
        view->SetDataSource(&DS_MainTable);
        MainTable.sql().setText(
            "SELECT CODIGO_FORMA_PAGAMENTO, DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO "
            "ORDER BY CODIGO_FORMA_PAGAMENTO");
        // Opening the query at construction means the grid has its rows when the window first
        // shows.
        MainTable.open();
    }
    std::string ClassName() const override { return "TF_Grade"; }

    // MainTable is declared first, so it exists when DS_MainTable is built over it.
    db::Query MainTable{"Data_Base"};
    db::DataSource DS_MainTable{&MainTable};
    toolkit::TcxGrid* cxGrdFormaPgto;
    toolkit::TcxGridDBColumn* cxGrdFormaPgtoDBTVCodigo;
    std::vector<std::string> doubleClicked;  // the codes of the rows double-clicked

  private:
    toolkit::TcxGridDBColumn* AddColumn(toolkit::TcxGridDBTableView* view, const char* name,
                                        const char* caption, const char* field, int width) {
        auto* column = new toolkit::TcxGridDBColumn(this, view, name);
        column->SetCaption(caption);
        column->SetFieldName(field);
        column->SetWidth(width);
        return column;
    }
};

class AdvancedGridScriptTest : public ::testing::Test {
  protected:
    // Runs a script whose `open modal` shows TF_Grade over the demo data.
    bool run(const std::string& script) {
        // The modal result is ignored; only the codes double-clicked are kept after the form is
        // freed.
        const auto open = [this](bool) {
            auto* form = toolkit::Create<TF_Grade>(&Application::Instance());
            form->ShowModal();
            doubleClicked = form->doubleClicked;
            toolkit::Free(form);
        };
        return runScript(script, open, report);
    }

    // Members are built in order, so the demo session comes up before any script runs.
    testing::DemoSession demo;
    std::ostringstream report;
    std::vector<std::string> doubleClicked;
};

// A grid step may name the grid or its table view. Rows and columns count from 1, so row 7 shows
// code "7" and description "PIX". The double clicks record "7" and then "4".
TEST_F(AdvancedGridScriptTest, GridStepsTakeTheGridsNameOrItsViewsName) {
    const bool held = run(R"(open modal
expect rows cxGrdFormaPgto 11
expect rows cxGrdFormaPgtoDBTV1 11
expect cell cxGrdFormaPgto 7 1 "7"
expect cell cxGrdFormaPgtoDBTV1 7 2 "PIX"
row cxGrdFormaPgto 7
dblclick cxGrdFormaPgto
row cxGrdFormaPgtoDBTV1 4
dblclick cxGrdFormaPgtoDBTV1
close
)");
    EXPECT_TRUE(held) << report.str();
    EXPECT_EQ(doubleClicked, (std::vector<std::string>{"7", "4"}));
}

// Hiding Código makes Descrição column 1. Row 7 stays current, so the double click still records
// code 7.
TEST_F(AdvancedGridScriptTest, ColumnsCountAsTheViewShowsThemWithoutItsHiddenOnes) {
    // The row is made current while Código shows; Código then hides, and column 1 is Descrição.
    const bool held = run(R"(open modal
row cxGrdFormaPgto 7
click B_OcultaCodigo
expect cell cxGrdFormaPgto 7 1 "PIX"
expect cell cxGrdFormaPgtoDBTV1 10 1 "Vale Presente"
dblclick cxGrdFormaPgto
row cxGrdFormaPgto 2
dblclick cxGrdFormaPgto
close
)");
    EXPECT_TRUE(held) << report.str();
    EXPECT_EQ(doubleClicked, (std::vector<std::string>{"7", "2"}));
}

// With Código hidden only one column shows, so column 2 fails and the report gives the 11 rows and
// 1 column shown.
TEST_F(AdvancedGridScriptTest, AColumnBeyondThoseShownFails) {
    EXPECT_FALSE(
        run("open modal\nclick B_OcultaCodigo\nexpect cell cxGrdFormaPgto 1 2 \"x\"\n"
            "close\n"));
    EXPECT_NE(report.str().find("test.vsc:3: step failed: expect cell cxGrdFormaPgto 1 2 \"x\"\n"
                                "  expected: a cell at row 1, column 2 in cxGrdFormaPgto\n"
                                "  found:    11 rows of 1 columns shown\n"),
              std::string::npos)
        << report.str();
}

// A picture taken as the grid's window opens shows what a display shows: every row that fits, the
// same picture as one taken once every row has been read.
TEST_F(AdvancedGridScriptTest, APictureOnOpeningShowsEveryRowThatFits) {
    // Both pictures are written to a temporary folder and read back.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string opening = toolkit::ss(folder.filePath("opening.png"));
    const std::string allRead = toolkit::ss(folder.filePath("all_read.png"));
    const bool held =
        run("open modal\nscreenshot \"" + opening + "\"\nexpect rows cxGrdFormaPgto 11\n" +
            "screenshot \"" + allRead + "\"\nclose\n");
    ASSERT_TRUE(held) << report.str();
    const QImage first(toolkit::qs(opening));
    const QImage second(toolkit::qs(allRead));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.size(), second.size());
    // The pictures are compared pixel for pixel; the size is checked first so a size mismatch
    // shows on its own.
    EXPECT_TRUE(first == second)
        << "the picture on opening differs from the one with every row read";
}

// A list of rows edited in a control grid with a data navigator, as the filter dialog keeps its
// criteria: an in-memory table of two texts, two rows shown at once.
class TF_Criterios : public TForm {
  public:
    // The query's condition is never true, so it opens with no rows but with the two text columns.
    // Cached updates with an update object keep inserted and deleted rows in the query; the update
    // statements are only comments.
    explicit TF_Criterios(toolkit::TComponent* owner) : TForm(owner, "F_Criterios") {
        SetCaption("Critérios");
        SetClientSize(300, 120);
        // rpad gives each column its width: 2 characters for the connector, 40 for the value.
        Q_Criterio.sql().assign(
            {"select rpad(' ',2) conector, rpad(' ',40) valor1", "from dual", "where 1 = 0"});
        updates.insertSql.assign({"/* inserir */"});
        updates.modifySql.assign({"/* alterar */"});
        updates.deleteSql.assign({"/* excluir */"});
        // Cached updates are set, and the update object attached, before open.
        Q_Criterio.setCachedUpdates(true);
        Q_Criterio.setUpdateObject(&updates);
        Q_Criterio.open();
        DBNavigator1 = new toolkit::TDBNavigator(this, this, "DBNavigator1");
        DBNavigator1->SetBounds(200, 2, 58, 25);
        DBNavigator1->SetConfirmDelete(false);
        DBNavigator1->SetDataSource(&DS_Criterio);
        DBCtrlGrid1 = new toolkit::TDBCtrlGrid(this, this, "DBCtrlGrid1");
        DBCtrlGrid1->SetBounds(2, 30, 260, 58);
        // A panel height of 29 and a row count of 2 fill the grid's height of 58, so two rows show
        // at once.
        DBCtrlGrid1->SetPanelHeight(29);
        DBCtrlGrid1->SetRowCount(2);
        auto* conector = new toolkit::TDBComboBox(this, DBCtrlGrid1, "DBComboBox3");
        conector->SetBounds(2, 4, 48, 21);
        conector->SetItems({"E", "OU"});
        conector->SetDataSource(&DS_Criterio);
        conector->SetDataField("CONECTOR");
        auto* valor = new toolkit::TDBEdit(this, DBCtrlGrid1, "DBEdit1");
        valor->SetBounds(60, 4, 114, 21);
        valor->SetDataSource(&DS_Criterio);
        valor->SetDataField("VALOR1");
        DBCtrlGrid1->SetDataSource(&DS_Criterio);
    }
    std::string ClassName() const override { return "TF_Criterios"; }

    // The rows, first to last, as "CONECTOR:VALOR1".
    std::vector<std::string> Rows() {
        // Walks from the first row to eof, leaving the cursor after the last; it is called only
        // once the modal showing has ended.
        std::vector<std::string> rows;
        for (Q_Criterio.first(); !Q_Criterio.eof(); Q_Criterio.next()) {
            rows.push_back(Q_Criterio.fieldByName("CONECTOR").asString() + ":" +
                           Q_Criterio.fieldByName("VALOR1").asString());
        }
        return rows;
    }

    db::Query Q_Criterio{"Data_Base"};
    db::UpdateSql updates;
    db::DataSource DS_Criterio{&Q_Criterio};
    toolkit::TDBNavigator* DBNavigator1;
    toolkit::TDBCtrlGrid* DBCtrlGrid1;
};

class ControlGridScriptTest : public ::testing::Test {
  protected:
    // Runs a script whose `open modal` shows TF_Criterios; `rows` are its rows at the end.
    bool run(const std::string& script) {
        // Rows are read before Free, while the query still holds them.
        const auto open = [this](bool) {
            auto* form = toolkit::Create<TF_Criterios>(&Application::Instance());
            form->ShowModal();
            rows = form->Rows();
            toolkit::Free(form);
        };
        return runScript(script, open, report);
    }

    testing::DemoSession demo;
    std::ostringstream report;
    std::vector<std::string> rows;
};

// Insert adds a row at the current one; the controls act on the current row; a row shown is
// clicked, one scrolled out of view is reached through the scroll bar.
TEST_F(ControlGridScriptTest, NavigatorButtonsAndRowsOfAControlGrid) {
    // Each insert goes in at the current row, so the three rows end up as "um", "dois", "três".
    // Row 3 is out of view and is reached by scrolling. Deleting row 2, "dois", leaves "três" as
    // the current row.
    const bool held = run(R"(open modal
click DBNavigator1 nbInsert
choose DBComboBox3 "E"
type DBEdit1 "três"
click DBNavigator1 nbInsert
choose DBComboBox3 "OU"
type DBEdit1 "dois"
click DBNavigator1 nbInsert
choose DBComboBox3 "E"
type DBEdit1 "um"
row DBCtrlGrid1 3
expect text DBEdit1 "três"
row DBCtrlGrid1 1
expect text DBEdit1 "um"
row DBCtrlGrid1 2
expect text DBComboBox3 "OU"
click DBNavigator1 nbDelete
expect text DBEdit1 "três"
close
)");
    EXPECT_TRUE(held) << report.str();
    // Only the two rows left after the delete remain, first to last.
    EXPECT_EQ(rows, (std::vector<std::string>{"E:um", "E:três"}));
}

// After one insert there is a single row, so row 2 fails. Only nbInsert and nbDelete are accepted,
// and the navigator button is refused on a control that is not a navigator.
TEST_F(ControlGridScriptTest, AWrongButtonOrRowFails) {
    const struct {
        const char* step;
        const char* expected;
        const char* found;
    } cases[] = {
        {"click DBNavigator1 nbFirst", "a button of DBNavigator1 (nbInsert or nbDelete)",
         "nbFirst"},
        {"click DBNavigator1", "the button of DBNavigator1 to press (nbInsert or nbDelete)",
         "none"},
        {"click DBEdit1 nbInsert", "DBEdit1 to be a data navigator, to press its nbInsert",
         "a TDBEdit"},
        {"row DBCtrlGrid1 2", "a row 2 in DBCtrlGrid1", "1 rows"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        report.str("");
        EXPECT_FALSE(
            run(std::string("open modal\nclick DBNavigator1 nbInsert\n") + c.step + "\nclose\n"));
        EXPECT_NE(
            report.str().find(std::string("test.vsc:3: step failed: ") + c.step + "\n" +
                              "  expected: " + c.expected + "\n" + "  found:    " + c.found + "\n"),
            std::string::npos)
            << report.str();
    }
}

}  // namespace
}  // namespace virno::host
