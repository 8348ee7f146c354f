#pragma once

// The toolkit's common file dialog for saving: asks the user for the name of a file to write.
// Without a driver the system's dialog asks; with one (a test, an automation script) the driver
// answers in the user's place (UserDriver::SaveFileChosen).

#include <string>

#include "toolkit/component.h"

namespace virno::toolkit {

class TSaveDialog : public TComponent {
  public:
    TSaveDialog(TComponent* owner, std::string name);
    std::string ClassName() const override { return "TSaveDialog"; }

    // The dialog's caption.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }
    // The kinds of file offered, as Qt writes them: "PDF (*.pdf)".
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string filter) { filter_ = std::move(filter); }
    // Added (with its dot) to a chosen name that has no extension: "pdf".
    const std::string& DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(std::string extension) { defaultExt_ = std::move(extension); }
    // The name proposed when the dialog opens; the name chosen once Execute returns true.
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }

    // Asks for the file. Returns true when one was chosen (FileName holds its absolute path, with
    // the default extension added when it has none), false when the user cancelled. Throws what
    // the driver throws (a driver that answers no file dialog throws std::logic_error).
    bool Execute();

  private:
    std::string title_;
    std::string filter_;
    std::string defaultExt_;
    std::string fileName_;
};

// `fileName` with `.extension` added when its last part has no extension of its own.
std::string WithDefaultExtension(const std::string& fileName, const std::string& extension);

}  // namespace virno::toolkit
