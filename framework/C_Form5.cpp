#include "framework/C_Form5.h"

#include "resources/language_tables.h"
#include "toolkit/application.h"
#include "toolkit/grids.h"

namespace virno::framework {

using namespace toolkit;

namespace {
// In a classic data grid (or a kind derived from it) Enter selects the next column of the same
// row, the first after the last; true when `control` is such a grid.
bool nextGridColumn(TControl* control) {
    auto* grid = dynamic_cast<TDBGrid*>(control);
    if (!grid) return false;
    const int column = grid->SelectedIndex();
    grid->SetSelectedIndex(column < grid->VisibleColumnCount() - 1 ? column + 1 : 0);
    return true;
}
}  // namespace

TF_Single_Form5::TF_Single_Form5(TComponent* owner, std::string name)
    : TF_Single_Form5(owner, std::move(name), Inherited{}) {
    siLang = AttachLanguage(this, resources::SingleForm5Language());
}

TF_Single_Form5::TF_Single_Form5(TComponent* owner, std::string name, Inherited)
    : TF_Global_Form5(owner, std::move(name), Inherited{}) {
    SetBorderStyle(TBorderStyle::Sizeable);
    SetBorderIcons(true, true, false);
    SetFontColor(colors::kBlack);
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
    if (key != '\r') return;
    TControl* focused = ActiveControl();
    if (nextGridColumn(focused)) return;
    if (focused && focused->IsMultiLine()) return;
    key = 0;
    SelectNext();
}

void TF_Single_Form5::B_SairClick(TComponent*) {
    Close();
}

void TF_Single_Form5::Sair1Click(TComponent*) {
    B_Sair->Click();
}

}  // namespace virno::framework
