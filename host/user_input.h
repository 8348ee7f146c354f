#pragma once

// Input as a person gives it, for the script runner: mouse clicks, keys and typed characters
// sent to widgets through Qt's event system, and the focus moved as a click would move it.
// Event handlers of the toolkit let no exception out, so nothing here throws; a handler may
// free the widget on the way, and the functions stop sending to a widget that is gone.

#include <QPoint>

class QComboBox;
class QWidget;

namespace virno::toolkit {
class TControl;
}

namespace virno::host {

// Returns where a person clicks `widget`: a check box or radio button on its box, anything else
// in its middle.
QPoint ClickPoint(QWidget* widget);

// Presses and releases the left mouse button at `at` of `widget`.
void ClickAt(QWidget* widget, QPoint at);

// Double-clicks at `at` of `widget` with the events the window system sends: a click, then a
// second press that is a double click, then its release.
void DoubleClickAt(QWidget* widget, QPoint at);

// Presses and releases `key` (a Qt::Key) with `modifiers` (Qt::KeyboardModifiers) on `target`.
// Alt+F4 reaches the widget first; when nothing takes it, its window closes as the system
// closes it.
void PressKey(QWidget* target, int key, int modifiers);

// Types one character on `target` as the key that makes it; a line break is the Enter key.
void TypeCharacter(QWidget* target, char32_t code);

// Selects all the text of an editor, memo, spin box or editable combo box, so that what is
// typed next replaces it; leaves any other widget alone.
void SelectAllText(QWidget* editor);

// Drops the list of `combo` down, as a click on its arrow does (a lookup list reads its rows
// then), with the focus on it.
void DropDown(QComboBox& combo);

// Picks item `index` of `combo` as a person does in the dropped list: the item made current and
// Enter pressed; the list then closes. When the list is not shown, the combo box gets the item
// as if picked in it.
void PickItem(QComboBox& combo, int index);

// Moves the focus into `control`: to the control itself when its widget takes the focus, else
// to the first widget inside it that is shown, enabled and takes it. Returns false, moving
// nothing, when no widget of the control takes the focus. A handler of the control that had the
// focus may keep it there.
bool FocusInto(toolkit::TControl& control);

}  // namespace virno::host
