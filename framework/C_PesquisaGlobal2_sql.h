#pragma once

// The fixed texts of the lookup dialog (variant 2); its statement pieces are variant 5's.
#include <array>
#include <string_view>

#include "framework/C_PesquisaGlobal5_sql.h"

namespace virno::framework {

// The operators in this dialog's order: "Contendo" first.
inline constexpr std::array<std::string_view, 9> kOperadoresPesquisa2 = {
    kOperadorContendo, kOperadorIniciado, kOperadorFinalizado, "=", "<", "<=", ">", ">=", "<>"};

}  // namespace virno::framework
