#pragma once

// The fixed statements of the common routines, as the routines send them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <string_view>

namespace virno::common {

// RetornaDataHoraServidor: the server's clock, as the column Data.
inline constexpr std::string_view kDataHoraServidorSql = "SELECT SYSDATE \"Data\" FROM DUAL";

// RetornaEmpresaAtual: the session's current company, as EMPRESA.
inline constexpr std::string_view kEmpresaAtualSql =
    "select VIRNO.PKG_VIRNO.Get_Empresa EMPRESA from dual";

// RetornaNomeEmpresa: the name of the company :empresa, as NOME.
inline constexpr std::string_view kNomeEmpresaSql =
    "select RAZAO_SOCIAL NOME from VIRNO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa";

// RetornaLogotipoEmpresa: the current company's logo.
inline constexpr std::string_view kLogotipoEmpresaSql =
    "SELECT LOGOTIPO FROM VIRNO_FIS.EMPRESA\n"
    " WHERE CODIGO_EMPRESA = VIRNO.PKG_VIRNO.GET_EMPRESA";

}  // namespace virno::common
