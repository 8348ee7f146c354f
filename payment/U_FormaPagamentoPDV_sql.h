#pragma once

// The statements of the payment-method catalogue's windows. They stand apart from
// U_FormaPagamentoPDV.h, which needs Qt, so that tests of the database alone can run them too.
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

}  // namespace virno::payment
