/*
 * Provides the pieces every framework window shares: a factory for fixed-size toolbar buttons,
 * ToolbarStrip, the Enter-key rule and the language hook-up. ToolbarStrip builds the outer panel,
 * the top band, the tool bar and the bevel. It then places buttons and dividers left to right by
 * advancing one running offset. TF_Global_Form5 builds its strip in the Inherited constructor and
 * copies the strip's control pointers into its own fields.
 */
#include "framework/C_Global_Form5.h"

#include "resources/language_tables.h"
#include "toolkit/grids.h"

namespace virno::framework {

using namespace toolkit;

TSpeedButton* MakeToolbarButton(TComponent* owner, TControl* toolBar, std::string name,
                                const std::string& caption, const std::string& hint, int left,
                                int top) {
    auto* button = new TSpeedButton(owner, toolBar, std::move(name), caption);
    button->SetBounds(left, top, kToolbarButtonWidth, kToolbarButtonHeight);
    button->SetFont("MS Sans Serif", 8, true);
    button->SetFontColor(colors::kNavy);
    if (!hint.empty()) {
        button->SetHint(hint);
        button->SetShowHint(true);
    }
    return button;
}

ToolbarStrip ToolbarStrip::Build(TForm* form, const Options& options) {
    ToolbarStrip strip;
    strip.form_ = form;

    // A null parent in the options puts the strip straight on the form; the form owns the controls
    // either way.
    strip.Panel_ToolBar = new TPanel(form, options.parent ? options.parent : form, "Panel_ToolBar");
    strip.Panel_ToolBar->SetHeight(37);
    strip.Panel_ToolBar->SetColor(kToolbarColor);
    strip.Panel_ToolBar->SetAlign(TAlign::Top);

    strip.Panel_TopToolBar = new TPanel(form, strip.Panel_ToolBar, "Panel_TopToolBar");
    strip.Panel_TopToolBar->SetHeight(2);
    strip.Panel_TopToolBar->SetColor(kToolbarColor);
    strip.Panel_TopToolBar->SetAlign(TAlign::Top);

    // Top-aligned below the 2-pixel band, the tool bar stands at top 2 over the full width.
    strip.ToolBar1 = new TToolBar(form, strip.Panel_ToolBar, options.toolBarName);
    strip.ToolBar1->SetHeight(30);
    strip.ToolBar1->SetButtonSize(options.buttonWidth, options.buttonHeight);
    strip.ToolBar1->SetColor(colors::kWhite);
    strip.ToolBar1->SetAlign(TAlign::Top);

    strip.Bevel_Panel =
        new TBevel(form, strip.Panel_ToolBar, "Bevel_Panel", TBevel::Shape::BottomLine);
    strip.Bevel_Panel->SetHeight(3);
    strip.Bevel_Panel->SetAlign(TAlign::Bottom);
    return strip;
}

TSpeedButton* ToolbarStrip::AddButton(std::string name, const std::string& caption,
                                      const std::string& hint) {
    // Each button takes the current offset and moves it by the fixed width: three buttons from 1
    // land at 1, 66 and 131, all at top 2.
    TSpeedButton* button =
        MakeToolbarButton(form_, ToolBar1, std::move(name), caption, hint, next_);
    next_ += kToolbarButtonWidth;
    return button;
}

TPanel* ToolbarStrip::AddDivider(std::string name, int width) {
    // The top puts the divider's bottom at the tool bar's bottom: with the 30-pixel tool bar it is
    // 30 - 26 = 4.
    auto* divider = new TPanel(form_, ToolBar1, std::move(name));
    // Bottom-aligned in the tool bar's row: it keeps its own width.
    divider->SetBounds(next_, ToolBar1->Height() - kToolbarButtonHeight, width,
                       kToolbarButtonHeight);
    divider->SetColor(colors::kWhite);
    // Dividers advance the offset like buttons, so a 1-pixel divider at 0 sends the next button to
    // 1.
    next_ += width;
    return divider;
}

void EnterRule(TForm& form, char& key, bool multiLineToo) {
    if (key != '\r') return;
    TControl* focused = form.ActiveControl();
    // In a data grid the key is left unchanged and only the selected column moves: with 4 visible
    // columns, index 3 wraps to 0.
    if (auto* grid = dynamic_cast<TDBGrid*>(focused)) {
        const int next = grid->SelectedIndex() + 1;
        grid->SetSelectedIndex(next < grid->VisibleColumnCount() ? next : 0);
        return;
    }
    // A null focus falls through to the move, as does a multi-line control when multiLineToo is
    // true.
    if (!multiLineToo && focused && focused->IsMultiLine()) return;
    // Clearing the key keeps the Enter character from reaching the focused control.
    key = 0;
    form.SelectNext();
}

TsiLang* AttachLanguage(TForm* form, LanguageTable table) {
    auto* lang = new TsiLang(form, "siLang_" + form->Name(), std::move(table));
    // Without a main dispatcher the component is left unlinked.
    if (TsiLangDispatcher* dispatcher = MainDispatcher()) lang->SetDispatcher(dispatcher);
    return lang;
}

// ---------------------------------------------------------------------------------------------

TF_Global_Form5::TF_Global_Form5(TComponent* owner, std::string name)
    : TF_Global_Form5(owner, std::move(name), Inherited{}) {
    // Only the public constructor attaches a language table; derived windows call the Inherited
    // constructor and attach their own.
    siLang = AttachLanguage(this, resources::GlobalForm5Language());
}

TF_Global_Form5::TF_Global_Form5(TComponent* owner, std::string name, Inherited)
    : TForm(owner, std::move(name)) {
    SetCaption("<Inserir um Título>");
    SetColor(colors::kBtnFace);
    SetFont("MS Sans Serif", 8);
    SetFontColor(colors::kWhite);
    SetClientSize(398, 210);
    SetBorderStyle(TBorderStyle::Single);
    SetPosition(TPosition::ScreenCenter);

    // The strip is built before its pointers are copied; the 1-pixel divider at 0 leaves the next
    // offset at 1 for derived windows' buttons.
    strip_ = ToolbarStrip::Build(this);
    Panel_ToolBar = strip_.Panel_ToolBar;
    Panel_TopToolBar = strip_.Panel_TopToolBar;
    ToolBar1 = strip_.ToolBar1;
    Bevel_Panel = strip_.Bevel_Panel;
    Panel_Separator_1 = strip_.AddDivider("Panel_Separator_1", 1);
}

}  // namespace virno::framework
