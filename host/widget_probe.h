#pragma once

// Reading the module's windows as a person sees them, for the script runner: components found by
// name, the texts and states that controls show, and the grids inside them. Nothing here
// changes a window, except that FetchAllRows makes a model read its rows; nothing here throws.

#include <QString>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QWidget;

namespace virno::toolkit {
class TComponent;
class TControl;
class TForm;
class TMenuItem;
}  // namespace virno::toolkit

namespace virno::host {

// Returns the component of `form` called `name` (without regard to case, as the toolkit matches
// names): the window itself, one of its own components, or one owned by a component of it, but
// never one inside another window that it owns. Returns null when there is none.
toolkit::TComponent* FindComponent(toolkit::TForm& form, const std::string& name);

// Returns, for reports, what `widget` belongs to in `form`: the name of its control ("edtNome"),
// "the window CLASS itself", or the widget's Qt class and object name when no control of the
// window holds it; "no control" for null.
std::string DescribeWidget(QWidget* widget, const toolkit::TForm* form);

// Returns whether `widget` is `container` or lies inside it; false for a null widget.
bool IsInside(const QWidget* widget, const QWidget* container);

// Returns the text as shown, without its accelerator marks: "&Novo" shows "Novo", "&&" "&".
QString WithoutAccelerator(const QString& text);

// Returns whether `button` shows `caption`, read with or without its accelerator marks.
bool ShowsCaption(const QAbstractButton& button, const QString& caption);

// Returns the text that an editor, memo, combo box, label, button or group box shows; nullopt
// for any other widget. A label shows its accelerator only when it has no control to focus.
std::optional<std::string> ShownText(const QWidget* widget);

// Returns the text that `control` shows as `expect text` reads it: a window's caption, the text
// of an editor or caption of a label or button, the chosen item of a radio group, else the
// first text shown inside it, else its own caption.
std::string ControlText(const toolkit::TControl& control);

// Returns a menu item's caption as the menu shows it.
std::string MenuItemText(const toolkit::TMenuItem& item);

// What `expect STATE` reads of a control.
struct ControlStates {
    bool enabled = false;   // usable: a control inside a disabled one is disabled too
    bool visible = false;   // shown in its window
    bool readOnly = false;  // as the control says, whether enabled or not
    bool focused = false;   // the focus is in it
};

// Returns the states of `control` now.
ControlStates StatesOf(const toolkit::TControl& control);

// Returns the grid that `widget` is or holds (never the list of a combo box): the first one that
// shows when `widget` shows, so that a grid of several views answers with the view it shows; else
// the first hidden one; null when none.
QAbstractItemView* GridIn(QWidget* widget);

// Makes `model` read all its rows, as a grid does when scrolled to its end.
void FetchAllRows(QAbstractItemModel& model);

// Returns the model columns that `view` shows, left to right as it shows them: hidden columns
// are left out and moved ones stand where they were moved to. A view without a horizontal
// header shows every column of its model, in the model's order.
std::vector<int> ShownColumns(const QAbstractItemView& view);

// Returns the model column of the leftmost column that `view` shows (0 when it shows none).
int FirstShownColumn(const QAbstractItemView& view);

// Returns the combo box that `widget` is or holds; null when none.
QComboBox* ComboBoxIn(QWidget* widget);

// Returns whether item `index` of `combo` can be picked.
bool IsItemEnabled(const QComboBox& combo, int index);

}  // namespace virno::host
