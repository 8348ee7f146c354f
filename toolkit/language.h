#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "toolkit/component.h"

// The window toolkit's language kit: a window's language table, the dispatcher that switches the
// texts of every linked window at once, each window's translation component, and the message boxes'
// words in the active language.

namespace virno::toolkit {

// Texts in the three languages, in the dispatcher's order: Portuguese, Spanish, English.
using Texts = std::array<std::string, 3>;

// The text of `language` (1 to 3); where that cell is empty, the Portuguese text, so that no
// control loses its caption in a language whose table left it out.
const std::string& TextIn(const Texts& texts, int language);

// A window's language table: captions and hints of its components, its message strings
// (IDS_0, ...), by language.
struct LanguageTable {
    struct Property {
        std::string component;  // a component of the window; empty for the window itself
        std::string property;   // "Caption" or "Hint"
        Texts texts;
    };
    std::vector<Property> properties;
    std::map<std::string, Texts> strings;
};

class TsiLang;

// Switches the texts of every linked window at once.
class TsiLangDispatcher : public TComponent {
  public:
    TsiLangDispatcher(TComponent* owner, std::string name);
    ~TsiLangDispatcher() override;
    std::string ClassName() const override { return "TsiLangDispatcher"; }

    int NumOfLanguages() const { return 3; }
    const std::vector<std::string>& LangNames() const { return names_; }
    int ActiveLanguage() const { return active_; }
    const std::string& Language() const { return language_; }
    // A number equal to the current one changes nothing; a number above the names keeps the
    // language name; linked windows change only for 1 to 3.
    void SetActiveLanguage(int language);

    void Link(TsiLang* lang);
    void Unlink(TsiLang* lang);

  private:
    std::vector<std::string> names_{"Portuguese", "Spanish", "English"};
    int active_ = 1;
    std::string language_ = "Portuguese";
    std::vector<TsiLang*> linked_;
};

// A window's translation component.
class TsiLang : public TComponent {
  public:
    TsiLang(TComponent* owner, std::string name, LanguageTable table);
    ~TsiLang() override;
    std::string ClassName() const override { return "TsiLang"; }

    // Links to the dispatcher and takes its active language.
    void SetDispatcher(TsiLangDispatcher* dispatcher);
    int ActiveLanguage() const { return active_; }
    void SetActiveLanguage(int language);
    // A string of the table in the active language.
    std::string String(const std::string& id) const;

  private:
    void Apply();
    LanguageTable table_;
    TsiLangDispatcher* dispatcher_ = nullptr;
    int active_ = 1;
};

// The library's dispatcher (the shared data module's), which every window's table links to when
// the window is made; null until the data module exists. Each module of a process has its own:
// these live in virno_toolkit_module, which every module links in as its own copy, not in the
// shared toolkit. Whoever sets a dispatcher clears it before the dispatcher goes.
void SetMainDispatcher(TsiLangDispatcher* dispatcher);
TsiLangDispatcher* MainDispatcher();

// The message boxes' captions and buttons in the language of the library's dispatcher.
enum class DialogWord { Warning, Error, Information, Confirmation, Yes, No, Ok, Cancel, Abort };
std::string DialogText(DialogWord word);
void SetDialogLanguage(int language);  // 1 to 3; others are ignored

}  // namespace virno::toolkit
