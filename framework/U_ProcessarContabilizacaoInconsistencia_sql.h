#pragma once

// The fixed statements of the accounting inconsistency window, as it sends them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <string_view>

namespace virno::framework {

// The recorded inconsistencies, oldest first, with the first 250 characters of the error
// text as DESCRICAO.
inline constexpr std::string_view kInconsistenciasSql =
    "select i.*,\n"
    "       substr(i.descricao_erro, 1, 250) descricao\n"
    "  from virno_fis.inconsistencia_contabilizacao i\n"
    "order by i.data,\n"
    "         i.especie\n"
    " ";

}  // namespace virno::framework
