// The script runner against windows built here: steps inside nested modal windows, message
// boxes, grids, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <QTableView>
#include <sstream>

#include "host/script_runner.h"
#include "toolkit/controls.h"
#include "toolkit/menus.h"

namespace virno::host {
namespace {

using toolkit::Application;
using toolkit::TForm;

// A second window, opened modally from the first.
class TF_Segundo : public TForm {
  public:
    explicit TF_Segundo(toolkit::TComponent* owner) : TForm(owner, "F_Segundo") {
        SetCaption("Segundo");
        SetClientSize(200, 100);
    }
    std::string ClassName() const override { return "TF_Segundo"; }
};

// A window with one control of each kind that the steps act on.
class TF_Teste : public TForm {
  public:
    explicit TF_Teste(toolkit::TComponent* owner) : TForm(owner, "F_Teste") {
        SetCaption("Teste");
        SetClientSize(420, 320);
        edtNome = new toolkit::TEdit(this, this, "edtNome");
        edtNome->SetBounds(8, 8, 200, 21);
        cbTipo = new toolkit::TComboBox(this, this, "cbTipo");
        cbTipo->SetItems({"Dinheiro", "Cheque", "Cartão"});
        cbTipo->SetBounds(8, 36, 200, 21);
        cbTipo->OnChange = [this](toolkit::TComponent*) { changes++; };
        auto* group = new toolkit::TGroupBox(this, this, "grpModo", "Modo");
        group->SetBounds(220, 8, 190, 80);
        rbOnline = new toolkit::TRadioButton(this, group, "rbOnline", "On&line");
        rbOnline->SetBounds(8, 20, 170, 20);
        rbOffline = new toolkit::TRadioButton(this, group, "rbOffline", "O&ffline");
        rbOffline->SetBounds(8, 44, 170, 20);
        lblResposta = new toolkit::TLabel(this, this, "lblResposta", "nada");
        lblResposta->SetBounds(8, 64, 200, 16);
        auto* ask = new toolkit::TSpeedButton(this, this, "B_Pergunta", "Pergunta");
        ask->SetBounds(8, 90, 80, 22);
        ask->OnClick = [this](toolkit::TComponent*) {
            const int answer = Application::Instance().MessageDlg(
                "Confirma?", toolkit::TMsgDlgType::Confirmation, {toolkit::mrYes, toolkit::mrNo});
            lblResposta->SetCaption(answer == toolkit::mrYes ? "sim" : "não");
        };
        auto* ok = new toolkit::TSpeedButton(this, this, "B_Ok", "OK");
        ok->SetBounds(96, 90, 80, 22);
        ok->OnClick = [this](toolkit::TComponent*) { SetModalResult(toolkit::mrOk); };
        auto* off = new toolkit::TSpeedButton(this, this, "B_Off", "Desligado");
        off->SetBounds(184, 90, 80, 22);
        off->SetEnabled(false);
        off->OnClick = [this](toolkit::TComponent*) { lblResposta->SetCaption("clicado"); };

        auto* menu = new toolkit::TPopupMenu(this, "PopupMenu1");
        toolkit::TMenuItem* novo =
            menu->Add("Novo1", "&Novo", toolkit::ShortCut('N', {false, true, false}));
        novo->OnClick = [this](toolkit::TComponent*) {
            auto* second = toolkit::Create<TF_Segundo>(this);
            const int result = second->ShowModal();
            toolkit::Free(second);
            lblResposta->SetCaption("segundo " + std::to_string(result));
        };
        SetPopupMenu(menu);

        auto* panel = new toolkit::TPanel(this, this, "grdDados");
        panel->SetBounds(8, 120, 400, 190);
        auto* view = new QTableView(panel->Widget());
        view->setGeometry(0, 0, 400, 190);
        auto* model = new QStandardItemModel(3, 2, view);
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 2; ++c) {
                model->setItem(r, c,
                               new QStandardItem(QString("%1%2").arg(QChar('a' + r)).arg(c + 1)));
            }
        }
        view->setModel(model);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                         [this](const QModelIndex& i) {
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
    int result = -1;
    std::string nome, tipo, resposta;
    bool offline = false;
    int changes = 0;
};

class ScriptRunnerTest : public ::testing::Test {
  protected:
    // Runs a script whose `open modal` shows TF_Teste; `open modeless` shows it without waiting.
    bool run(const std::string& script) {
        RunnerContext context;
        context.source = "test.vsc";
        context.report = &report;
        context.open = [this](bool modal) {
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
            toolkit::Free(form);
        };
        ScriptRunner runner(ParseScript(script), context);
        return runner.Run();
    }
    void TearDown() override {
        if (modeless) toolkit::Free(modeless);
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
    EXPECT_EQ(report.str(),
              "test.vsc:4: step failed: expect window TF_Teste\n"
              "  expected: the active window TF_Teste\n"
              "  found:    the active window TF_Segundo\n");
    EXPECT_EQ(outcome.result, toolkit::mrCancel);
    EXPECT_EQ(outcome.resposta, "segundo 2");  // the inner window was cancelled too
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        report.str("");
        EXPECT_FALSE(run(std::string("open modal\nfocus edtNome\n") + c.step + "\nclick B_Ok\n"));
        EXPECT_NE(report.str().find(std::string("test.vsc:3: step failed: ") + c.step),
                  std::string::npos)
            << report.str();
        EXPECT_NE(report.str().find(std::string("found:    ") + c.found), std::string::npos)
            << report.str();
        EXPECT_EQ(outcome.result, toolkit::mrCancel);
    }
}

TEST_F(ScriptRunnerTest, AnErrorOfAStepStopsTheScript) {
    openingError = "ORA-03113: end-of-file on communication channel";
    EXPECT_FALSE(run("open modal\nclose\n"));
    EXPECT_EQ(report.str(),
              "test.vsc:1: step failed: open modal\n"
              "  expected: the step done without an error\n"
              "  found:    error: ORA-03113: end-of-file on communication channel\n");
}

TEST_F(ScriptRunnerTest, WindowsLeftOpenAtTheEndFail) {
    EXPECT_FALSE(run("open modal\nexpect window TF_Teste\n"));
    EXPECT_NE(report.str().find("found:    the window TF_Teste still open"), std::string::npos)
        << report.str();
    EXPECT_EQ(outcome.result, toolkit::mrCancel);

    report.str("");
    EXPECT_FALSE(run("open modeless\nexpect window TF_Teste\n"));
    EXPECT_NE(report.str().find("found:    TF_Teste open"), std::string::npos) << report.str();
    modeless->Close();

    report.str("");
    EXPECT_TRUE(
        run("open modeless\ntype edtNome \"abc\"\nkey Home \"X\"\n"
            "expect text edtNome \"Xabc\"\ntype edtNome \"\"\nexpect text edtNome \"\"\n"
            "close\n"))
        << report.str();
    EXPECT_FALSE(modeless->Showing());
}

}  // namespace
}  // namespace virno::host
