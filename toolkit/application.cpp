#include "toolkit/application.h"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "toolkit/form.h"
#include "toolkit/language.h"

// For the leak checker of the sanitized builds: the system's font and message-bus libraries keep
// caches for the life of every process that shows windows; they are no leak of ours.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libdbus-1\n";
}

namespace virno::toolkit {

void Abort() {
    throw EAbort();
}

void Free(TComponent* component) {
    if (!component) return;
    if (auto* form = dynamic_cast<TForm*>(component)) form->BeforeDestruction();
    delete component;
}

namespace {

QApplication& qtApplication() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    // The host made none: the library makes its own, once, for the life of the process.
    static int argc = 1;
    static char name[] = "virno";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

QMessageBox::Icon iconOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::Warning:
            return QMessageBox::Warning;
        case TMsgDlgType::Error:
            return QMessageBox::Critical;
        case TMsgDlgType::Information:
            return QMessageBox::Information;
        case TMsgDlgType::Confirmation:
            return QMessageBox::Question;
        default:
            return QMessageBox::NoIcon;
    }
}

std::string captionOf(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::Warning:
            return DialogText(DialogWord::Warning);
        case TMsgDlgType::Error:
            return DialogText(DialogWord::Error);
        case TMsgDlgType::Information:
            return DialogText(DialogWord::Information);
        case TMsgDlgType::Confirmation:
            return DialogText(DialogWord::Confirmation);
        default:
            return {};
    }
}

std::string buttonCaption(int result) {
    switch (result) {
        case mrYes:
            return DialogText(DialogWord::Yes);
        case mrNo:
            return DialogText(DialogWord::No);
        case mrCancel:
            return DialogText(DialogWord::Cancel);
        default:
            return DialogText(DialogWord::Ok);
    }
}

// The screen cursor set last; Qt keeps a stack, the module one setting.
TScreenCursor currentCursor = TScreenCursor::Default;

}  // namespace

Application::Application() : TComponent(nullptr, "Application") {
    qtApplication();
}

Application& Application::Instance() {
    static Application* application = new Application();
    return *application;
}

void Application::Dispatch(TComponent* sender, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const EAbort&) {
        // The silent abort: the event ends here, quietly.
    } catch (const std::exception& error) {
        HandleException(sender, error);
    } catch (...) {
        HandleException(sender, std::runtime_error("Unknown error"));
    }
}

void Application::HandleException(TComponent* sender, const std::exception& error) {
    if (onException_ && !inHandler_) {
        inHandler_ = true;
        try {
            onException_(sender, error);
        } catch (const EAbort&) {
        } catch (const std::exception& second) {
            // The handler failed itself: both messages show, and the handler is not re-entered.
            inHandler_ = false;
            ShowMessage({"",
                         std::string(error.what()) + "\n\n" + second.what(),
                         TMsgDlgType::Error,
                         {mrOk},
                         {}});
            return;
        }
        inHandler_ = false;
        return;
    }
    ShowMessage({"", error.what(), TMsgDlgType::Error, {mrOk}, {}});
}

void Application::ProcessMessages() {
    QCoreApplication::processEvents();
}

QWidget* Application::Handle() {
    if (!handle_) {
        handle_ = std::make_unique<QWidget>();
        handle_->setObjectName("Application");
    }
    return handle_.get();
}

int Application::MessageDlg(const std::string& text, TMsgDlgType type, std::vector<int> buttons) {
    return ShowMessage({captionOf(type), text, type, std::move(buttons), {}});
}

int Application::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType icon,
                            std::vector<int> buttons) {
    return ShowMessage({caption, text, icon, std::move(buttons), {}});
}

int Application::ShowMessage(const MessageInfo& given) {
    MessageInfo message = given;
    if (message.caption.empty()) message.caption = captionOf(message.type);
    if (message.buttonCaptions.empty()) {
        for (int b : message.buttons)
            message.buttonCaptions.push_back(buttonCaption(b));
    }
    if (driver_) return driver_->MessageShown(message);

    // The cursor of a long operation must not stay over a question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(iconOf(message.type), qs(message.caption), qs(message.text));
    std::vector<std::pair<QPushButton*, int>> buttons;
    for (size_t i = 0; i < message.buttons.size(); ++i) {
        QPushButton* button = box.addButton(qs(message.buttonCaptions[i]), QMessageBox::AcceptRole);
        buttons.emplace_back(button, message.buttons[i]);
    }
    box.exec();
    QApplication::restoreOverrideCursor();
    for (const auto& [button, result] : buttons) {
        if (box.clickedButton() == button) return result;
    }
    return message.buttons.empty() ? mrOk : message.buttons.back();
}

void Application::ReleaseLater(TForm* form) {
    QPointer<QWidget> window = form->Widget();
    QTimer::singleShot(0, QCoreApplication::instance(), [form, window] {
        if (window) Free(form);
    });
}

// ---------------------------------------------------------------------------------------------

void Screen::SetCursor(TScreenCursor cursor) {
    if (cursor == currentCursor) return;
    if (currentCursor != TScreenCursor::Default) QApplication::restoreOverrideCursor();
    currentCursor = cursor;
    if (cursor != TScreenCursor::Default) QApplication::setOverrideCursor(Qt::WaitCursor);
}

TScreenCursor Screen::Cursor() {
    return currentCursor;
}

void Clipboard::SetText(const std::string& text) {
    QGuiApplication::clipboard()->setText(qs(text));
}

std::string Clipboard::Text() {
    return ss(QGuiApplication::clipboard()->text());
}

}  // namespace virno::toolkit
