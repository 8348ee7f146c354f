#include "toolkit/language.h"

#include <algorithm>

namespace virno::toolkit {

namespace {
int dialogLanguage = 1;
bool inRange(int language) {
    return language >= 1 && language <= 3;
}
}  // namespace

const std::string& TextIn(const Texts& texts, int language) {
    const std::string& text = texts.at(static_cast<size_t>(language - 1));
    return text.empty() ? texts[0] : text;
}

// The standard message boxes' captions as the browse window's language table translates them.
std::string DialogText(DialogWord word) {
    static const std::map<DialogWord, Texts> kWords = {
        {DialogWord::Warning, {"Advertência", "", "Warning"}},
        {DialogWord::Error, {"Erro", "Error", "Error"}},
        {DialogWord::Information, {"Informação", "Informacíon", "Information"}},
        {DialogWord::Confirmation, {"Confirmação", "", "Confirm"}},
        {DialogWord::Yes, {"&Sim", "&Si", "&Yes"}},
        {DialogWord::No, {"&Não", "&No", "&No"}},
        {DialogWord::Ok, {"OK", "OK", "OK"}},
        {DialogWord::Cancel, {"Cancela", "Cancela", "Cancel"}},
        {DialogWord::Abort, {"&Aborta", "", "&Abort"}},
    };
    return TextIn(kWords.at(word), dialogLanguage);
}

void SetDialogLanguage(int language) {
    if (inRange(language)) dialogLanguage = language;
}

// ---------------------------------------------------------------------------------------------

TsiLangDispatcher::TsiLangDispatcher(TComponent* owner, std::string name)
    : TComponent(owner, std::move(name)) {}

TsiLangDispatcher::~TsiLangDispatcher() {
    // Unlinking takes each table off the list.
    for (TsiLang* lang : std::vector<TsiLang*>(linked_))
        lang->SetDispatcher(nullptr);
}

void TsiLangDispatcher::SetActiveLanguage(int language) {
    if (language == active_) return;
    active_ = language;
    if (language >= 1 && language <= static_cast<int>(names_.size())) {
        language_ = names_[static_cast<size_t>(language - 1)];
    }
    SetDialogLanguage(language);
    for (TsiLang* lang : std::vector<TsiLang*>(linked_))
        lang->SetActiveLanguage(language);
}

void TsiLangDispatcher::Link(TsiLang* lang) {
    if (std::find(linked_.begin(), linked_.end(), lang) == linked_.end()) linked_.push_back(lang);
}

void TsiLangDispatcher::Unlink(TsiLang* lang) {
    std::erase(linked_, lang);
}

// ---------------------------------------------------------------------------------------------

TsiLang::TsiLang(TComponent* owner, std::string name, LanguageTable table)
    : TComponent(owner, std::move(name)), table_(std::move(table)) {
    Apply();
}

TsiLang::~TsiLang() {
    if (dispatcher_) dispatcher_->Unlink(this);
}

void TsiLang::SetDispatcher(TsiLangDispatcher* dispatcher) {
    if (dispatcher_) dispatcher_->Unlink(this);
    dispatcher_ = dispatcher;
    if (!dispatcher_) return;
    dispatcher_->Link(this);
    SetActiveLanguage(dispatcher_->ActiveLanguage());
}

void TsiLang::SetActiveLanguage(int language) {
    if (!inRange(language)) return;
    active_ = language;
    Apply();
}

std::string TsiLang::String(const std::string& id) const {
    const auto found = table_.strings.find(id);
    return found == table_.strings.end() ? std::string() : TextIn(found->second, active_);
}

void TsiLang::Apply() {
    TComponent* window = Owner();
    if (!window) return;
    for (const auto& p : table_.properties) {
        TComponent* target = p.component.empty() ? window : window->FindComponent(p.component);
        auto* texts = dynamic_cast<Captioned*>(target);
        if (!texts) continue;
        const std::string& text = TextIn(p.texts, active_);
        if (p.property == "Caption")
            texts->SetCaption(text);
        else if (p.property == "Hint")
            texts->SetHint(text);
    }
}

}  // namespace virno::toolkit
