#pragma once

#include <deque>
#include <functional>
#include <string>

#include "toolkit/application.h"
#include "toolkit/form.h"

// Test support for the window tests: a user who acts in modal windows and answers message boxes
// through the toolkit's UserDriver, and keys typed as a person types them.

namespace virno::testing {

// A user who acts in modal windows and answers message boxes in the order the test wrote, as the
// toolkit's driver. A window or a message box that comes unexpected fails the test with its text
// (the window is cancelled, the box answered with its last button).
class ScriptedUser : public toolkit::UserDriver {
  public:
    ScriptedUser();
    ~ScriptedUser() override;

    // The next modal window, identified by its kind name or its component name.
    ScriptedUser& InWindow(std::string window, std::function<void(toolkit::TForm&)> act);
    // The next message box: its text must contain `text`; the user presses `answer`.
    ScriptedUser& Answer(std::string text, int answer);

    // Messages seen so far, in order ("caption|text").
    const std::vector<std::string>& Seen() const { return seen_; }
    std::vector<std::string> ButtonsOfLast() const { return lastButtons_; }
    const std::string& DetailsOfLast() const { return lastDetails_; }
    bool Done() const { return steps_.empty(); }

    void ModalShown(toolkit::TForm& form) override;
    int MessageShown(const toolkit::MessageInfo& message) override;

  private:
    struct Step {
        bool window;
        std::string match;
        std::function<void(toolkit::TForm&)> act;
        int answer;
    };
    std::deque<Step> steps_;
    std::vector<std::string> seen_;
    std::vector<std::string> lastButtons_;
    std::string lastDetails_;
};

// Keys and text typed into the widget that has the focus, as a person would.
void PressKey(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(const std::string& text);

}  // namespace virno::testing
