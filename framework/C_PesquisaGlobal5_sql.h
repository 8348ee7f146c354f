#pragma once

// The statement pieces and fixed texts of the lookup dialog (variant 5), as it writes them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// use them too.
#include <array>
#include <string_view>

namespace virno::framework {

// The lines around the caller's statement: an outer select of all its columns, so that the
// WHERE and ORDER BY lines name its result columns.
inline constexpr std::string_view kPesquisaAbreSql = "SELECT * FROM (";
inline constexpr std::string_view kPesquisaFechaSql = ")";
// The starts of the WHERE line and of the ORDER BY line.
inline constexpr std::string_view kPesquisaWhere = "WHERE ";
inline constexpr std::string_view kPesquisaOrderBy = "ORDER BY ";

// The operators of the search, as the operator list shows them.
inline constexpr std::string_view kOperadorContendo = "Contendo";
inline constexpr std::string_view kOperadorIniciado = "Iniciado";
inline constexpr std::string_view kOperadorFinalizado = "Finalizado";
inline constexpr std::array<std::string_view, 9> kOperadoresPesquisa5 = {
    kOperadorIniciado, kOperadorFinalizado, kOperadorContendo, "=", "<", "<=", ">", ">=", "<>"};

// The row-address column, which the list hides and does not offer for search.
inline constexpr std::string_view kColunaRowId = "ROWID";

// The error of a search without a column to search in.
inline constexpr std::string_view kNenhumaColuna = "Nenhuma coluna selecionada para a pesquisa.";

// The longest search word, in characters, without its leading and trailing blanks. The word goes
// into a LIKE pattern, which the database refuses past 50,000 bytes (ORA-01704); a few hundred
// characters of up to four bytes each stay far below that and far beyond any real search.
inline constexpr int kPesquisaMaximoCaracteres = 200;
// The error box of a longer word; %1 stands for kPesquisaMaximoCaracteres.
inline constexpr std::string_view kPesquisaMuitoLonga =
    "Texto de pesquisa muito longo (máximo de %1 caracteres).";

// The dialogs' caption (the same for the three variants).
inline constexpr std::string_view kPesquisaCaption = "Pesquisa ";

}  // namespace virno::framework
