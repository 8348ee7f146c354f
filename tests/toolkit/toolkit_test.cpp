// The window toolkit as the module's windows use it, on real Qt windows (offscreen in CTest).
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>

#include "tests/support/scripted_user.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/menus.h"
#include "toolkit/shared_palette_style.h"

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

// The design's fonts resolve to the installed faces of the same widths (fonts-liberation), not to
// whatever wider face the system would pick for an unknown name.
TEST_F(Toolkit, TheDesignFontsTakeTheirMetricCompatibleFaces) {
    Application::Instance();
    for (const auto& [design, installed] :
         std::vector<std::pair<const char*, const char*>>{{"MS Sans Serif", "Liberation Sans"},
                                                          {"Arial", "Liberation Sans"},
                                                          {"Tahoma", "Liberation Sans"},
                                                          {"Times New Roman", "Liberation Serif"},
                                                          {"Courier New", "Liberation Mono"}}) {
        QFont font(design, 8);
        EXPECT_EQ(QFontInfo(font).family().toStdString(), installed) << design;
    }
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

// An upper-case edit raises letters before its change handler reads them, and still tells of
// leaving it once.
TEST_F(Toolkit, AnUpperCaseEditRaisesLettersFirstAndReportsLeavingOnce) {
    auto* form = Create<TTestForm>(&Application::Instance());
    form->edit1->SetCharCase(true);
    std::vector<std::string> seen;
    form->edit1->OnChange = [&](TComponent*) { seen.push_back("change " + form->edit1->Text()); };
    form->edit1->OnExit = [&](TComponent*) { seen.push_back("exit"); };
    ScriptedUser user;
    user.InWindow("TTestForm", [&](TForm& f) {
        TypeText("ab");
        PressKey(Qt::Key_Tab);
        f.Close();
    });
    form->ShowModal();
    EXPECT_EQ(seen, (std::vector<std::string>{"change A", "change AB", "exit"}));
    Free(form);
}

// A tool bar lines its buttons up: a hidden one leaves no gap, and shown again it takes its place.
TEST_F(Toolkit, AToolBarLeavesNoGapForAHiddenButton) {
    auto* form = Create<TTestForm>(&Application::Instance());
    auto* bar = new TToolBar(form, form, "ToolBar1");
    bar->SetBounds(0, 0, 300, 30);
    std::vector<TSpeedButton*> buttons;
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(new TSpeedButton(form, bar, "B_" + std::to_string(i), "&B"));
        buttons.back()->SetBounds(5 + 65 * i, 2, 65, 26);
    }
    buttons[1]->SetVisible(false);
    EXPECT_EQ(buttons[0]->Left(), 5);
    EXPECT_EQ(buttons[2]->Left(), 70);
    buttons[1]->SetVisible(true);
    EXPECT_EQ(buttons[1]->Left(), 70);
    EXPECT_EQ(buttons[2]->Left(), 135);
    buttons[0]->SetVisible(false);
    EXPECT_EQ(buttons[1]->Left(), 5);
    Free(form);
}

// A control drawn in a colour of its own still looks disabled when it is.
TEST_F(Toolkit, ADisabledButtonLeavesItsOwnTextColour) {
    auto* form = Create<TTestForm>(&Application::Instance());
    form->sair->SetFontColor(colors::kNavy);
    const QColor navy = colors::toQColor(colors::kNavy);
    const QPalette palette = form->sair->Widget()->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), navy);
    EXPECT_NE(palette.color(QPalette::Disabled, QPalette::ButtonText), navy);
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

// A "-" item is a bare line: the styles would draw a separator's text beside it. A language table
// that writes "-" again, or a caption over it, keeps the item what its caption says.
TEST_F(Toolkit, ASeparatorIsALineWithoutText) {
    auto* form = Create<TTestForm>(&Application::Instance());
    TMenuItem* separator = form->menu->Add("N1", "-");
    for (const char* caption : {"-", "&Outro", "-"}) {
        SCOPED_TRACE(caption);
        separator->SetCaption(caption);
        const bool isLine = std::string(caption) == "-";
        EXPECT_EQ(separator->Action()->isSeparator(), isLine);
        EXPECT_EQ(separator->Action()->text().isEmpty(), isLine);
    }
    Free(form);
}

// A failure inside a window that the handler shows reaches the handler as well (no plain box);
// a handler whose own windows keep failing ends in the plain box, once deep enough.
TEST_F(Toolkit, AFailureInAWindowTheHandlerShowsReachesTheHandler) {
    std::vector<std::string> handled;
    Application::Instance().SetOnException([&](TComponent*, const std::exception& e) {
        handled.push_back(e.what());
        auto* window = Create<TTestForm>(&Application::Instance());
        window->ShowModal();
        Free(window);
    });
    const auto failInside = [](const char* text) {
        return [text](TForm& window) {
            auto& shown = dynamic_cast<TTestForm&>(window);
            Application::Instance().Dispatch(shown.sair,
                                             [text] { throw std::runtime_error(text); });
            shown.sair->Click();
        };
    };
    ScriptedUser user;
    user.InWindow("TTestForm", failInside("second"));
    user.InWindow("TTestForm", failInside("third"));
    user.Answer("third", mrOk);
    Application::Instance().Dispatch(nullptr, [] { throw std::runtime_error("first"); });
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(handled, (std::vector<std::string>{"first", "second"}));
    Application::Instance().SetOnException(nullptr);
}

// A button that had the mouse when its window went (a click on Grava closes the record window)
// is not drawn hovered when the window shows again with the mouse elsewhere.
TEST_F(Toolkit, AButtonIsNotDrawnHoveredOnceTheMouseIsElsewhere) {
    auto* form = Create<TTestForm>(&Application::Instance());
    form->Show();
    QWidget* button = form->sair->Widget();
    QCursor::setPos(button->mapToGlobal(button->rect().center()));
    button->setAttribute(Qt::WA_UnderMouse, true);
    form->Hide();
    form->Show();
    EXPECT_TRUE(button->testAttribute(Qt::WA_UnderMouse));  // the mouse is still over it
    QCursor::setPos(button->mapToGlobal(QPoint(-300, -300)));
    form->Hide();
    form->Show();
    EXPECT_FALSE(button->testAttribute(Qt::WA_UnderMouse));
    Free(form);
}

// Controls of equal colours in different windows draw with one palette identity, which is what
// keys the pictures the style caches; the colour group each control is in stays its own.
TEST_F(Toolkit, EqualColoursDrawWithOneSharedPalette) {
    auto* style = dynamic_cast<SharedPaletteStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr) << "the module's style is not installed";
    const auto coloured = [](QColor text) {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Text, text);
        return palette;
    };
    const QPalette first = coloured(Qt::darkBlue);
    QPalette second = coloured(Qt::darkBlue);
    ASSERT_NE(first.cacheKey(), second.cacheKey());
    second.setCurrentColorGroup(QPalette::Disabled);

    const QPalette sharedFirst = style->Shared(first);
    const QPalette sharedSecond = style->Shared(second);
    EXPECT_EQ(sharedFirst.cacheKey(), sharedSecond.cacheKey());
    EXPECT_EQ(sharedFirst.currentColorGroup(), QPalette::Active);
    EXPECT_EQ(sharedSecond.currentColorGroup(), QPalette::Disabled);
    EXPECT_EQ(sharedSecond.color(QPalette::Disabled, QPalette::Text), QColor(Qt::darkBlue));
    EXPECT_NE(style->Shared(coloured(Qt::red)).cacheKey(), sharedFirst.cacheKey());

    // Past the limit a palette of new colours passes through as it is.
    for (int shade = 0; style->SharedCount() < SharedPaletteStyle::kMostPalettes; ++shade)
        style->Shared(coloured(QColor(shade, 0, 0, 1)));
    const QPalette extra = coloured(QColor(1, 2, 3));
    EXPECT_EQ(style->Shared(extra).cacheKey(), extra.cacheKey());
    EXPECT_EQ(style->Shared(second).cacheKey(), sharedFirst.cacheKey());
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

// Every caption a message box can carry, in each language, as the framework's table gives them;
// a cell the table leaves empty (Spanish) shows the Portuguese word.
TEST_F(Toolkit, MessageBoxCaptionsAreTheLanguageTablesWords) {
    const struct {
        int language;
        std::vector<std::string> titles;   // warning, error, information, confirmation
        std::vector<std::string> buttons;  // yes, no, OK, cancel, abort
    } cases[] = {
        {1,
         {"Advertência", "Erro", "Informação", "Confirmação"},
         {"&Sim", "&Não", "OK", "Cancela", "&Aborta"}},
        {2,
         {"Advertência", "Error", "Informacíon", "Confirmação"},
         {"&Si", "&No", "OK", "Cancela", "&Aborta"}},
        {3,
         {"Warning", "Error", "Information", "Confirm"},
         {"&Yes", "&No", "OK", "Cancel", "&Abort"}},
    };
    const TMsgDlgType kinds[] = {TMsgDlgType::Warning, TMsgDlgType::Error, TMsgDlgType::Information,
                                 TMsgDlgType::Confirmation};
    TsiLangDispatcher dispatcher(nullptr, "siLangDispatcher_Main");
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        dispatcher.SetActiveLanguage(k.language);
        ScriptedUser user;
        std::vector<std::string> titles;
        for (TMsgDlgType kind : kinds) {
            user.Answer("?", mrOk);
            Application::Instance().MessageDlg("?", kind, {mrYes, mrNo, mrOk, mrCancel, mrAbort});
            EXPECT_EQ(user.ButtonsOfLast(), k.buttons);
            titles.push_back(user.Seen().back().substr(0, user.Seen().back().find('|')));
        }
        EXPECT_EQ(titles, k.titles);
    }
    dispatcher.SetActiveLanguage(1);
}

// A Portuguese warning box as the user sees it, its picture saved for review: in
// VIRNO_SCREENSHOTS, or in the working directory (the build's tests folder under CTest).
TEST_F(Toolkit, APortugueseWarningBoxShowsTheTablesCaptions) {
    const std::unique_ptr<QMessageBox> box = MakeMessageBox({"",
                                                             "Registro alterado por outro usuário.",
                                                             TMsgDlgType::Warning,
                                                             {mrOk, mrCancel},
                                                             {},
                                                             {}});
    EXPECT_EQ(box->windowTitle(), "Advertência");
    std::vector<std::string> captions;
    for (QAbstractButton* button : box->buttons())
        captions.push_back(button->text().toStdString());
    std::sort(captions.begin(), captions.end());
    EXPECT_EQ(captions, (std::vector<std::string>{"Cancela", "OK"}));
    box->show();
    QApplication::processEvents();
    const QString folder = qEnvironmentVariableIsSet("VIRNO_SCREENSHOTS")
                               ? qEnvironmentVariable("VIRNO_SCREENSHOTS")
                               : QDir::currentPath();
    const QString file = QDir(folder).filePath("MessageBox_Advertencia.png");
    EXPECT_TRUE(box->grab().save(file));
    EXPECT_FALSE(QImage(file).isNull());
    box->hide();
}

// A window that counts the keys its handlers see, with edits at three depths of panels.
class TKeyCounter : public TForm {
  public:
    explicit TKeyCounter(TComponent* owner) : TForm(owner, "F_Teclas") {
        SetClientSize(300, 200);
        onForm = new TEdit(this, this, "EditForm");
        onForm->SetBounds(10, 10, 100, 21);
        auto* outer = new TPanel(this, this, "Panel1");
        outer->SetBounds(10, 40, 280, 150);
        inPanel = new TEdit(this, outer, "EditPanel");
        inPanel->SetBounds(5, 5, 100, 21);
        auto* inner = new TPanel(this, outer, "Panel2");
        inner->SetBounds(5, 40, 260, 100);
        inNestedPanels = new TEdit(this, inner, "EditPanels");
        inNestedPanels->SetBounds(5, 5, 100, 21);
        SetActiveControl(onForm);
    }
    TEdit* onForm;
    TEdit* inPanel;
    TEdit* inNestedPanels;
    int keyDowns = 0;
    int keyPresses = 0;

  protected:
    void FormKeyDown(TComponent*, int& key, ShiftState) override {
        if (key == keys::kF3) ++keyDowns;
    }
    void FormKeyPress(TComponent*, char& key) override {
        if (key == 'q') ++keyPresses;
    }
};

TEST_F(Toolkit, AKeyReachesTheWindowsHandlersOnceWhateverThePanels) {
    auto* form = Create<TKeyCounter>(&Application::Instance());
    const struct {
        bool preview;
        int seen;  // by each handler, for one key typed into a control
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& k : cases) {
        form->SetKeyPreview(k.preview);
        for (TEdit* edit : {form->onForm, form->inPanel, form->inNestedPanels}) {
            SCOPED_TRACE(edit->Name() + (k.preview ? " with key preview" : " without"));
            ScriptedUser user;
            user.InWindow("F_Teclas", [&](TForm& f) {
                edit->SetFocus();
                form->keyDowns = form->keyPresses = 0;
                PressKey(Qt::Key_F3);
                PressKey(Qt::Key_Q);
                EXPECT_EQ(form->keyDowns, k.seen);
                EXPECT_EQ(form->keyPresses, k.seen);
                // A key that the window itself receives reaches its handlers in any case.
                QTest::keyClick(f.Widget(), Qt::Key_F3);
                EXPECT_EQ(form->keyDowns, k.seen + 1);
                f.SetModalResult(mrOk);
            });
            form->ShowModal();
        }
    }
    Free(form);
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
