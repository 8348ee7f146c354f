#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/component.h"

// The process-wide part of the window toolkit (toolkit/): the application object with its exception
// routing, the silent abort, message boxes, the UserDriver seam through which tests and scripts act
// as the user, the screen's cursor and the clipboard. The module's windows and the host run under
// it.

class QApplication;
class QMessageBox;

namespace virno::toolkit {

class TForm;
class TSaveDialog;

// The silent abort: ends the event that raised it without a message.
class EAbort : public std::exception {
  public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] void Abort();

// Modal results and message-box answers, as the toolkit numbers them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrYes = 6, mrNo = 7 };

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// What a message box shows: its caption, text, icon and buttons (with their captions).
struct MessageInfo {
    std::string caption;
    std::string text;
    TMsgDlgType type = TMsgDlgType::Information;
    std::vector<int> buttons;  // modal results, in order
    std::vector<std::string> buttonCaptions;
    // More about the message (the database's reason for a refusal, say), shown on request.
    std::string details;
};

// `message` with the active language's caption and button captions where it brings none.
MessageInfo WithCaptions(const MessageInfo& message);
// The dialog that shows `message`, each button carrying its modal result (as ShowMessage shows it
// when no driver acts).
std::unique_ptr<QMessageBox> MakeMessageBox(const MessageInfo& message);

// The seam through which a test or an automation script acts as a user inside modal windows
// and message boxes, without timers: it is called once the window is shown and active (it must
// leave it with a modal result or closed), once for every message box (it returns the button
// pressed) and once for every file-save dialog (it returns the file chosen, or none for Cancel).
// Without a driver the real dialogs run.
class UserDriver {
  public:
    virtual ~UserDriver() = default;
    virtual void ModalShown(TForm& form) = 0;
    virtual int MessageShown(const MessageInfo& message) = 0;
    // A driver that expects no file dialog throws std::logic_error naming the dialog.
    virtual std::optional<std::string> SaveFileChosen(const TSaveDialog& dialog);
};

enum class TScreenCursor { Default, HourGlass, SQLWait };

// The library's application object: owner of its windows, its exception handler, its short date
// format, its hidden main window. One per process; Qt's application object is made when none
// exists yet.
class Application : public TComponent {
  public:
    static Application& Instance();
    std::string ClassName() const override { return "TApplication"; }

    using ExceptionHandler = std::function<void(TComponent* sender, const std::exception& error)>;
    // The one handler, in place of every installed one (an empty handler leaves none).
    void SetOnException(ExceptionHandler handler);
    // The modules of one process share this object, each with a handler of its own: the latest
    // installed handles, and removing it brings back the one it covered. Installing again for
    // the same owner replaces that owner's handler and makes it the latest.
    void InstallExceptionHandler(const void* owner, ExceptionHandler handler);
    void RemoveExceptionHandler(const void* owner);
    bool HasExceptionHandler() const { return !handlers_.empty(); }

    // Runs an event handler: the silent abort ends it quietly, any other exception goes to the
    // exception handler (or a plain error box); nothing crosses into Qt.
    void Dispatch(TComponent* sender, const std::function<void()>& handler);
    void HandleException(TComponent* sender, const std::exception& error);

    void ProcessMessages();
    QWidget* Handle();  // the hidden main window

    const std::string& ShortDateFormat() const { return shortDateFormat_; }
    void SetShortDateFormat(std::string format) { shortDateFormat_ = std::move(format); }

    void SetDriver(UserDriver* driver) { driver_ = driver; }
    UserDriver* Driver() const { return driver_; }

    // Message boxes with the captions of the active language.
    int MessageDlg(const std::string& text, TMsgDlgType type, std::vector<int> buttons);
    int MessageBox(const std::string& text, const std::string& caption, TMsgDlgType icon,
                   std::vector<int> buttons);
    int ShowMessage(const MessageInfo& message);

    // Frees a window once control is back in the message loop (unless it is gone by then).
    void ReleaseLater(TForm* form);

    // Who hears what the program waits for (a host's status bar); null for nobody. NotifyBusy
    // tells it, an empty text when the wait is over.
    using BusyListener = std::function<void(const std::string& waitingFor)>;
    void SetBusyListener(BusyListener listener) { busyListener_ = std::move(listener); }
    void NotifyBusy(const std::string& waitingFor) {
        if (busyListener_) busyListener_(waitingFor);
    }

  private:
    Application();
    struct OwnedHandler {
        const void* owner;
        ExceptionHandler handler;
    };
    std::vector<OwnedHandler> handlers_;  // the last one handles
    std::string shortDateFormat_ = "dd/mm/yyyy";
    UserDriver* driver_ = nullptr;
    std::unique_ptr<QWidget> handle_;
    int handlerDepth_ = 0;  // handlers running, one inside a window of the other
    BusyListener busyListener_;
};

// The screen's cursor: default, hourglass or database wait.
class Screen {
  public:
    static void SetCursor(TScreenCursor cursor);
    static TScreenCursor Cursor();
};

// Sets the wait cursor and puts the default back when it goes out of scope; with a text, tells
// the application's busy listener what the program waits for meanwhile (and an empty text at the
// end).
class WaitCursor {
  public:
    explicit WaitCursor(TScreenCursor cursor = TScreenCursor::SQLWait, std::string waitingFor = {})
        : told_(!waitingFor.empty()) {
        Screen::SetCursor(cursor);
        if (told_) Application::Instance().NotifyBusy(waitingFor);
    }
    ~WaitCursor() {
        Screen::SetCursor(TScreenCursor::Default);
        if (told_) Application::Instance().NotifyBusy({});
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool told_;
};

namespace Clipboard {
void SetText(const std::string& text);
std::string Text();
}  // namespace Clipboard

// Frees a component through its destruction hooks (a window's destroy handler runs first).
void Free(TComponent* component);

}  // namespace virno::toolkit
