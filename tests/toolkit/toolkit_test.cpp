// The window toolkit as the module's windows use it, on real Qt windows (offscreen in CTest).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/menus.h"

namespace virno::toolkit {
namespace {

using testing::PressKey;
using testing::ScriptedUser;
using testing::TypeText;

// A window with two edits, a memo, a button and a context menu whose Esc item clicks the button;
// with key preview it moves on Enter like the suite's single windows.
class TTestForm : public TForm {
  public:
    explicit TTestForm(TComponent* owner) : TForm(owner, "F_Teste") {
        SetClientSize(300, 200);
        edit1 = new TEdit(this, this, "Edit1");
        edit1->SetBounds(10, 10, 100, 21);
        edit1->SetTabOrder(0);
        edit2 = new TEdit(this, this, "Edit2");
        edit2->SetBounds(10, 40, 100, 21);
        edit2->SetTabOrder(1);
        memo = new TMemo(this, this, "Memo1");
        memo->SetBounds(10, 70, 200, 60);
        memo->SetTabOrder(2);
        sair = new TSpeedButton(this, this, "B_Sair", "&Sair");
        sair->OnClick = [this](TComponent*) {
            ++clicks;
            Close();
        };
        menu = new TPopupMenu(this, "PopupMenu3");
        TMenuItem* item = menu->Add("Sair1", "&Sair", ShortCut(keys::kEscape));
        item->OnClick = [this](TComponent*) { sair->Click(); };
        SetPopupMenu(menu);
        SetKeyPreview(true);
        SetActiveControl(edit1);
    }
    std::string ClassName() const override { return "TTestForm"; }

    TEdit* edit1;
    TEdit* edit2;
    TMemo* memo;
    TSpeedButton* sair;
    TPopupMenu* menu;
    int clicks = 0;
    int created = 0;
    std::vector<std::string> events;

  protected:
    void FormCreate(TComponent*) override { ++created; }
    void FormShow(TComponent*) override { events.push_back("show"); }
    void FormClose(TComponent*, TCloseAction& action) override {
        events.push_back("close");
        if (keepOpen) action = TCloseAction::None;
    }
    void FormKeyPress(TComponent*, char& key) override {
        if (key != '\r' || ActiveControl() == memo) return;
        key = 0;
        SelectNext();
    }

  public:
    bool keepOpen = false;
};

class Toolkit : public ::testing::Test {
  protected:
    void SetUp() override { Application::Instance().SetOnException(nullptr); }
    void TearDown() override { Application::Instance().SetOnException(nullptr); }
};

TEST_F(Toolkit, ComponentsHaveOwnersKindsAndNames) {
    auto* form = Create<TTestForm>(&Application::Instance());
    EXPECT_EQ(form->created, 1);
    EXPECT_EQ(form->FindComponent("edit2"), form->edit2);
    EXPECT_EQ(form->Find<TSpeedButton>("B_SAIR")->ClassName(), "TSpeedButton");
    EXPECT_EQ(form->FindComponent("Sair1")->ClassName(), "TMenuItem");
    std::vector<std::string> order;
    for (int i = 0; i < form->ComponentCount(); ++i)
        order.push_back(form->Component(i)->Name());
    EXPECT_EQ(order, (std::vector<std::string>{"Edit1", "Edit2", "Memo1", "B_Sair", "PopupMenu3",
                                               "Sair1"}));
    Free(form);
}

TEST_F(Toolkit, ModalWindowsRunUntilAResultAndAskTheirCloseHandler) {
    auto* form = Create<TTestForm>(&Application::Instance());
    ScriptedUser user;
    user.InWindow("TTestForm", [&](TForm& f) {
        EXPECT_TRUE(f.Showing());
        EXPECT_EQ(QApplication::focusWidget(), form->edit1->Widget());
        form->keepOpen = true;
        f.SetModalResult(mrOk);  // the close handler keeps it open
        EXPECT_EQ(f.ModalResult(), mrNone);
        form->keepOpen = false;
        f.SetModalResult(mrOk);
    });
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_FALSE(form->Showing());
    EXPECT_EQ(form->events, (std::vector<std::string>{"show", "close", "close"}));
    Free(form);
}

TEST_F(Toolkit, EnterMovesOnTypesNothingAndBreaksLinesInAMemo) {
    auto* form = Create<TTestForm>(&Application::Instance());
    ScriptedUser user;
    user.InWindow("TTestForm", [&](TForm& f) {
        TypeText("abc");
        PressKey(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->edit2->Widget());
        EXPECT_EQ(form->edit1->Text(), "abc");
        PressKey(Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), form->memo->Widget());
        TypeText("x");
        PressKey(Qt::Key_Return);
        TypeText("y");
        EXPECT_EQ(form->memo->Lines(), (std::vector<std::string>{"x", "y"}));
        f.SetModalResult(mrOk);
    });
    form->ShowModal();
    Free(form);
}

TEST_F(Toolkit, AContextMenuShortcutActsFromEveryControl) {
    auto* form = Create<TTestForm>(&Application::Instance());
    ScriptedUser user;
    user.InWindow("TTestForm", [&](TForm&) {
        form->memo->SetFocus();
        PressKey(Qt::Key_Escape);
    });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(form->clicks, 1);
    Free(form);
}

TEST_F(Toolkit, TheSilentAbortShowsNothingAndOtherErrorsReachTheHandler) {
    std::vector<std::string> handled;
    Application::Instance().SetOnException([&](TComponent* sender, const std::exception& e) {
        handled.push_back(sender->Name() + ": " + e.what());
    });
    auto* form = Create<TTestForm>(&Application::Instance());
    form->sair->OnClick = [](TComponent*) { Abort(); };
    QTest::mouseClick(form->sair->Widget(), Qt::LeftButton);
    EXPECT_TRUE(handled.empty());
    form->sair->OnClick = [](TComponent*) {
        throw std::runtime_error("ORA-00942: table or view does not exist");
    };
    QTest::mouseClick(form->sair->Widget(), Qt::LeftButton);
    EXPECT_EQ(handled,
              (std::vector<std::string>{"B_Sair: ORA-00942: table or view does not exist"}));
    Free(form);
}

TEST_F(Toolkit, AHandlerThatFailsItselfShowsBothMessagesOnce) {
    Application::Instance().SetOnException(
        [](TComponent*, const std::exception&) { throw std::runtime_error("second failure"); });
    ScriptedUser user;
    user.Answer("first failure", mrOk);
    Application::Instance().Dispatch(nullptr, [] { throw std::runtime_error("first failure"); });
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_NE(user.Seen()[0].find("second failure"), std::string::npos);
}

TEST_F(Toolkit, MessageBoxesSpeakTheActiveLanguage) {
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    ScriptedUser user;
    user.Answer("Excluir?", mrYes).Answer("Delete?", mrNo);
    EXPECT_EQ(
        Application::Instance().MessageDlg("Excluir?", TMsgDlgType::Confirmation, {mrYes, mrNo}),
        mrYes);
    EXPECT_EQ(user.ButtonsOfLast(), (std::vector<std::string>{"&Sim", "&Não"}));
    dispatcher.SetActiveLanguage(3);
    EXPECT_EQ(
        Application::Instance().MessageDlg("Delete?", TMsgDlgType::Confirmation, {mrYes, mrNo}),
        mrNo);
    EXPECT_EQ(user.ButtonsOfLast(), (std::vector<std::string>{"&Yes", "&No"}));
    EXPECT_EQ(user.Seen()[1], "Confirm|Delete?");
    dispatcher.SetActiveLanguage(1);
}

TEST_F(Toolkit, LanguageTablesSwitchLinkedWindows) {
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    auto* form = Create<TTestForm>(&Application::Instance());
    LanguageTable table;
    table.properties = {{"B_Sair", "Caption", {"&Sair", "&Salir", "&Exit"}},
                        {"Sair1", "Caption", {"&Sair", "&Salir", "&Exit"}},
                        {"", "Caption", {"Teste", "Prueba", "Test"}}};
    table.strings["IDS_0"] = {"Deseja excluir registro?", "Desea borrar el registro?",
                              "Do you delete record?"};
    auto* lang = new TsiLang(form, "siLang_F_Teste", table);
    dispatcher.SetActiveLanguage(2);
    lang->SetDispatcher(&dispatcher);  // a window linked later takes the active language
    EXPECT_EQ(form->sair->Caption(), "&Salir");
    EXPECT_EQ(form->Caption(), "Prueba");
    dispatcher.SetActiveLanguage(3);
    EXPECT_EQ(form->Find<TMenuItem>("Sair1")->Caption(), "&Exit");
    EXPECT_EQ(lang->String("IDS_0"), "Do you delete record?");
    dispatcher.SetActiveLanguage(
        4);  // out of range: texts stay, the name stays, the number is kept
    EXPECT_EQ(form->sair->Caption(), "&Exit");
    EXPECT_EQ(dispatcher.ActiveLanguage(), 4);
    EXPECT_EQ(dispatcher.Language(), "English");
    dispatcher.SetActiveLanguage(1);
    Free(form);
}

TEST_F(Toolkit, SuiteEditMasksBecomeQtInputMasks) {
    const std::pair<const char*, const char*> cases[] = {
        {"00.000.000/0000-00;1;_", "99.999.999/9999-99;_"},
        {"AA.AAA.AAA/AAAA-00;1;_", "NN.NNN.NNN/NNNN-99;_"},
        {">LL-999;0; ", ">AA-000; "},
        {"\\A00", "\\A99;_"},
    };
    for (const auto& [suite, qt] : cases) {
        SCOPED_TRACE(suite);
        EXPECT_EQ(QtInputMask(suite), qt);
    }
}

}  // namespace
}  // namespace virno::toolkit
