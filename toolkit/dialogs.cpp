#include "toolkit/dialogs.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QApplication>
#include <QFileDialog>

#include "toolkit/application.h"

namespace virno::toolkit {

std::optional<std::string> UserDriver::SaveFileChosen(const TSaveDialog& dialog) {
    throw std::logic_error("no answer for the file dialog \"" + dialog.Title() +
                           "\": this driver expects none");
}

TSaveDialog::TSaveDialog(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)) {}

bool TSaveDialog::Execute() {
    std::optional<std::string> chosen;
    if (UserDriver* driver = Application::Instance().Driver()) {
        chosen = driver->SaveFileChosen(*this);
    } else {
        const QString answer = QFileDialog::getSaveFileName(QApplication::activeWindow(),
                                                            qs(title_), qs(fileName_), qs(filter_));
        if (!answer.isEmpty()) chosen = ss(answer);
    }
    if (!chosen || chosen->empty()) return false;
    fileName_ = std::filesystem::absolute(WithDefaultExtension(*chosen, defaultExt_)).string();
    return true;
}

std::string WithDefaultExtension(const std::string& fileName, const std::string& extension) {
    if (extension.empty() || std::filesystem::path(fileName).has_extension()) return fileName;
    return fileName + "." + extension;
}

}  // namespace virno::toolkit
