// A plug-in with the library's life and exports that opens the test catalogue instead of the
// payment methods, so that the host's scenarios drive the browse and detail windows on their own.
#include <cstdint>

#include "plugin/library.h"
#include "tests/support/cadastro_windows.h"
#include "toolkit/application.h"

namespace {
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
    using namespace virno;
    auto* window = toolkit::Create<testing::TF_TesteBrowse>(&toolkit::Application::Instance());
    if (!modal) {
        window->Show();
        return;
    }
    window->ShowModal();
    toolkit::Free(window);
}

__attribute__((visibility("default"))) void LibExit(void) {
    virno::plugin::LibExit();
}
}
