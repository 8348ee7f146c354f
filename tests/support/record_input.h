#pragma once

// What a user does in a record window, for tests: a click on a button, text typed over an edit,
// a choice in a radio group or a lookup list, and where the focus is.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/scripted_user.h"
#include "toolkit/dbcontrols.h"

namespace virno::testing {

// A click on a button control (a speed button, a check box), as the mouse gives it.
inline void press(toolkit::TControl* button) {
    static_cast<QAbstractButton*>(button->Widget())->click();
}

// Focuses the edit, selects all its text and types `text` over it; an empty text deletes it.
inline void typeInto(toolkit::TDBEdit* edit, const std::string& text) {
    edit->SetFocus();
    edit->LineEdit()->selectAll();
    if (text.empty()) {
        PressKey(Qt::Key_Delete);
    } else {
        TypeText(text);
    }
}

// Clicks the item of the radio group with that caption.
inline void chooseKind(toolkit::TcxDBRadioGroup* group, const std::string& caption) {
    const std::vector<std::string> items = group->Items();
    const auto at = std::find(items.begin(), items.end(), caption);
    ASSERT_NE(at, items.end()) << caption;
    group->Button(static_cast<int>(at - items.begin()))->click();
}

// Picks the row of a lookup list whose text starts with `code` and " - ", as a click in the open
// list does.
inline void chooseMeans(toolkit::TDBLookupComboBox* combo, const std::string& code) {
    const std::vector<std::string> items = combo->Items();
    const auto at = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
        return item.rfind(code + " - ", 0) == 0;
    });
    ASSERT_NE(at, items.end()) << code;
    Q_EMIT combo->ComboBox()->activated(static_cast<int>(at - items.begin()));
}

// Whether the control, or a widget inside it, has the input focus.
inline bool hasFocus(const toolkit::TControl* control) {
    QWidget* focused = QApplication::focusWidget();
    return focused && (focused == control->Widget() || control->Widget()->isAncestorOf(focused));
}

}  // namespace virno::testing
