#pragma once

// The statements of the point-of-sale change guard, as the guard sends them. They stand apart
// from U_CaixaPDV.h, which needs Qt, so that tests of the database alone can run them too.
#include <string_view>

namespace virno::payment {

// The active registers that sold at least once, company by company (:p_codigo_empresa, 0 for
// all companies). Each line is padded with blanks to the width of the longest, as the
// statement stands in the window.
inline constexpr std::string_view kRegistrosPdvSql =
    " select p.codigo_empresa, pd.sequencial_pdv, pd.modo_integracao, pd.codigo_pdv             \n"
    "   from virno_pdv.parametro_empresa p,                                                     \n"
    "        virno_pdv.pdv pd                                                                   \n"
    "  where p.codigo_empresa = pd.codigo_empresa                                               \n"
    "    and nvl(pd.ativo,0) = 1                                                                \n"
    "    and p.codigo_empresa = decode(:p_codigo_empresa ,0, p.codigo_empresa,:p_codigo_empresa)\n"
    "    and pd.modo_integracao in ('ONLINE','OFFLINE')                                         \n"
    "    and exists (select 1                                                                   \n"
    "                  from virno_pdv.cupom c                                                   \n"
    "                 where c.sequencial_pdv = pd.sequencial_pdv)                               \n"
    "    order by p.codigo_empresa                                                              ";

// How many cash openings of an ONLINE register (:P_SEQUENCIAL_PDV) are still open, as QTDE.
inline constexpr std::string_view kAberturaCaixaSql =
    " SELECT COUNT(1) \"QTDE\"\n"
    "   FROM VIRNO_PDV.ABERTURA\n"
    "  WHERE SITUACAO = 'A'\n"
    "    AND SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV";

// How many coupons of an OFFLINE register (:P_SEQUENCIAL_PDV) no closing covers, as QTDE. The
// line with the date ends in a comment, so the line breaks are part of the statement.
// clang-format off
inline constexpr std::string_view kCupomOfflineAbertoSql =
    "SELECT COUNT(1) QTDE\n"
    "  FROM VIRNO_PDV.CUPOM C\n"
    " WHERE C.SEQUENCIAL_PDV = :P_SEQUENCIAL_PDV\n"
    "   AND C.ID_FECHAMENTO IS NULL\n"
    "   AND C.ID_FECHAMENTO_OFFLINE IS NULL\n"
    "   AND C.ID_CUPOM_OFFLINE IS NOT NULL\n"
    "   AND C.CRIACAO_DATA >= TO_DATE('01/01/2021', 'DD/MM/YYYY') --QUANDO CRIADO O REGISTRO PARA TABELA DE ABERTURA\n"
    "     AND NOT EXISTS (SELECT 1\n"
    "            FROM VIRNO_PDV.FECHAMENTO F\n"
    "           WHERE F.SEQUENCIAL_PDV = C.SEQUENCIAL_PDV\n"
    "             AND F.DATA_FECHAMENTO > C.CRIACAO_DATA\n"
    "             AND F.DATA_ABERTURA <= C.CRIACAO_DATA)\n"
    "     AND NOT EXISTS\n"
    "   (SELECT 1\n"
    "            FROM VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO FF\n"
    "           WHERE FF.SEQUENCIAL_PONTO_VENDA = C.SEQUENCIAL_PDV\n"
    "             AND FF.DATA > TRUNC(C.CRIACAO_DATA)\n"
    "             AND NOT EXISTS\n"
    "           (SELECT 1\n"
    "                    FROM VIRNO_PDV.FECHAMENTO F\n"
    "                   WHERE FF.ID_FECHAMENTO_OFFLINE = F.ID_FECHAMENTO_OFFLINE\n"
    "                     AND FF.SEQUENCIAL_PONTO_VENDA = F.SEQUENCIAL_PDV))";
// clang-format on

// The web-service endpoint of one register (:pSequencialPDV), or for 0 the endpoint that most
// active OFFLINE registers share: one line, its clauses separated by three blanks.
inline constexpr std::string_view kParametroWebServiceSql =
    "select q.*   "
    "from(   "
    "select count(p.SEQUENCIAL_PDV) qtde,   "
    "p.WS_WSZOLK_HOST,   "
    "p.WS_WSZOLK_URL,   "
    "p.WS_WSZOLK_PORTA,   "
    "p.WS_WSZOLK_SERVICO   "
    "from virno_pdv.pdv p   "
    "where p.MODO_INTEGRACAO = 'OFFLINE'   "
    "and p.WS_WSZOLK_HOST is not null   "
    "and p.WS_WSZOLK_URL is not null   "
    "and p.WS_WSZOLK_PORTA is not null   "
    "and p.WS_WSZOLK_SERVICO is not null   "
    "and nvl(p.ATIVO,0) = 1   "
    "and p.sequencial_pdv =   "
    "decode(:pSequencialPDV, 0, p.sequencial_pdv, :pSequencialPDV)   "
    "group by p.WS_WSZOLK_HOST,   "
    "p.WS_WSZOLK_URL,   "
    "p.WS_WSZOLK_PORTA,   "
    "p.WS_WSZOLK_SERVICO   "
    "order by qtde desc) q   "
    "where rownum = 1";

// The time limit of one web-service call, in seconds (SEGUNDOS): a column of this module's own,
// which the suite's databases may lack.
inline constexpr std::string_view kTempoLimiteSql =
    "SELECT MAX(TEMPO_LIMITE_WS_PDV) SEGUNDOS FROM VIRNO.CONFIG_VIRNO";

}  // namespace virno::payment
