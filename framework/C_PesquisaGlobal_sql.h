#pragma once

// The fixed texts of the lookup dialog (variant 1) and of its sort routine.
#include <string_view>

namespace virno::framework {

// The parameter of the caller's statement that receives the search pattern.
inline constexpr std::string_view kParametroWordSearch = "WordSearch";

// The clause words the sort routine looks for in a statement (lower-cased) and writes.
inline constexpr std::string_view kOrdenaWhere = "where";
inline constexpr std::string_view kOrdenaOrderBy = "order by";
inline constexpr std::string_view kOrdenaWhereEscrito = " where ";
inline constexpr std::string_view kOrdenaOrderByEscrito = " order by ";

// The error box of a sort the database refuses.
inline constexpr std::string_view kErroNoFiltro = "Erro no filtro!";

}  // namespace virno::framework
