// What the script runner reads of a window: components by name, the control a widget belongs
// to, the texts and states that controls show, and the grid inside a control.
#include "host/widget_probe.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

namespace virno::host {
namespace {

using toolkit::TForm;

// A window owned by the probed one: what it owns is its own.
class TF_Filho : public TForm {
  public:
    explicit TF_Filho(toolkit::TComponent* owner) : TForm(owner, "F_Filho") {
        new toolkit::TEdit(this, this, "edtFilho");
    }
    std::string ClassName() const override { return "TF_Filho"; }
};

class TF_Sonda : public TForm {
  public:
    explicit TF_Sonda(toolkit::TComponent* owner) : TForm(owner, "F_Sonda") {
        SetCaption("Sonda");
        pnlDados = new toolkit::TPanel(this, this, "pnlDados");
        edtNome = new toolkit::TEdit(this, pnlDados, "edtNome");
        lblComAtalho = new toolkit::TLabel(this, this, "lblComAtalho", "&Nome");
        lblComAtalho->SetFocusControl(edtNome);
        lblSemAtalho = new toolkit::TLabel(this, this, "lblSemAtalho", "&Nome");
        pnlModo = new toolkit::TPanel(this, this, "pnlModo");
        new toolkit::TRadioButton(this, pnlModo, "rbOnline", "On&line");
        auto* offline = new toolkit::TRadioButton(this, pnlModo, "rbOffline", "O&ffline");
        offline->SetChecked(true);
        auto* menu = new toolkit::TPopupMenu(this, "PopupMenu1");
        menu->Add("Novo1", "&Novo", 0);
        filho = toolkit::Create<TF_Filho>(this);
    }
    std::string ClassName() const override { return "TF_Sonda"; }

    toolkit::TPanel* pnlDados;
    toolkit::TEdit* edtNome;
    toolkit::TLabel* lblComAtalho;
    toolkit::TLabel* lblSemAtalho;
    toolkit::TPanel* pnlModo;
    TF_Filho* filho;
};

class WidgetProbeTest : public ::testing::Test {
  protected:
    void SetUp() override { form = toolkit::Create<TF_Sonda>(&toolkit::Application::Instance()); }
    void TearDown() override { toolkit::Free(form); }

    TF_Sonda* form = nullptr;
};

TEST_F(WidgetProbeTest, FindsComponentsOfTheWindowButNotThoseOfAWindowItOwns) {
    const struct {
        const char* name;
        const char* found;  // the name of what is found; null for nothing
    } cases[] = {
        {"edtnome", "edtNome"},  // without regard to case
        {"F_SONDA", "F_Sonda"},  // the window itself
        {"Novo1", "Novo1"},      // owned by the window's menu
        {"F_Filho", "F_Filho"},  // a window it owns is one of its components
        {"edtFilho", nullptr},   // but what that window owns is not
        {"edtInexistente", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const toolkit::TComponent* found = FindComponent(*form, c.name);
        if (!c.found) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->Name(), c.found);
    }
}

TEST_F(WidgetProbeTest, DescribesAWidgetByTheControlThatHoldsIt) {
    auto* inner = new QWidget(form->pnlDados->Widget());
    QWidget loose;
    loose.setObjectName("solto");
    EXPECT_EQ(DescribeWidget(form->edtNome->Widget(), form), "edtNome");
    EXPECT_EQ(DescribeWidget(inner, form), "pnlDados");
    EXPECT_EQ(DescribeWidget(form->Widget(), form), "the window TF_Sonda itself");
    EXPECT_EQ(DescribeWidget(&loose, form), "a QWidget \"solto\"");
    EXPECT_EQ(DescribeWidget(nullptr, form), "no control");
}

TEST_F(WidgetProbeTest, ReadsTheTextAControlShows) {
    form->edtNome->SetText("Caixa");
    auto* pnlRotulo = new toolkit::TPanel(form, form, "pnlRotulo");
    new QLabel("por dentro", pnlRotulo->Widget());
    const struct {
        const toolkit::TControl* control;
        const char* text;
    } cases[] = {
        {form, "Sonda"},                // a window: its caption
        {form->edtNome, "Caixa"},       // an editor: its text
        {form->lblComAtalho, "Nome"},   // a label that focuses a control: no accelerator
        {form->lblSemAtalho, "&Nome"},  // a label that focuses none shows the "&"
        {form->pnlModo, "Offline"},     // a radio group: the chosen item
        {form->pnlDados, "Caixa"},      // anything else: the first text inside it
        {pnlRotulo, "por dentro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ControlText(*c.control), c.text);
    }
}

TEST_F(WidgetProbeTest, AControlInsideADisabledOneIsDisabled) {
    form->Show();
    form->pnlDados->SetEnabled(false);
    const ControlStates states = StatesOf(*form->edtNome);
    EXPECT_FALSE(states.enabled);
    EXPECT_TRUE(states.visible);
    EXPECT_FALSE(states.readOnly);
    form->edtNome->SetReadOnly(true);
    EXPECT_TRUE(StatesOf(*form->edtNome).readOnly);
    form->Close();
}

TEST_F(WidgetProbeTest, TheListOfAComboBoxIsNoGrid) {
    QWidget panel;
    auto* combo = new QComboBox(&panel);
    combo->addItems({"Dinheiro", "Cheque"});
    EXPECT_EQ(GridIn(&panel), nullptr);
    auto* table = new QTableView(&panel);
    EXPECT_EQ(GridIn(&panel), table);
    EXPECT_EQ(GridIn(table), table);
    EXPECT_EQ(ComboBoxIn(&panel), combo);
}

TEST_F(WidgetProbeTest, AGridReadsEveryRowAndStartsAtItsFirstShownColumn) {
    // A model that hands its rows over in blocks, as a query does.
    class Blocks : public QStandardItemModel {
      public:
        Blocks() : QStandardItemModel(0, 3) {}
        bool canFetchMore(const QModelIndex&) const override { return rowCount() < 25; }
        void fetchMore(const QModelIndex&) override {
            for (int i = 0; i < 10 && rowCount() < 25; ++i)
                appendRow({new QStandardItem("a"), new QStandardItem("b"), new QStandardItem("c")});
        }
    } model;
    FetchAllRows(model);
    EXPECT_EQ(model.rowCount(), 25);

    QTableView view;
    view.setModel(&model);
    EXPECT_EQ(ShownColumns(view), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FirstShownColumn(view), 0);
    view.setColumnHidden(0, true);
    EXPECT_EQ(ShownColumns(view), (std::vector<int>{1, 2}));
    EXPECT_EQ(FirstShownColumn(view), 1);
    view.horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(ShownColumns(view), (std::vector<int>{2, 1}));
    EXPECT_EQ(FirstShownColumn(view), 2);
}

TEST_F(WidgetProbeTest, AGridOfSeveralViewsAnswersWithTheViewItShows) {
    // As the advanced grid holds the views of its levels and shows one of them.
    QWidget grid;
    auto* hiddenView = new QTableView(&grid);
    hiddenView->hide();
    auto* shownView = new QTableView(&grid);
    EXPECT_EQ(GridIn(&grid), shownView);
    shownView->hide();
    EXPECT_EQ(GridIn(&grid), hiddenView);  // none shows: the first
}

TEST_F(WidgetProbeTest, TextsShowWithoutTheirAcceleratorMarks) {
    EXPECT_EQ(WithoutAccelerator("&Novo"), "Novo");
    EXPECT_EQ(WithoutAccelerator("P&&D"), "P&D");
    EXPECT_EQ(WithoutAccelerator("Fim&"), "Fim&");
}

}  // namespace
}  // namespace virno::host
