#pragma once

// The fixed statements, statement pieces and texts of the filter builder, as it writes them.
// Kept apart from the unit's header, which needs Qt, so that tests of the database alone can
// run them too.
#include <array>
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

// The comments that stand as the criteria table's update statements: rows are added, changed
// and deleted in its cache, which is never applied.
inline constexpr std::string_view kCriterioAlterar = "/* inserido para permitir alterar */";
inline constexpr std::string_view kCriterioInserir = "/* inserido para permitir inserir */";
inline constexpr std::string_view kCriterioExcluir = "/* inserido para permitir excluir */";

// The criteria table's columns.
inline constexpr std::string_view kCampoConector = "CONECTOR";
inline constexpr std::string_view kCampoCampo = "CAMPO";
inline constexpr std::string_view kCampoOperador = "OPERADOR";
inline constexpr std::string_view kCampoValor1 = "VALOR1";
inline constexpr std::string_view kCampoValor2 = "VALOR2";

// The connectors as the user picks them, and the words they become.
inline constexpr std::string_view kConectorE = "E";
inline constexpr std::string_view kConectorOU = "OU";
inline constexpr std::string_view kSqlAnd = "AND";
inline constexpr std::string_view kSqlOr = "OR";

// The operator words as the operator list shows them.
inline constexpr std::string_view kFiltroContendo = "CONTENDO";
inline constexpr std::string_view kFiltroDentro = "DENTRO";
inline constexpr std::string_view kFiltroDiferente = "DIFERENTE";
inline constexpr std::string_view kFiltroEntre = "ENTRE";
inline constexpr std::string_view kFiltroFinalizado = "FINALIZADO";
inline constexpr std::string_view kFiltroIgual = "IGUAL";
inline constexpr std::string_view kFiltroIniciado = "INICIADO";
inline constexpr std::string_view kFiltroMaior = "MAIOR";
inline constexpr std::string_view kFiltroMaiorIgual = "MAIOR IGUAL";
inline constexpr std::string_view kFiltroMenor = "MENOR";
inline constexpr std::string_view kFiltroMenorIgual = "MENOR IGUAL";
inline constexpr std::string_view kFiltroNulo = "NULO";

// How an operator word is written: its SQL operator, and how the value follows it.
enum class FormaValor {
    Unico,       // VALOR1 quoted by the column's kind
    Contendo,    // "%", VALOR1, "%", then quoted
    Iniciado,    // VALOR1, "%", then quoted
    Finalizado,  // "%", VALOR1, then quoted
    Lista,       // "(", the items of VALOR1, ")"
    Intervalo,   // VALOR1 quoted, " AND ", VALOR2 quoted
    Nenhum,      // nothing
};
struct Operador {
    std::string_view palavra;
    std::string_view sql;
    FormaValor forma;
};
// In the order of the list, which is alphabetical.
inline constexpr std::array<Operador, 12> kOperadores = {{
    {kFiltroContendo, "LIKE", FormaValor::Contendo},
    {kFiltroDentro, "IN", FormaValor::Lista},
    {kFiltroDiferente, "<>", FormaValor::Unico},
    {kFiltroEntre, "BETWEEN", FormaValor::Intervalo},
    {kFiltroFinalizado, "LIKE", FormaValor::Finalizado},
    {kFiltroIgual, "=", FormaValor::Unico},
    {kFiltroIniciado, "LIKE", FormaValor::Iniciado},
    {kFiltroMaior, ">", FormaValor::Unico},
    {kFiltroMaiorIgual, ">=", FormaValor::Unico},
    {kFiltroMenor, "<", FormaValor::Unico},
    {kFiltroMenorIgual, "<=", FormaValor::Unico},
    {kFiltroNulo, "IS NULL", FormaValor::Nenhum},
}};

// The pieces of the written values.
inline constexpr std::string_view kCuringa = "%";
inline constexpr std::string_view kAbreLista = "(";
inline constexpr std::string_view kFechaLista = ")";
inline constexpr std::string_view kSeparadorLista = ",";
inline constexpr std::string_view kEntreE = " AND ";
inline constexpr std::string_view kToDateInicio = "TO_DATE('";
inline constexpr std::string_view kToDateFim = "', 'DD-MM-YYYY')";
// The date as the TO_DATE form writes it; the slash stands for the date separator.
inline constexpr std::string_view kFormatoDataEscrita = "dd/MM/yyyy";

// The line that starts the filter after its marker line.
inline constexpr std::string_view kLinhaWhere = "WHERE ";
// The last line of the test statement, without and with criteria: no row is read.
inline constexpr std::string_view kTesteSemCriterios = "WHERE 1 = 0";
inline constexpr std::string_view kTesteComCriterios = "AND 1 = 0";

// The dialog's texts.
inline constexpr std::string_view kFiltroCaption = "Filtro";
inline constexpr std::string_view kTituloCriterios = "Critério de Seleção";
inline constexpr std::string_view kErroCriterio = "Erro no Critério de Seleção!";
inline constexpr std::string_view kDataInvalida = "Data Inválida!\n\rFormato válido : DD/MM/AAAA";

}  // namespace virno::framework
