#pragma once

#include "framework/C_Global_Form5.h"
#include "toolkit/menus.h"

// Part of the module's window framework (framework/): the stand-alone window that single windows,
// such as the accounting inconsistency window, derive from.

namespace virno::framework {

// A single, stand-alone window on the root look: a "Sair" button, Esc to close from any control
// (the window's context menu carries the shortcut), and Enter to move between fields.
class TF_Single_Form5 : public TF_Global_Form5 {
  public:
    explicit TF_Single_Form5(toolkit::TComponent* owner, std::string name = "F_Single_Form5");
    std::string ClassName() const override { return "TF_Single_Form5"; }

    toolkit::TSpeedButton* B_Sair;
    toolkit::TPopupMenu* PopupMenu3;
    toolkit::TMenuItem* Sair1;

    // Lets the application process the window messages that are pending.
    void FormCreate(toolkit::TComponent* sender) override;
    // The Enter rule: in a classic data grid Enter selects the next column (the first after the
    // last) and reaches the grid too; in a multi-line text box it starts a new line; anywhere
    // else it is swallowed and the focus moves on as with Tab.
    void FormKeyPress(toolkit::TComponent* sender, char& key) override;
    // Closes the window.
    virtual void B_SairClick(toolkit::TComponent* sender);
    // Clicks B_Sair, so Esc and the button run one handler.
    virtual void Sair1Click(toolkit::TComponent* sender);

  protected:
    TF_Single_Form5(toolkit::TComponent* owner, std::string name, Inherited);
};

}  // namespace virno::framework
