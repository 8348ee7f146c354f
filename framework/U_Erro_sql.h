#pragma once

// The fixed statements of the error dialog, as it sends them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <string_view>

namespace virno::framework {

// The user's text for a raw error text (:1), as MENSAGEM.
inline constexpr std::string_view kMensagemErroSql =
    "select virno.pkg_erro.mensagem_erro(:1) mensagem from dual";

// Records the accounting inconsistencies of the current company.
inline constexpr std::string_view kGravaInconsistenciaSql =
    "BEGIN"
    "  VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;"
    "END;";

// Clears the recorded accounting inconsistencies.
inline constexpr std::string_view kZeraInconsistenciaSql =
    "BEGIN"
    "  VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;"
    "  DELETE VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO;"
    "END;";

}  // namespace virno::framework
