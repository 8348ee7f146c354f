// The library's dispatcher, one per module: a module is its own copy of this file.
#include "toolkit/language.h"

namespace virno::toolkit {

namespace {
TsiLangDispatcher* mainDispatcher = nullptr;
}  // namespace

void SetMainDispatcher(TsiLangDispatcher* dispatcher) {
    mainDispatcher = dispatcher;
}

TsiLangDispatcher* MainDispatcher() {
    return mainDispatcher;
}

}  // namespace virno::toolkit
