#pragma once

// The fixed statements of the filter builder, as it sends them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <string_view>

namespace virno::framework {

// The empty criteria table: CONECTOR, CAMPO, OPERADOR, VALOR1 and VALOR2, blank texts of
// their widths, and no row.
inline constexpr std::string_view kCriteriosSql =
    "select  rpad(' ',2) conector, \n"
    "           rpad(' ',30) campo,\n"
    "           rpad(' ',15) operador,\n"
    "           rpad(' ',40) valor1,\n"
    "           rpad(' ',40) valor2\n"
    "    from dual\n"
    "where 1 = 0";

}  // namespace virno::framework
