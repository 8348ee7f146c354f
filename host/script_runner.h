#pragma once

// The runner of virno-host's automation scripts: it acts the steps of a script out against the
// module's real windows and reports the first step that does not hold.

#include <QPointer>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "host/script.h"
#include "host/widget_probe.h"
#include "toolkit/application.h"
#include "toolkit/form.h"

class QAbstractItemView;
class QImage;

namespace virno::host {

// What the runner needs of the program around it.
struct RunnerContext {
    // Opens the catalogue as `open modal` / `open modeless` asks (the plug-in's export).
    std::function<void(bool modal)> open;
    // The host's database connection, for `sql` and `expect sql`.
    engine::Connection* connection = nullptr;
    // The script's name in reports ("FILE:LINE: ...").
    std::string source = "script";
    // Where failures are reported.
    std::ostream* report = nullptr;
    // Whether a window of the module still showing after the last step is a failure.
    bool requireWindowsClosed = true;
};

// Acts a script out against the real windows, as the toolkit's user driver: a step that opens a
// modal window or a message box goes on with the following steps inside it, and returns when
// that window closes. The first step that does not hold stops the script; every modal window is
// then cancelled so that the program can end. No timers and no sleeps: events are processed
// between steps.
class ScriptRunner : public toolkit::UserDriver {
  public:
    ScriptRunner(std::vector<Step> steps, RunnerContext context);
    ~ScriptRunner() override;
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;

    // Installs the runner as the driver (it stays installed until it goes, so that a message
    // box after the last step is still caught) and runs every step. True when every step held.
    bool Run();
    bool Failed() const { return failed_; }
    // The report of the first failure, as printed.
    const std::string& Report() const { return report_; }

    void ModalShown(toolkit::TForm& form) override;
    int MessageShown(const toolkit::MessageInfo& message) override;
    std::optional<std::string> SaveFileChosen(const toolkit::TSaveDialog& dialog) override;

  private:
    // The member that acts out one kind of step on the active window. It returns when the step
    // held, and throws StepFailure (what it expected, what it found) when it did not; an error
    // of what the step ran passes through. `docs/scripts.md` tells what each step does.
    using StepAction = void (ScriptRunner::*)(const Step& step);
    static StepAction ActionFor(StepKind kind);

    void OpenCatalogue(const Step& step);
    void ClickComponent(const Step& step);
    void ClickColumnTitle(const Step& step);
    void DoubleClickControl(const Step& step);
    void PressKeys(const Step& step);
    void FocusControl(const Step& step);
    void TypeInto(const Step& step);
    void ChooseItem(const Step& step);
    void MakeRowCurrent(const Step& step);
    void RunSql(const Step& step);
    void SaveScreenshot(const Step& step);
    void CloseWindow(const Step& step);
    void ExpectWindow(const Step& step);
    void ExpectMessage(const Step& step);
    void ExpectText(const Step& step);
    void ExpectState(const Step& step);
    void ExpectRows(const Step& step);
    void ExpectCell(const Step& step);
    void ExpectSql(const Step& step);
    void ExpectSave(const Step& step);
    void ExpectFile(const Step& step);
    void ExpectPicture(const Step& step);

    // What the steps act on. Each throws StepFailure when it is not there.
    toolkit::TForm& ActiveWindow() const;
    toolkit::TComponent& ComponentNamed(const Step& step) const;
    toolkit::TControl& UsableControlNamed(const Step& step, const char* action) const;
    QAbstractItemView& GridNamed(const Step& step) const;
    ControlStates StatesNamed(const Step& step) const;
    std::string StateFound(const Step& step, const ControlStates& states) const;
    QWidget* FocusTarget() const;
    QImage ActiveWindowPicture() const;
    engine::Connection& Database() const;
    void TypeText(const std::string& text) const;

    void RunSteps(const std::function<bool()>& goOn);
    void Execute(const Step& step);
    void Fail(const Step* step, const std::string& expected, const std::string& found);
    void FailOnUnexpected(const std::string& found);
    void Cancel(toolkit::TForm& form);
    toolkit::TForm* ActiveForm() const;
    std::string OpenWindows() const;

    std::vector<Step> steps_;
    RunnerContext context_;
    size_t next_ = 0;
    std::vector<const Step*> running_;  // the steps being executed, outermost first
    std::vector<QPointer<QWidget>> modals_;
    bool failed_ = false;
    std::string report_;
};

}  // namespace virno::host
