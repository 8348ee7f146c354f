#include "toolkit/application.h"

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <optional>

#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/shared_palette_style.h"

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

// The windows name the fonts of the system they were designed on; here each takes the installed
// face of the same widths (Liberation's are metric-compatible), so that captions and labels fit
// the places they were given instead of falling back to a wider face.
void substituteDesignFonts() {
    static const struct {
        const char* design;
        const char* installed;
    } kFaces[] = {{"MS Sans Serif", "Liberation Sans"},
                  {"Arial", "Liberation Sans"},
                  {"Tahoma", "Liberation Sans"},
                  {"Times New Roman", "Liberation Serif"},
                  {"Courier New", "Liberation Mono"}};
    for (const auto& face : kFaces)
        QFont::insertSubstitution(face.design, face.installed);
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
        case mrAbort:
            return DialogText(DialogWord::Abort);
        default:
            return DialogText(DialogWord::Ok);
    }
}

// The modal result a message box's button stands for.
constexpr const char* kModalResultProperty = "virnoModalResult";

// The screen cursor set last; Qt keeps a stack, the module one setting.
TScreenCursor currentCursor = TScreenCursor::Default;

}  // namespace

Application::Application() : TComponent(nullptr, "Application") {
    qtApplication();
    substituteDesignFonts();
    InstallSharedPaletteStyle();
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

void Application::SetOnException(ExceptionHandler handler) {
    handlers_.clear();
    if (handler) handlers_.push_back({nullptr, std::move(handler)});
}

void Application::InstallExceptionHandler(const void* owner, ExceptionHandler handler) {
    RemoveExceptionHandler(owner);
    if (handler) handlers_.push_back({owner, std::move(handler)});
}

void Application::RemoveExceptionHandler(const void* owner) {
    std::erase_if(handlers_, [owner](const OwnedHandler& entry) { return entry.owner == owner; });
}

// A failure inside a window that the handler shows (the accounting inconsistencies' window, say)
// reaches the handler as any other does; the nesting is bounded, so that a handler whose own
// window keeps failing ends in a plain box. A failure of the handler itself shows both messages.
void Application::HandleException(TComponent* sender, const std::exception& error) {
    constexpr int kMaxHandlerDepth = 2;
    if (handlers_.empty() || handlerDepth_ >= kMaxHandlerDepth) {
        ShowMessage({"", error.what(), TMsgDlgType::Error, {mrOk}, {}, {}});
        return;
    }
    // A copy: the handler may install or remove handlers while it runs.
    const ExceptionHandler handler = handlers_.back().handler;
    std::optional<std::string> failure;
    ++handlerDepth_;
    try {
        handler(sender, error);
    } catch (const EAbort&) {
    } catch (const std::exception& second) {
        failure = second.what();
    } catch (...) {
        failure = "Unknown error";
    }
    --handlerDepth_;
    if (failure) {
        ShowMessage({"",
                     std::string(error.what()) + "\n\n" + *failure,
                     TMsgDlgType::Error,
                     {mrOk},
                     {},
                     {}});
    }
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
    return ShowMessage({captionOf(type), text, type, std::move(buttons), {}, {}});
}

int Application::MessageBox(const std::string& text, const std::string& caption, TMsgDlgType icon,
                            std::vector<int> buttons) {
    return ShowMessage({caption, text, icon, std::move(buttons), {}, {}});
}

MessageInfo WithCaptions(const MessageInfo& given) {
    MessageInfo message = given;
    if (message.caption.empty()) message.caption = captionOf(message.type);
    if (message.buttonCaptions.empty()) {
        for (int b : message.buttons)
            message.buttonCaptions.push_back(buttonCaption(b));
    }
    return message;
}

std::unique_ptr<QMessageBox> MakeMessageBox(const MessageInfo& given) {
    const MessageInfo message = WithCaptions(given);
    auto box =
        std::make_unique<QMessageBox>(iconOf(message.type), qs(message.caption), qs(message.text));
    if (!message.details.empty()) box->setDetailedText(qs(message.details));
    for (size_t i = 0; i < message.buttons.size(); ++i) {
        QPushButton* button =
            box->addButton(qs(message.buttonCaptions[i]), QMessageBox::AcceptRole);
        button->setProperty(kModalResultProperty, message.buttons[i]);
    }
    return box;
}

int Application::ShowMessage(const MessageInfo& given) {
    const MessageInfo message = WithCaptions(given);
    if (driver_) return driver_->MessageShown(message);

    // The cursor of a long operation must not stay over a question.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const std::unique_ptr<QMessageBox> box = MakeMessageBox(message);
    box->exec();
    QApplication::restoreOverrideCursor();
    if (QAbstractButton* clicked = box->clickedButton()) {
        return clicked->property(kModalResultProperty).toInt();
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
