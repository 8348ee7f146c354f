#include "host/user_input.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextEdit>

#include "toolkit/component.h"

namespace virno::host {

namespace {

// The box of a check box or radio button, as its style draws it; empty when the style draws
// none.
QRect indicatorBox(QAbstractButton& button, QStyle::SubElement indicator) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return button.style()->subElementRect(indicator, &option, &button);
}

// Alt+F4 as the window system handles it: the key goes to the widget first, and only when
// nothing takes it does the window close.
void pressAltF4(QWidget* target) {
    QPointer<QWidget> alive = target;
    QPointer<QWidget> window = target->window();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
    QApplication::sendEvent(target, &press);
    const bool taken = press.isAccepted();
    if (alive) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier);
        QApplication::sendEvent(target, &release);
    }
    if (!taken && window && window->isVisible()) window->close();
}

// The key that types `code`: its own key for ASCII, the key of its capital for a letter that
// has one, else no key (the text still arrives).
Qt::Key keyOf(char32_t code) {
    if (code < 0x80) return QTest::asciiToKey(static_cast<char>(code));
    const QString upper = QString::fromUcs4(&code, 1).toUpper();
    return upper.size() == 1 ? static_cast<Qt::Key>(upper.at(0).unicode()) : Qt::Key_unknown;
}

}  // namespace

QPoint ClickPoint(QWidget* widget) {
    QRect box;
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        box = indicatorBox(*check, QStyle::SE_CheckBoxIndicator);
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        box = indicatorBox(*radio, QStyle::SE_RadioButtonIndicator);
    }
    return box.isValid() ? box.center() : widget->rect().center();
}

void ClickAt(QWidget* widget, QPoint at) {
    QPointer<QWidget> alive = widget;
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void DoubleClickAt(QWidget* widget, QPoint at) {
    QPointer<QWidget> alive = widget;
    ClickAt(widget, at);
    if (alive) QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
    if (alive) QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void PressKey(QWidget* target, int key, int modifiers) {
    const auto keyboardModifiers = static_cast<Qt::KeyboardModifiers>(modifiers);
    if (key == Qt::Key_F4 && keyboardModifiers == Qt::AltModifier) {
        pressAltF4(target);
        return;
    }
    QTest::keyClick(target, static_cast<Qt::Key>(key), keyboardModifiers);
}

void TypeCharacter(QWidget* target, char32_t code) {
    if (code == U'\n' || code == U'\r') {
        QTest::keyClick(target, Qt::Key_Return);
        return;
    }
    QTest::sendKeyEvent(QTest::Click, target, keyOf(code), QString::fromUcs4(&code, 1),
                        Qt::NoModifier);
}

void SelectAllText(QWidget* editor) {
    if (auto* e = qobject_cast<QLineEdit*>(editor)) {
        e->selectAll();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(editor)) {
        p->selectAll();
    } else if (auto* t = qobject_cast<QTextEdit*>(editor)) {
        t->selectAll();
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(editor)) {
        s->selectAll();
    } else if (auto* c = qobject_cast<QComboBox*>(editor); c && c->lineEdit()) {
        c->lineEdit()->selectAll();
    }
}

void DropDown(QComboBox& combo) {
    combo.setFocus(Qt::MouseFocusReason);
    combo.showPopup();
    QCoreApplication::processEvents();
}

void PickItem(QComboBox& combo, int index) {
    QAbstractItemView* list = combo.view();
    if (list && list->isVisible()) {
        list->setCurrentIndex(
            combo.model()->index(index, combo.modelColumn(), combo.rootModelIndex()));
        QTest::keyClick(list, Qt::Key_Return);
    } else {
        combo.setCurrentIndex(index);
        Q_EMIT combo.activated(index);
        Q_EMIT combo.textActivated(combo.itemText(index));
    }
    if (combo.view() && combo.view()->isVisible()) combo.hidePopup();
}

bool FocusInto(toolkit::TControl& control) {
    QWidget* widget = control.Widget();
    if (widget->focusPolicy() != Qt::NoFocus || widget->focusProxy()) {
        control.SetFocus();
        return true;
    }
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus && child->isVisible() && child->isEnabled()) {
            child->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return false;
}

}  // namespace virno::host
