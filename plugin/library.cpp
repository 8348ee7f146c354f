#include "plugin/library.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

#include "common/common.h"
#include "engine/tokenizer.h"
#include "soap/interface.h"
#include "toolkit/application.h"

namespace virno::plugin {

using toolkit::Application;

framework::TF_Erro* F_Erro = nullptr;
TDataModule_Library* DataModule_Library = nullptr;
payment::TF_FormaPagamentoPDV* F_FormaPagamentoPDV = nullptr;

const char* const kCopiedParameters[21] = {
    "SERVER NAME",         "USER NAME",         "PASSWORD",       "NET PROTOCOL",
    "OPEN MODE",           "SCHEMA CACHE SIZE", "LANGDRIVER",     "SQLQRYMODE",
    "SQLPASSTHRU MODE",    "SCHEMA CACHE TIME", "MAX ROWS",       "BATCH COUNT",
    "ENABLE SCHEMA CACHE", "SCHEMA CACHE DIR",  "ENABLE BCD",     "ENABLE INTEGERS",
    "LIST SYNONYMS",       "ROWSET SIZE",       "BLOBS TO CACHE", "BLOB SIZE",
    "OBJECT MODE"};

namespace {

std::function<engine::DateTime()> localClock = [] { return engine::DateTime::now(); };

// The host's value of a key: the text after the first "=" of its line, or empty.
std::string hostValue(const char* const* params, const std::string& key) {
    const std::string wanted = engine::asciiUpper(key);
    for (const char* const* line = params; line && *line; ++line) {
        const std::string text = *line;
        const size_t equals = text.find('=');
        if (equals != std::string::npos && engine::asciiUpper(text.substr(0, equals)) == wanted) {
            return text.substr(equals + 1);
        }
    }
    return {};
}

// The host's language number; 1 when the text is no integer or none that an int holds.
int languageOf(const std::string& text) {
    constexpr int kPortuguese = 1;
    if (text.empty()) return kPortuguese;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    const bool whole = end != text.c_str() && *end == '\0';
    const bool fits = errno != ERANGE && value >= std::numeric_limits<int>::min() &&
                      value <= std::numeric_limits<int>::max();
    return whole && fits ? static_cast<int>(value) : kPortuguese;
}

template <typename T>
void freeAndNil(T*& component) {
    toolkit::Free(component);
    component = nullptr;
}

}  // namespace

void SetLocalClock(std::function<engine::DateTime()> clock) {
    localClock = std::move(clock);
}

void StartUp() {
    Application& application = Application::Instance();
    F_PesquisaGlobal = toolkit::Create<framework::TF_PesquisaGlobal>(&application);
    F_PesquisaGlobal2 = toolkit::Create<framework::TF_PesquisaGlobal2>(&application);
    F_PesquisaGlobal5 = toolkit::Create<framework::TF_PesquisaGlobal5>(&application);
    F_Erro = toolkit::Create<framework::TF_Erro>(&application);
    DataModule_Library = new TDataModule_Library(&application);
    application.SetShortDateFormat("dd/mm/yyyy");
    soap::RegisterIsDM();
}

void DBSync(void* handle, const char* const* params) {
    Application& application = Application::Instance();
    application.Handle();
    // Keyed by this module's error window: another module's exit leaves it in place.
    application.InstallExceptionHandler(
        F_Erro, [window = F_Erro](toolkit::TComponent* sender, const std::exception& error) {
            window->Translate(sender, error);
        });
    db::Database& database = DataModule_Library->Database1->Database();
    database.close();
    for (const char* key : kCopiedParameters)
        database.setParam(key, hostValue(params, key));
    database.adoptHandle(handle);
    DataModule_Library->siLangDispatcher_Main->SetActiveLanguage(
        languageOf(hostValue(params, "LANGUAGE")));
}

void OpenPaymentMethods(bool modal) {
    F_FormaPagamentoPDV = toolkit::Create<payment::TF_FormaPagamentoPDV>(&Application::Instance());
    payment::TF_FormaPagamentoPDV* window = F_FormaPagamentoPDV;
    const engine::DateTime server = common::RetornaDataHoraServidor();
    const engine::DateTime local = localClock();
    if (!modal) {
        window->Show();
        return;
    }
    // Exactly three hours apart still passes.
    const std::int64_t difference = local.toSeconds() - server.toSeconds();
    if (difference > 3 * 3600 || difference < -3 * 3600) {
        Application::Instance().MessageDlg(kClockWarning, toolkit::TMsgDlgType::Warning,
                                           {toolkit::mrOk});
    } else {
        window->ShowModal();
    }
    toolkit::Free(window);
    if (F_FormaPagamentoPDV == window) F_FormaPagamentoPDV = nullptr;
}

void LibExit() {
    // The error window goes: nothing may call its handler any more. Another module's handler
    // stays, and the one this module's covered handles again.
    Application::Instance().RemoveExceptionHandler(F_Erro);
    freeAndNil(F_PesquisaGlobal);
    freeAndNil(F_PesquisaGlobal2);
    freeAndNil(F_PesquisaGlobal5);
    freeAndNil(F_Erro);
    freeAndNil(DataModule_Library);
}

}  // namespace virno::plugin
