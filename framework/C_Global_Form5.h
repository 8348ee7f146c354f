#pragma once

#include <string>

#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/language.h"

// The root of the module's window framework (framework/): the toolbar strip, the language hook-up
// and the Enter rule that its windows share, and TF_Global_Form5, from which the browse, detail,
// lookup and single windows derive.

namespace virno::framework {

// The light blue of the toolbar strip (red 157, green 157, blue 255).
inline constexpr unsigned kToolbarColor = 16752029;

// The toolbar-button pattern of every framework window: a flat button 65 x 26, caption with an
// accelerator in bold navy "MS Sans Serif" 8, text only, its hint shown on hover.
inline constexpr int kToolbarButtonWidth = 65;
inline constexpr int kToolbarButtonHeight = 26;
toolkit::TSpeedButton* MakeToolbarButton(toolkit::TComponent* owner, toolkit::TControl* toolBar,
                                         std::string name, const std::string& caption,
                                         const std::string& hint, int left, int top = 2);

// The toolbar strip across the top of a window, from top to bottom: a 2-pixel light-blue band
// (Panel_TopToolBar), the white tool bar (ToolBar1) and a bottom line (Bevel_Panel), all in the
// light-blue Panel_ToolBar, 37 pixels high. Buttons and dividers go into the tool bar left to
// right.
class ToolbarStrip {
  public:
    struct Options {
        std::string toolBarName = "ToolBar1";  // the lookup dialog of variant 5 has "ToolBar2"
        int buttonWidth = 70;                  // the tool bar's own button size
        int buttonHeight = 26;
        toolkit::TControl* parent = nullptr;  // where the strip stands: the window when null
    };

    ToolbarStrip() = default;
    // Makes the strip's four controls in `form`, which owns them.
    static ToolbarStrip Build(toolkit::TForm* form, const Options& options);
    static ToolbarStrip Build(toolkit::TForm* form) { return Build(form, Options{}); }

    // A toolbar button at the next place.
    toolkit::TSpeedButton* AddButton(std::string name, const std::string& caption,
                                     const std::string& hint = {});
    // A white divider of `width` pixels, 26 high, at the bottom of the tool bar.
    toolkit::TPanel* AddDivider(std::string name, int width);
    // Leaves `width` pixels empty before the next button.
    void Skip(int width) { next_ += width; }
    // Where the next button or divider goes.
    int NextLeft() const { return next_; }
    void SetNextLeft(int left) { next_ = left; }

    toolkit::TPanel* Panel_ToolBar = nullptr;
    toolkit::TPanel* Panel_TopToolBar = nullptr;
    toolkit::TToolBar* ToolBar1 = nullptr;
    toolkit::TBevel* Bevel_Panel = nullptr;

  private:
    toolkit::TForm* form_ = nullptr;
    int next_ = 0;
};

// Gives a window its translation component, "siLang_" and the window's name, with `table`, and
// links it to the library's dispatcher when there is one (the window then takes its language).
toolkit::TsiLang* AttachLanguage(toolkit::TForm* form, toolkit::LanguageTable table);

// The Enter rule of the suite's windows: Enter moves to the next control and types nothing,
// except in a classic data grid (next column, wrapping to the first; the grid gets the key too)
// and, unless `multiLineToo`, in a multi-line text box (a new line).
void EnterRule(toolkit::TForm& form, char& key, bool multiLineToo);

// Asks derived windows' constructors to leave the translation component to the most derived
// window, which makes it once its own components exist.
struct Inherited {};

// The root of the single windows: the toolbar strip with a 1-pixel divider, a single border,
// the placeholder caption, client 398 x 210, button-face background, white "MS Sans Serif" 8,
// centred on the screen. It has no handlers of its own.
class TF_Global_Form5 : public toolkit::TForm {
  public:
    explicit TF_Global_Form5(toolkit::TComponent* owner, std::string name = "F_Global_Form5");
    std::string ClassName() const override { return "TF_Global_Form5"; }

    toolkit::TPanel* Panel_ToolBar;
    toolkit::TPanel* Panel_TopToolBar;
    toolkit::TToolBar* ToolBar1;
    toolkit::TBevel* Bevel_Panel;
    toolkit::TPanel* Panel_Separator_1;
    toolkit::TsiLang* siLang = nullptr;  // "siLang_" and the window's name

    ToolbarStrip& Strip() { return strip_; }

  protected:
    TF_Global_Form5(toolkit::TComponent* owner, std::string name, Inherited);

  private:
    ToolbarStrip strip_;
};

}  // namespace virno::framework
