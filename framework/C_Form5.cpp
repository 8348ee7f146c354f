/*
 * Builds the stand-alone window on top of TF_Global_Form5: a sizeable frame with key preview, a
 * Sair button after the base divider, and a context menu whose Esc item clicks that button. The
 * public constructor delegates to the Inherited one and then attaches this window's language
 * table, so a derived window that passes Inherited can attach its own after its controls exist.
 */
#include "framework/C_Form5.h"

#include "resources/language_tables.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

TF_Single_Form5::TF_Single_Form5(TComponent* owner, std::string name)
    : TF_Single_Form5(owner, std::move(name), Inherited{}) {
    siLang = AttachLanguage(this, resources::SingleForm5Language());
}

TF_Single_Form5::TF_Single_Form5(TComponent* owner, std::string name, Inherited)
    : TF_Global_Form5(owner, std::move(name), Inherited{}) {
    SetBorderStyle(TBorderStyle::Sizeable);
    SetBorderIcons(true, true, false);
    SetFontColor(colors::kBlack);
    // Key preview hands keys to FormKeyPress before the focused control, so EnterRule can act on
    // Enter.
    SetKeyPreview(true);

    // At left 1, just after the divider.
    B_Sair = Strip().AddButton("B_Sair", "&Sair", "Fechar a tela");
    B_Sair->OnClick = [this](TComponent* sender) { B_SairClick(sender); };

    PopupMenu3 = new TPopupMenu(this, "PopupMenu3");
    Sair1 = PopupMenu3->Add("Sair1", "&Sair", ShortCut(keys::kEscape));
    Sair1->OnClick = [this](TComponent* sender) { Sair1Click(sender); };
    SetPopupMenu(PopupMenu3);
}

void TF_Single_Form5::FormCreate(TComponent*) {
    Application::Instance().ProcessMessages();
}

void TF_Single_Form5::FormKeyPress(TComponent*, char& key) {
    EnterRule(*this, key, false);
}

void TF_Single_Form5::B_SairClick(TComponent*) {
    Close();
}

void TF_Single_Form5::Sair1Click(TComponent*) {
    B_Sair->Click();
}

}  // namespace virno::framework
