// The library's three exports, and its start-up when it is loaded.
#include <cstdint>

#include "plugin/library.h"

namespace {
// Runs when the host loads the library, before dlopen returns.
__attribute__((constructor)) void loaded() {
    virno::plugin::StartUp();
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void DBSync(std::int32_t, void* handle,
                                                   const char* const* params) {
    virno::plugin::DBSync(handle, params);
}

__attribute__((visibility("default"))) void ex_F_FormaPagamentoPDV(std::int32_t,
                                                                   std::int32_t modal) {
    virno::plugin::OpenPaymentMethods(modal != 0);
}

__attribute__((visibility("default"))) void LibExit(void) {
    virno::plugin::LibExit();
}
}
