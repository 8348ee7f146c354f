// The translator from the server's dialect, for both targets: any statement text either
// translates or is refused with a DatabaseError; no other exception and no memory fault.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "engine/error.h"
#include "engine/translator.h"

using namespace virno::engine;

namespace {

// A catalog with a few of the suite's objects and routines, so that name resolution and routine
// calls are reached.
const CatalogLookup& Catalog() {
    static const std::set<std::string> routines = {"VIRNO.PKG_VIRNO.GET_EMPRESA",
                                                   "VIRNO.PKG_VIRNO.GET_USUARIO", "VIRNO.P_TESTE"};
    static const std::set<std::string> objects = {"VIRNO.FORMA_PAGAMENTO", "VIRNO.EMPRESA",
                                                  "VIRNO.SEQ_FORMA_PAGAMENTO", "POS.CAIXA"};
    static const CatalogLookup catalog{
        [](const std::string& name) { return routines.count(name) > 0; },
        [](const std::string& name) { return objects.count(name) > 0; }};
    return catalog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    for (const TranslationTarget target :
         {TranslationTarget::Sqlite, TranslationTarget::Postgres}) {
        try {
            translate(sql, Catalog(), target);
        } catch (const DatabaseError&) {
        }
    }
    return 0;
}
