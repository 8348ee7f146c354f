#include "soap/interface.h"

#include <map>
#include <mutex>

namespace virno::soap {

namespace {

std::mutex registryMutex;

std::map<std::string, InterfaceInfo>& Registry() {
    static std::map<std::string, InterfaceInfo> registry;
    return registry;
}

}  // namespace

const Operation* InterfaceInfo::FindOperation(const std::string& operation) const {
    for (const auto& candidate : operations) {
        if (candidate.name == operation) return &candidate;
    }
    return nullptr;
}

std::string InterfaceInfo::ActionFor(const std::string& operation) const {
    static const std::string placeholder = "%operationName%";
    std::string action = soapAction;
    for (auto at = action.find(placeholder); at != std::string::npos;
         at = action.find(placeholder, at + operation.size())) {
        action.replace(at, placeholder.size(), operation);
    }
    return action;
}

void RegisterInterface(InterfaceInfo info) {
    std::lock_guard lock(registryMutex);
    auto name = info.name;
    Registry()[name] = std::move(info);
}

const InterfaceInfo* FindInterface(const std::string& name) {
    std::lock_guard lock(registryMutex);
    auto found = Registry().find(name);
    return found == Registry().end() ? nullptr : &found->second;
}

void RegisterIsDM() {
    // The AS_* operations are the data-provider operations of the service's contract; they are
    // declared so that the interface matches the service and are never called here.
    InterfaceInfo info{
        "IsDM",
        "{8A5B0E05-478B-4B76-9DA2-1ACC24122093}",
        "urn:u_sDM-IsDM",
        "utf-8",
        "urn:u_sDM-IsDM#%operationName%",
        {
            {"AS_ApplyUpdates",
             {{"ProviderName", "WideString"},
              {"Delta", "Variant"},
              {"MaxErrors", "Integer"},
              {"ErrorCount", "Integer"},
              {"OwnerData", "Variant"}},
             "Variant"},
            {"AS_GetRecords",
             {{"ProviderName", "WideString"},
              {"Count", "Integer"},
              {"RecsOut", "Integer"},
              {"Options", "Integer"},
              {"CommandText", "WideString"},
              {"Params", "Variant"},
              {"OwnerData", "Variant"}},
             "Variant"},
            {"AS_DataRequest", {{"ProviderName", "WideString"}, {"Data", "Variant"}}, "Variant"},
            {"AS_GetProviderNames", {}, "Variant"},
            {"AS_GetParams", {{"ProviderName", "WideString"}, {"OwnerData", "Variant"}}, "Variant"},
            {"AS_RowRequest",
             {{"ProviderName", "WideString"},
              {"Row", "Variant"},
              {"RequestType", "Integer"},
              {"OwnerData", "Variant"}},
             "Variant"},
            {"AS_Execute",
             {{"ProviderName", "WideString"},
              {"CommandText", "WideString"},
              {"Params", "Variant"},
              {"OwnerData", "Variant"}},
             ""},
            {"statusWS", {}, "Boolean"},
            {"RecepcaoFechamento",
             {{"PacoteFechamento", "WideString"}, {"Id_Fechamento", "Double"}},
             "WideString"},
            {"CaixaAbertoConsulta", {{"Sequencial_PDV", "Double"}}, "WideString"},
        }};
    RegisterInterface(std::move(info));
}

}  // namespace virno::soap
