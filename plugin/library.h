#pragma once

#include <cstdint>
#include <functional>

#include "engine/value.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/U_Erro.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "plugin/U_Datamodule_Library.h"

// The library's life: its shared objects, made at load and freed at exit, and what the three
// exports do.
namespace virno::plugin {

// Library-wide references.
using framework::F_PesquisaGlobal;
using framework::F_PesquisaGlobal2;
using framework::F_PesquisaGlobal5;
extern framework::TF_Erro* F_Erro;
extern TDataModule_Library* DataModule_Library;
extern payment::TF_FormaPagamentoPDV* F_FormaPagamentoPDV;
using payment::F_FormaPagamentoPDVDetalhe;  // set by the catalogue window it belongs to

// The parameter keys DBSync copies from the host, in order.
extern const char* const kCopiedParameters[21];

// What loading the library does: the shared objects, in this order, and the date format.
void StartUp();
// DBSync: the host's handle, its "name=value" parameter lines (null-terminated) and language.
void DBSync(void* handle, const char* const* params);
// ex_F_FormaPagamentoPDV.
void OpenPaymentMethods(bool modal);
// LibExit: frees the shared objects in the order they were made.
void LibExit();

// The local clock, replaceable by tests.
void SetLocalClock(std::function<engine::DateTime()> clock);

// The warning of a modal opening when the clocks differ by more than three hours.
inline constexpr const char* kClockWarning =
    "Data/hora do servidor é muito diferente do computador local.";

}  // namespace virno::plugin
