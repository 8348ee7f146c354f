#pragma once

// The statements of the payment-method catalogue's windows. They stand apart from
// U_FormaPagamentoPDV.h, which needs Qt, so that tests of the database alone can run them too.
// Each statement is its lines joined with "\n", as a query's statement list holds them.
#include <string_view>

namespace virno::payment {

// The list of the browse window's main query MainTable: every payment method, active or not,
// with the descriptions of its collection and settlement kinds (empty when there is none).
// The whole select stands in parentheses, so that the framework can write a WHERE part and an
// ORDER BY part after the last line.
inline constexpr std::string_view kMainTableSql =
    "SELECT /*PRG# 9065*/ * FROM( \n"
    "  SELECT FP.*,\n"
    "         EC.DESCRICAO ESPECIE_COBRANCA,\n"
    "         TB.DESCRICAO TIPO_BAIXA\n"
    "    FROM VIRNO_PDV.FORMA_PAGAMENTO FP,\n"
    "         VIRNO_FIN.ESPECIE_COBRANCA EC,\n"
    "         VIRNO_FIN.TIPO_BAIXA TB\n"
    "   WHERE FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+)\n"
    "     AND FP.CODIGO_TIPO_BAIXA   = TB.CODIGO_TIPO_BAIXA(+)\n"
    "   ORDER BY FP.CODIGO_FORMA_PAGAMENTO\n"
    ")";

// The update statements of MainTable (UPD_MainTable). A parameter named after a column takes the
// row's value; OLD_ and a column name takes the value as it was read.
inline constexpr std::string_view kModifySql =
    "update VIRNO_PDV.FORMA_PAGAMENTO\n"
    "set\n"
    "  ID_FORMA_PAGAMENTO = :ID_FORMA_PAGAMENTO,\n"
    "  CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,\n"
    "  DESCRICAO = :DESCRICAO,\n"
    "  TIPO_PAGAMENTO = :TIPO_PAGAMENTO,\n"
    "  ATIVO = :ATIVO,\n"
    "  ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA,\n"
    "  CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO,\n"
    "  CODIGO_TIPO_BAIXA = :CODIGO_TIPO_BAIXA,\n"
    "  CODIGO_FORMA_PGTO_SEFAZ = :CODIGO_FORMA_PGTO_SEFAZ,\n"
    "  INCLUIR_NO_FECHAMENTO = :INCLUIR_NO_FECHAMENTO,\n"
    "  DESC_MEIO_PAGAMENTO_SEFAZ = :DESC_MEIO_PAGAMENTO_SEFAZ,\n"
    "  LIQUIDA_TITULO_DATA_EMISSAO = :LIQUIDA_TITULO_DATA_EMISSAO,\n"
    "  PAGAMENTO_INTEGRADO_AUTOMACAO = nvl(:PAGAMENTO_INTEGRADO_AUTOMACAO,0),\n"
    "  CNPJ_PAGAMENTO = :CNPJ_PAGAMENTO\n"
    "where\n"
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO";

inline constexpr std::string_view kInsertSql =
    "insert into VIRNO_PDV.FORMA_PAGAMENTO\n"
    "  (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, \n"
    "   ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, CODIGO_TIPO_BAIXA, "
    "CODIGO_FORMA_PGTO_SEFAZ,\n"
    "   INCLUIR_NO_FECHAMENTO, DESC_MEIO_PAGAMENTO_SEFAZ,LIQUIDA_TITULO_DATA_EMISSAO,"
    "PAGAMENTO_INTEGRADO_AUTOMACAO,CNPJ_PAGAMENTO)\n"
    "values\n"
    "  (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO, :TIPO_PAGAMENTO, \n"
    "   :ATIVO, :ID_ESPECIE_COBRANCA, :CODIGO_HISTORICO_BANCARIO, :CODIGO_TIPO_BAIXA, "
    ":CODIGO_FORMA_PGTO_SEFAZ,\n"
    "   :INCLUIR_NO_FECHAMENTO, :DESC_MEIO_PAGAMENTO_SEFAZ,:LIQUIDA_TITULO_DATA_EMISSAO, "
    "nvl(:PAGAMENTO_INTEGRADO_AUTOMACAO,0),:CNPJ_PAGAMENTO)";

inline constexpr std::string_view kDeleteSql =
    "delete from VIRNO_PDV.FORMA_PAGAMENTO\n"
    "where\n"
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO";

// The edit masks of the configuration; the window keeps the CNPJ one.
inline constexpr std::string_view kMascaraCnpjSql =
    "select /*PRG#4370*/ mascara_cnpj, mascara_cpf from virno.config_virno";

// The sequence of the surrogate key and the table and column of the shown code.
inline constexpr std::string_view kSequenciaFormaPagamento = "VIRNO_PDV.SQ_FORMA_PAGAMENTO";
inline constexpr std::string_view kTabelaFormaPagamento = "VIRNO_PDV.FORMA_PAGAMENTO";

// The companies, lowest first, whose cash-register history of one kind is :PCODIGO_HISTORICO:
// the first two lines, one condition line of kCondicaoHistorico* and the last line.
inline constexpr std::string_view kHistoricoCaixaInicio =
    "SELECT P.CODIGO_EMPRESA \n"
    "  FROM VIRNO_PDV.PARAMETRO_EMPRESA  P ";
inline constexpr std::string_view kHistoricoCaixaFim = " ORDER BY P.CODIGO_EMPRESA ";
inline constexpr std::string_view kCondicaoHistoricoAbertura =
    " WHERE P.SEQUENCIAL_HIST_ABERTURA = :PCODIGO_HISTORICO ";
inline constexpr std::string_view kCondicaoHistoricoFechamento =
    " WHERE P.SEQUENCIAL_HIST_FECHAMENTO = :PCODIGO_HISTORICO ";
inline constexpr std::string_view kCondicaoHistoricoSangria =
    " WHERE P.SEQUENCIAL_HIST_SANGRIA = :PCODIGO_HISTORICO ";
inline constexpr std::string_view kCondicaoHistoricoSuprimentos =
    " WHERE P.SEQUENCIAL_HIST_SUPRIMENTOS = :PCODIGO_HISTORICO ";

// Another payment method of the same kind, for the kinds that occur at most once.
inline constexpr std::string_view kMesmoTipoSql =
    "SELECT 1 \n"
    "  FROM VIRNO_PDV.FORMA_PAGAMENTO  P \n"
    " WHERE P.TIPO_PAGAMENTO     = :TIPO_PAGAMENTO \n"
    "   AND P.ID_FORMA_PAGAMENTO <> :ID_FORMA_PAGAMENTO ";

}  // namespace virno::payment
