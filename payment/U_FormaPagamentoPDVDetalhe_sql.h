#pragma once

// The statements of the payment-method record window. They stand apart from
// U_FormaPagamentoPDVDetalhe.h, which needs Qt, so that tests of the database alone can run them.
#include <string>
#include <string_view>

namespace virno::payment {

// The SEFAZ payment means of the electronic fiscal documents, each listed as its code, " - " and
// its description, in code order; CODIGO is the key written into the record.
inline constexpr std::string_view kCodigoSefazSql =
    "SELECT CODIGO,\n"
    "       DESCRICAO,\n"
    "       CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO\n"
    "FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE\n"
    "ORDER BY CODIGO     ";

// The lookups of the three code fields: one line each, whose quoted names are the titles of the
// lookup grid; the first column is the code returned.
inline constexpr std::string_view kPesquisaEspecieCobrancaSql =
    "SELECT /*PRG# 9066*/       ID_ESPECIE_COBRANCA \"Código\",       DESCRICAO \"Descrição\"   "
    "    FROM VIRNO_FIN.ESPECIE_COBRANCA       ORDER BY DESCRICAO";

inline constexpr std::string_view kPesquisaHistoricoBancarioSql =
    "SELECT /*PRG# 9066*/       HB.CODIGO_HISTORICO_BANCARIO \"Código\",       HB.DESCRICAO "
    "\"Descrição\"       FROM VIRNO_FIN.HISTORICO_BANCARIO HB,       VIRNO_FIN.ESPECIE_MOVIMENTO "
    "EM       WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO       AND EM.TIPO = "
    "'C'       AND HB.GERA_CREDITO_INDEFINIDO = 0";

// The settlement kinds' lookup up to its list of accepted types, which the caller completes
// through PesquisaTipoBaixaSql.
inline constexpr std::string_view kPesquisaTipoBaixaInicio =
    "SELECT /*PRG# 9066*/       CODIGO_TIPO_BAIXA \"Código\",       DESCRICAO \"Descrição\",    "
    "   DECODE(TIPO, 'C', 'Cheque Pré-Datado', 'B', 'Banco', 'N', 'Cancelamento', 'D', 'A Vista', "
    "'F', 'Desconto Folha', 'V', 'Conversão', 'P', 'Nota Promissória') \"Tipo\"       FROM "
    "VIRNO_FIN.TIPO_BAIXA       WHERE TIPO IN (";
inline constexpr std::string_view kPesquisaTipoBaixaFim =
    ")   AND RECEBER = 1   ORDER BY DESCRICAO     ";

// The settlement kinds' lookup for a list of accepted types (see TiposBaixaAceitos).
inline std::string PesquisaTipoBaixaSql(std::string_view tiposAceitos) {
    std::string sql(kPesquisaTipoBaixaInicio);
    sql.append(tiposAceitos);
    sql.append(kPesquisaTipoBaixaFim);
    return sql;
}

// The checks of the typed codes. The collection kind and the settlement kind go through
// common::RetornaValorCampo with these names; the settlement kind also with the condition that
// CondicaoTipoBaixa builds.
inline constexpr std::string_view kTabelaEspecieCobranca = "VIRNO_FIN.ESPECIE_COBRANCA";
inline constexpr std::string_view kChaveEspecieCobranca = "ID_ESPECIE_COBRANCA";
inline constexpr std::string_view kTabelaTipoBaixa = "VIRNO_FIN.TIPO_BAIXA";
inline constexpr std::string_view kChaveTipoBaixa = "CODIGO_TIPO_BAIXA";
inline constexpr std::string_view kColunaDescricao = "DESCRICAO";

inline std::string CondicaoTipoBaixa(std::string_view tiposAceitos) {
    std::string condicao = "TIPO IN (";
    condicao.append(tiposAceitos);
    return condicao + ") AND RECEBER = 1";
}

// The description of a bank history that a payment method may use: a credit history that does
// not generate undefined credit.
inline constexpr std::string_view kHistoricoBancarioSql =
    "SELECT /*PRG# 9066*/                                             \n"
    "       HB.DESCRICAO                                              \n"
    "  FROM VIRNO_FIN.HISTORICO_BANCARIO HB,                          \n"
    "       VIRNO_FIN.ESPECIE_MOVIMENTO EM                            \n"
    " WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO \n"
    "   AND HB.CODIGO_HISTORICO_BANCARIO =:COD_HISTORICO              \n"
    "   AND EM.TIPO = 'C'                                             \n"
    "   AND HB.GERA_CREDITO_INDEFINIDO = 0                            ";

// Whether a CNPJ, as typed, is valid: the column "valido" holds "N" when it is not.
inline constexpr std::string_view kValidaCnpjSql =
    "select /*PRG#4370*/ virno_mat.cnpj(:cnpj) \"valido\" from dual";

}  // namespace virno::payment
