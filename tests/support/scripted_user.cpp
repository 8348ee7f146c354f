#include "tests/support/scripted_user.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

namespace virno::testing {

using toolkit::Application;

ScriptedUser::ScriptedUser() {
    Application::Instance().SetDriver(this);
}

ScriptedUser::~ScriptedUser() {
    Application::Instance().SetDriver(nullptr);
    for (const Step& step : steps_) {
        ADD_FAILURE() << "expected " << (step.window ? "window " : "message ") << step.match
                      << " never came";
    }
}

ScriptedUser& ScriptedUser::InWindow(std::string window, std::function<void(toolkit::TForm&)> act) {
    steps_.push_back({true, std::move(window), std::move(act), 0});
    return *this;
}

ScriptedUser& ScriptedUser::Answer(std::string text, int answer) {
    steps_.push_back({false, std::move(text), nullptr, answer});
    return *this;
}

void ScriptedUser::ModalShown(toolkit::TForm& form) {
    if (steps_.empty() || !steps_.front().window ||
        (steps_.front().match != form.ClassName() && steps_.front().match != form.Name())) {
        ADD_FAILURE() << "unexpected window " << form.ClassName() << " (" << form.Name() << ")";
        form.SetModalResult(toolkit::mrCancel);
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    step.act(form);
}

int ScriptedUser::MessageShown(const toolkit::MessageInfo& message) {
    seen_.push_back(message.caption + "|" + message.text);
    lastButtons_ = message.buttonCaptions;
    lastDetails_ = message.details;
    if (steps_.empty() || steps_.front().window ||
        message.text.find(steps_.front().match) == std::string::npos) {
        ADD_FAILURE() << "unexpected message: " << message.caption << ": " << message.text;
        return message.buttons.empty() ? toolkit::mrOk : message.buttons.back();
    }
    const int answer = steps_.front().answer;
    steps_.pop_front();
    return answer;
}

void PressKey(int qtKey, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    QTest::keyClick(target, static_cast<Qt::Key>(qtKey), modifiers);
}

void TypeText(const std::string& text) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "no widget has the focus";
    for (const QChar c : QString::fromStdString(text)) {
        // Keys without a key code of their own (accented letters) arrive as their text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
        }
    }
}

}  // namespace virno::testing
