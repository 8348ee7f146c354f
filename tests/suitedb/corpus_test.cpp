// Corpus of the module's statement texts: every statement that the payment-method catalogue
// sends to the database, run as the windows write it (same lines, same blanks) against the demo
// database, with the rows or the effect that the module relies on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "common/common_sql.h"
#include "engine/error.h"
#include "framework/C_EntryGrid5_sql.h"
#include "framework/C_FiltroGlobal2_sql.h"
#include "framework/U_Erro_sql.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia_sql.h"
#include "payment/U_CaixaPDV_sql.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "tests/support/database_error.h"
#include "tests/support/demo_database.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;
using virno::engine::Connection;
using virno::engine::DatabaseError;
using virno::engine::DateTime;
using virno::engine::Parameter;
using virno::engine::Parameters;
using virno::engine::Statement;
using virno::engine::Value;
using virno::engine::ValueKind;
using virno::testing::columnNames;
using virno::testing::errorCode;
using virno::testing::lines;
using virno::testing::openDemo;
using virno::testing::rows;

using Rows = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Helpers

std::string shown(const Value& value) {
    // Null is shown as "~", the mark every expected row string in this file uses for a missing
    // value. An empty text that the database keeps as null therefore also reads "~", never as an
    // empty field.
    return value.isNull() ? "~" : value.asText();
}

// Rows of a statement, keeping only the named columns (looked up by their exact result names).
Rows selectColumns(Connection& c, const std::string& sql, const Parameters& parameters,
                   const std::vector<std::string>& names) {
    // Each wanted name is resolved to its result position before the first step. Rows come out in
    // the order of the names asked for, not in the statement's column order.
    Statement statement = c.prepare(sql);
    statement.bind(parameters);
    std::vector<int> at;
    for (const std::string& name : names) {
        // The inner loop does not stop at a match, so when two result columns share a name, the
        // last one wins. The comparison is an exact, case-sensitive string match, so a quoted
        // alias such as "Código" must be asked for with its accent.
        int found = -1;
        for (int i = 0; i < statement.columnCount(); ++i) {
            if (statement.columnName(i) == name) found = i;
        }
        // A missing column is a non-fatal failure that keeps -1. Every row then prints "?" in that
        // field, so the row comparison fails visibly as well, instead of throwing.
        if (found < 0) ADD_FAILURE() << "no result column " << name;
        at.push_back(found);
    }
    Rows out;
    // Each row is the wanted fields joined with "|". For example, the names
    // {"CODIGO_FORMA_PAGAMENTO", "DESCRICAO"} over a row holding 7 and null give "7|~".
    while (statement.step()) {
        std::string row;
        for (size_t k = 0; k < at.size(); ++k) {
            // The separator goes only between fields, so a single wanted column yields bare values
            // such as "7".
            row += (k ? "|" : "") + (at[k] < 0 ? std::string("?") : shown(statement.column(at[k])));
        }
        out.push_back(row);
    }
    return out;
}

// Lines padded with blanks to one width, as the forms hold them.
std::string padded(std::initializer_list<const char*> parts, size_t width) {
    // Each line is right-padded with blanks to the width, and the lines are joined by "\n" with no
    // newline after the last. With width 72, a 20-character line gets 52 blanks. A line at or over
    // the width is kept whole.
    std::string out;
    bool first = true;
    for (const char* part : parts) {
        std::string line = part;
        // The size check comes first, because width - line.size() is unsigned and would wrap to a
        // huge count for a line longer than the width.
        if (line.size() < width) line.append(width - line.size(), ' ');
        // The newline goes before every line but the first, so no blank line opens or closes the
        // text.
        if (!first) out += "\n";
        out += line;
        first = false;
    }
    return out;
}

// Clauses on one line, separated by runs of blanks of varying length.
std::string blankRuns(std::initializer_list<const char*> clauses) {
    // No blank goes before the first clause or after the last one.
    std::string out;
    int i = 0;
    for (const char* clause : clauses) {
        // The run before clause i has 1 + (3i mod 5) blanks. Clauses 1 to 5 get 4, 2, 5, 3 and 1
        // blanks, and clause 6 starts the cycle again with 4. The statement must therefore parse
        // whatever spacing sits between keywords.
        if (i) out.append(static_cast<size_t>(1 + (i * 3) % 5), ' ');
        out += clause;
        ++i;
    }
    return out;
}

// The statements run in order, without parameters. A statement that throws ends the loop, and the
// ones after it are not run, so fixture text must be ordered so that each row's parents exist
// first.
void runAll(Connection& c, const std::vector<std::string>& statements) {
    for (const std::string& sql : statements)
        c.execute(sql);
}

// ---------------------------------------------------------------------------------------------
// Statement texts of the payment-method catalogue

// The list statement of the payment-method browse window.
const std::string kList(virno::payment::kMainTableSql);

// The update object of the list: modify, insert and delete.
const std::string kModify = lines({
    "update VIRNO_PDV.FORMA_PAGAMENTO",
    "set",
    "  ID_FORMA_PAGAMENTO = :ID_FORMA_PAGAMENTO,",
    "  CODIGO_FORMA_PAGAMENTO = :CODIGO_FORMA_PAGAMENTO,",
    "  DESCRICAO = :DESCRICAO,",
    "  TIPO_PAGAMENTO = :TIPO_PAGAMENTO,",
    "  ATIVO = :ATIVO,",
    "  ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA,",
    "  CODIGO_HISTORICO_BANCARIO = :CODIGO_HISTORICO_BANCARIO,",
    "  CODIGO_TIPO_BAIXA = :CODIGO_TIPO_BAIXA,",
    "  CODIGO_FORMA_PGTO_SEFAZ = :CODIGO_FORMA_PGTO_SEFAZ,",
    "  INCLUIR_NO_FECHAMENTO = :INCLUIR_NO_FECHAMENTO,",
    "  DESC_MEIO_PAGAMENTO_SEFAZ = :DESC_MEIO_PAGAMENTO_SEFAZ,",
    "  LIQUIDA_TITULO_DATA_EMISSAO = :LIQUIDA_TITULO_DATA_EMISSAO,",
    "  PAGAMENTO_INTEGRADO_AUTOMACAO = nvl(:PAGAMENTO_INTEGRADO_AUTOMACAO,0),",
    "  CNPJ_PAGAMENTO = :CNPJ_PAGAMENTO",
    "where",
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO",
});

// clang-format off
const std::string kInsert = lines({
    "insert into VIRNO_PDV.FORMA_PAGAMENTO",
    "  (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, DESCRICAO, TIPO_PAGAMENTO, ",
    "   ATIVO, ID_ESPECIE_COBRANCA, CODIGO_HISTORICO_BANCARIO, CODIGO_TIPO_BAIXA, CODIGO_FORMA_PGTO_SEFAZ,",
    "   INCLUIR_NO_FECHAMENTO, DESC_MEIO_PAGAMENTO_SEFAZ,LIQUIDA_TITULO_DATA_EMISSAO,PAGAMENTO_INTEGRADO_AUTOMACAO,CNPJ_PAGAMENTO)",
    "values",
    "  (:ID_FORMA_PAGAMENTO, :CODIGO_FORMA_PAGAMENTO, :DESCRICAO, :TIPO_PAGAMENTO, ",
    "   :ATIVO, :ID_ESPECIE_COBRANCA, :CODIGO_HISTORICO_BANCARIO, :CODIGO_TIPO_BAIXA, :CODIGO_FORMA_PGTO_SEFAZ,",
    "   :INCLUIR_NO_FECHAMENTO, :DESC_MEIO_PAGAMENTO_SEFAZ,:LIQUIDA_TITULO_DATA_EMISSAO, nvl(:PAGAMENTO_INTEGRADO_AUTOMACAO,0),:CNPJ_PAGAMENTO)",
});
// clang-format on

const std::string kDelete = lines({
    "delete from VIRNO_PDV.FORMA_PAGAMENTO",
    "where",
    "  ID_FORMA_PAGAMENTO = :OLD_ID_FORMA_PAGAMENTO",
});

// The fourteen columns of a payment method as the data layer binds them: numbers as doubles, the
// SEFAZ code as text. A fresh record with the defaults of a new payment method.
Parameters record(double id, double code, const char* descricao, double tipo) {
    // The order matters. ID_FORMA_PAGAMENTO is first, because the insert cases read the key back
    // from parameters[0]. The columns left as Value() bind null, and PAGAMENTO_INTEGRADO_AUTOMACAO
    // relies on the nvl(...,0) of kInsert and kModify to be stored as 0.
    return {
        {"ID_FORMA_PAGAMENTO", Value(id)},
        {"CODIGO_FORMA_PAGAMENTO", Value(code)},
        {"DESCRICAO", Value(descricao)},
        {"TIPO_PAGAMENTO", Value(tipo)},
        {"ATIVO", Value(1.0)},
        {"ID_ESPECIE_COBRANCA", Value(1.0)},
        {"CODIGO_HISTORICO_BANCARIO", Value()},
        {"CODIGO_TIPO_BAIXA", Value()},
        {"CODIGO_FORMA_PGTO_SEFAZ", Value("99")},
        {"INCLUIR_NO_FECHAMENTO", Value(1.0)},
        {"DESC_MEIO_PAGAMENTO_SEFAZ", Value("VALE TROCA")},
        {"LIQUIDA_TITULO_DATA_EMISSAO", Value(0.0)},
        {"PAGAMENTO_INTEGRADO_AUTOMACAO", Value()},
        {"CNPJ_PAGAMENTO", Value()},
    };
}

// The list is taken by value, so each call returns a changed copy and leaves the caller's list
// alone. Nesting calls, as the cases do, builds a record step by step.
Parameters with(Parameters p, const std::string& name, const Value& value) {
    for (Parameter& parameter : p) {
        // A name already present is replaced in place, so its position is kept; parameters[0]
        // stays the key even after the key is changed.
        if (parameter.name == name) {
            parameter.value = value;
            return p;
        }
    }
    // An unknown name is appended at the end. This is how OLD_ID_FORMA_PAGAMENTO, which record
    // does not hold, is added for the modify and delete statements.
    p.push_back({name, value});
    return p;
}

// This order fixes both the field order of every storedRow string and the first fourteen result
// columns that the list statement must return.
const std::vector<std::string> kStoredColumns = {
    "ID_FORMA_PAGAMENTO",
    "CODIGO_FORMA_PAGAMENTO",
    "DESCRICAO",
    "TIPO_PAGAMENTO",
    "ATIVO",
    "ID_ESPECIE_COBRANCA",
    "CODIGO_HISTORICO_BANCARIO",
    "CODIGO_TIPO_BAIXA",
    "CODIGO_FORMA_PGTO_SEFAZ",
    "INCLUIR_NO_FECHAMENTO",
    "DESC_MEIO_PAGAMENTO_SEFAZ",
    "LIQUIDA_TITULO_DATA_EMISSAO",
    "PAGAMENTO_INTEGRADO_AUTOMACAO",
    "CNPJ_PAGAMENTO",
};

// The stored row of one payment method, all fourteen columns, as the list shows it.
Rows storedRow(Connection& c, double id) {
    // The whole list is read without a filter, and only the rows whose first field is the key
    // followed by "|" are kept. The bar keeps key 10 from matching row 107. A vector is returned,
    // so absence (empty) and duplicates both show.
    Rows out;
    for (const std::string& row : selectColumns(c, kList, {}, kStoredColumns)) {
        // rfind with position 0 only looks for a match at the start, so this is a starts-with test
        // on the key field.
        if (row.rfind(virno::engine::numberToText(id) + "|", 0) == 0) out.push_back(row);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The list statement of the payment-method browse window

TEST(CorpusPaymentMethodList, ReturnsEveryColumnAndTheJoinedDescriptions) {
    auto c = openDemo();
    // The list must give the fourteen stored columns in order, followed by the two descriptions it
    // joins in.
    std::vector<std::string> expected = kStoredColumns;
    expected.push_back("ESPECIE_COBRANCA");
    expected.push_back("TIPO_BAIXA");
    EXPECT_THAT(columnNames(*c, kList), ElementsAreArray(expected));

    // Eleven demo rows in code order. Codes 6, 8, 9 and 10 have no settlement kind, and their
    // joined description is null ("~"), yet the rows stay.
    EXPECT_THAT(
        selectColumns(
            *c, kList, {},
            {"CODIGO_FORMA_PAGAMENTO", "DESCRICAO", "ATIVO", "ESPECIE_COBRANCA", "TIPO_BAIXA"}),
        ElementsAre("1|Dinheiro|1|Carteira|Baixa Bancária - Contas a Receber",
                    "2|Cheque|1|Cheque|Cheque Pré-Datado - Contas a Receber",
                    "3|Cartão|1|Cartão de Crédito|Crédito de Cartão - Administradora",
                    "4|Outros|1|Carteira|Cancelamento de Título a Receber",
                    "5|Ticket|1|Vale / Ticket|Recebimento à Vista", "6|Duplicata|1|Duplicata|~",
                    "7|PIX|1|PIX|Recebimento via PIX", "8|Boleto Bancário|1|Boleto Bancário|~",
                    "9|Crediário Próprio|1|Carteira|~", "10|Vale Presente|1|Carteira|~",
                    "11|Cartão de Débito - POS Antigo|0|Cartão de Débito|Crédito de Cartão - "
                    "Administradora"));
}

TEST(CorpusPaymentMethodList, KeepsRowsWhoseCollectionOrSettlementKindIsMissingInCodeOrder) {
    auto c = openDemo();
    // Written out of code order and with keys that do not follow the codes.
    c->execute(kInsert,
               with(with(record(40, 14, "Kind removed", 4), "ID_ESPECIE_COBRANCA", Value(99.0)),
                    "CODIGO_TIPO_BAIXA", Value(77.0)));
    // Keys 40, 30 and 20 carry codes 14, 12 and 13. Neither key order nor insertion order matches
    // code order, so only an ordering by code can yield 12, 13, 14.
    c->execute(kInsert,
               with(record(30, 12, "No settlement", 4), "ID_ESPECIE_COBRANCA", Value(7.0)));
    c->execute(kInsert, with(record(20, 13, "Collection only missing", 4), "ID_ESPECIE_COBRANCA",
                             Value(42.0)));

    // Collection kind 7 exists and shows PIX, while 42 and 99 have no row and show "~". Settlement
    // 77 has no row either. A row whose join partner is missing is kept with a null description,
    // not dropped.
    const Rows list = selectColumns(
        *c, kList, {}, {"CODIGO_FORMA_PAGAMENTO", "DESCRICAO", "ESPECIE_COBRANCA", "TIPO_BAIXA"});
    // The 11 demo rows plus the 3 inserted ones give 14. Asserting this first keeps the begin() +
    // 11 below inside the vector.
    ASSERT_EQ(list.size(), 14u);
    EXPECT_THAT(Rows(list.begin() + 11, list.end()),
                ElementsAre("12|No settlement|PIX|~", "13|Collection only missing|~|~",
                            "14|Kind removed|~|~"));
}

// ---------------------------------------------------------------------------------------------
// The update object of the list

TEST(CorpusPaymentMethodUpdate, InsertStoresTheBoundValuesWithItsDefaults) {
    struct Case {
        const char* name;
        Parameters parameters;
        const char* stored;
    };
    const Case cases[] = {
        {"new record with the defaults (integrated payment unset reads 0)",
         record(1000, 12, "Vale Alimentação", 4),
         "1000|12|Vale Alimentação|4|1|1|~|~|99|1|VALE TROCA|0|0|~"},
        {"every column given",
         with(with(with(with(with(record(1001, 12, "Cartão Loja", 11), "CODIGO_HISTORICO_BANCARIO",
                                  Value(103.0)),
                             "CODIGO_TIPO_BAIXA", Value(13.0)),
                        "CODIGO_FORMA_PGTO_SEFAZ", Value("05")),
                   "PAGAMENTO_INTEGRADO_AUTOMACAO", Value(1.0)),
              "CNPJ_PAGAMENTO", Value("12.ABC.345/01DE-35")),
         "1001|12|Cartão Loja|11|1|1|103|13|05|1|VALE TROCA|0|1|12.ABC.345/01DE-35"},
        {"empty texts are stored as null",
         with(with(record(1002, 12, "Sem textos", 4), "DESC_MEIO_PAGAMENTO_SEFAZ",
                   Value(std::string())),
              "CNPJ_PAGAMENTO", Value(std::string())),
         "1002|12|Sem textos|4|1|1|~|~|99|1|~|0|0|~"},
        {"a SEFAZ code bound as a number is stored as its text",
         with(with(record(1003, 12, "Código numérico", 4), "CODIGO_FORMA_PGTO_SEFAZ", Value(5.0)),
              "DESC_MEIO_PAGAMENTO_SEFAZ", Value()),
         "1003|12|Código numérico|4|1|1|~|~|5|1|~|0|0|~"},
    };
    // Each case opens a fresh demo database, so the cases cannot collide on keys or codes and each
    // sees only its own insert.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = openDemo();
        // Starting at -1 means a throwing execute leaves a value that also fails the count check,
        // rather than an unset one.
        std::int64_t changed = -1;
        EXPECT_NO_THROW(changed = c->execute(kInsert, test.parameters));
        EXPECT_EQ(changed, 1);
        // The key is read back from the first parameter; record puts it there, and with() never
        // moves it.
        const double id = test.parameters[0].value.asDouble();
        // Exactly one stored row under the key. Empty texts come back as "~", and the SEFAZ code
        // bound as 5.0 comes back as "5", not "05".
        EXPECT_THAT(storedRow(*c, id), ElementsAre(test.stored));
    }
}

TEST(CorpusPaymentMethodUpdate, ModifyWritesTheRowThatWasReadAndNoOther) {
    struct Case {
        const char* name;
        Parameters parameters;
        int changed;
        double readBackId;
        const char* stored;  // nullptr: no row under readBackId
    };
    // Row 107 is rewritten with code 7, kind 9 and collection kind 7. The fourth case's expected
    // row shows the demo values it replaces.
    const Parameters pix =
        with(with(with(record(107, 7, "PIX Dinâmico", 9), "ID_ESPECIE_COBRANCA", Value(7.0)),
                  "CODIGO_FORMA_PGTO_SEFAZ", Value("20")),
             "DESC_MEIO_PAGAMENTO_SEFAZ", Value());
    // The third case binds the same parameters as the second but reads back key 107. After the key
    // moves to 207, nothing is left under 107. The fourth case's old key 999 matches nothing, so 0
    // rows change and 107 keeps its demo values.
    const Case cases[] = {
        {.name = "changed fields; integrated payment unset is stored as 0",
         .parameters = with(pix, "OLD_ID_FORMA_PAGAMENTO", Value(107.0)),
         .changed = 1,
         .readBackId = 107,
         .stored = "107|7|PIX Dinâmico|9|1|7|~|~|20|1|~|0|0|~"},
        {.name = "the key itself changes: the old key finds the row",
         .parameters = with(with(pix, "ID_FORMA_PAGAMENTO", Value(207.0)), "OLD_ID_FORMA_PAGAMENTO",
                            Value(107.0)),
         .changed = 1,
         .readBackId = 207,
         .stored = "207|7|PIX Dinâmico|9|1|7|~|~|20|1|~|0|0|~"},
        {.name = "the old key changes the row no more",
         .parameters = with(with(pix, "ID_FORMA_PAGAMENTO", Value(207.0)), "OLD_ID_FORMA_PAGAMENTO",
                            Value(107.0)),
         .changed = 1,
         .readBackId = 107,
         .stored = nullptr},
        {.name = "an old key that no row has",
         .parameters = with(pix, "OLD_ID_FORMA_PAGAMENTO", Value(999.0)),
         .changed = 0,
         .readBackId = 107,
         .stored = "107|7|PIX|9|1|7|104|14|17|1|~|1|1|58.291.447/0001-47"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = openDemo();
        // execute returns the number of affected rows. This is what tells "the old key found the
        // row" (1) from "no row had that key" (0).
        EXPECT_EQ(c->execute(kModify, test.parameters), test.changed);
        if (test.stored) {
            EXPECT_THAT(storedRow(*c, test.readBackId), ElementsAre(test.stored));
        } else {
            EXPECT_THAT(storedRow(*c, test.readBackId), IsEmpty());
        }
        // The neighbour is untouched.
        EXPECT_THAT(storedRow(*c, 108),
                    ElementsAre("108|8|Boleto Bancário|10|1|5|105|~|15|0|~|0|0|~"));
    }
}

// The detail window's check boxes write their flags as the texts "1" and "0".
TEST(CorpusPaymentMethodUpdate, FlagsWrittenAsTextsAreStoredAsNumbers) {
    auto c = openDemo();
    // Each of the four flags is bound as a text, with ATIVO and INCLUIR_NO_FECHAMENTO set to "0"
    // and the other two to "1".
    Parameters pix = with(with(with(with(record(107, 7, "PIX", 9), "ATIVO", Value("0")),
                                    "INCLUIR_NO_FECHAMENTO", Value("0")),
                               "LIQUIDA_TITULO_DATA_EMISSAO", Value("1")),
                          "PAGAMENTO_INTEGRADO_AUTOMACAO", Value("1"));
    EXPECT_EQ(c->execute(kModify, with(pix, "OLD_ID_FORMA_PAGAMENTO", Value(107.0))), 1);
    // A filter tail is appended after the list statement, the way the filter dialog writes it. The
    // comparisons are numeric: the < 1 and >= 1 tests only find row 7 if the texts were stored as
    // the numbers 0 and 1.
    const std::string flags = kList + "\n" +
                              lines({
                                  "/* Clausula WHERE */",
                                  "WHERE ",
                                  "  \"ATIVO\" = 0 ",
                                  "AND  \"INCLUIR_NO_FECHAMENTO\" < 1 ",
                                  "AND  \"LIQUIDA_TITULO_DATA_EMISSAO\" = 1 ",
                                  "AND  \"PAGAMENTO_INTEGRADO_AUTOMACAO\" >= 1 ",
                              });
    EXPECT_THAT(selectColumns(*c, flags, {}, {"CODIGO_FORMA_PAGAMENTO"}), ElementsAre("7"));
}

TEST(CorpusPaymentMethodUpdate, DeleteRemovesOnlyTheRowOfTheOldKey) {
    auto c = openDemo();
    // Key 999 matches nothing and deletes 0 rows. Key 111 deletes one row, and the list loses code
    // 11 while codes 1 to 10 stay.
    EXPECT_EQ(c->execute(kDelete, {{"OLD_ID_FORMA_PAGAMENTO", Value(999.0)}}), 0);
    EXPECT_EQ(c->execute(kDelete, {{"OLD_ID_FORMA_PAGAMENTO", Value(111.0)}}), 1);
    EXPECT_THAT(selectColumns(*c, kList, {}, {"CODIGO_FORMA_PAGAMENTO"}),
                ElementsAre("1", "2", "3", "4", "5", "6", "7", "8", "9", "10"));
}

// ---------------------------------------------------------------------------------------------
// The payment-method browse window: CNPJ mask and the look-ups of the save rules

TEST(CorpusPaymentMethodRules, CnpjMaskStatementReadsTheConfiguration) {
    auto c = openDemo();
    // The mask statement is checked as the window writes it, comment included. The single row
    // carries both masks joined by "|".
    const std::string sql = "select /*PRG#4370*/ mascara_cnpj, mascara_cpf from virno.config_virno";
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("MASCARA_CNPJ", "MASCARA_CPF"));
    EXPECT_THAT(rows(*c, sql), ElementsAre("AA.AAA.AAA/AAAA-00;1;_|000.000.000-00;1;_"));
}

// The four look-ups of the bank-history rule: the companies whose cash-register history is the
// code, lowest company first.
TEST(CorpusPaymentMethodRules, CashRegisterHistoryLookupsNameTheLowestCompanyFirst) {
    auto c = openDemo();
    // Companies 5 and 7 with point-of-sale parameters, company 3 gets some; company 2's row is
    // written again after them, so that the stored order is not the company order.
    runAll(
        *c,
        {
            "INSERT INTO VIRNO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
            "VALUES (5, 'Empresa Cinco')",
            "INSERT INTO VIRNO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) "
            "VALUES (7, 'Empresa Sete')",
            "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA) "
            "VALUES (7, 102)",
            "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA) "
            "VALUES (5, 101)",
            "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_FECHAMENTO) "
            "VALUES (3, 101)",
            "DELETE FROM VIRNO_PDV.PARAMETRO_EMPRESA WHERE CODIGO_EMPRESA = 2",
            "INSERT INTO VIRNO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, SEQUENCIAL_HIST_ABERTURA, "
            "SEQUENCIAL_HIST_FECHAMENTO, SEQUENCIAL_HIST_SANGRIA, "
            "SEQUENCIAL_HIST_SUPRIMENTOS) "
            "VALUES (2, 102, 113, 111, 112)",
        });
    const char* opening = " WHERE P.SEQUENCIAL_HIST_ABERTURA = :PCODIGO_HISTORICO ";
    const char* closing = " WHERE P.SEQUENCIAL_HIST_FECHAMENTO = :PCODIGO_HISTORICO ";
    const char* withdrawal = " WHERE P.SEQUENCIAL_HIST_SANGRIA = :PCODIGO_HISTORICO ";
    const char* supply = " WHERE P.SEQUENCIAL_HIST_SUPRIMENTOS = :PCODIGO_HISTORICO ";
    struct Case {
        const char* condition;
        double history;
        Rows companies;
    };
    const Case cases[] = {
        {opening, 101, {"5"}},          // company 5 opens with 101, company 3 closes with it
        {closing, 101, {"3"}},          // so the closing look-up names company 3
        {opening, 102, {"2", "7"}},     // two companies: the lower one first
        {opening, 109, {"1"}},          // company 2 opens with 102 now
        {closing, 110, {"1"}},          // company 1 closes with 110
        {closing, 113, {"2"}},          // company 2 closes with 113
        {withdrawal, 111, {"1", "2"}},  // shared withdrawal
        {supply, 112, {"1", "2"}},      // shared supply
        {withdrawal, 101, {}},          // no company withdraws with 101
        {opening, 0, {}},               // an empty history code is bound as 0
    };
    for (const Case& test : cases) {
        // std::to_string prints a double with six decimals, so the trace reads like " WHERE
        // P.SEQUENCIAL_HIST_ABERTURA = :PCODIGO_HISTORICO 101.000000".
        SCOPED_TRACE(std::string(test.condition) + std::to_string(test.history));
        // Only the WHERE line differs from one look-up to the next. The ORDER BY decides the order
        // that ElementsAreArray checks, since the rows are not stored in company order.
        const std::string sql = lines({
            "SELECT P.CODIGO_EMPRESA ",
            "  FROM VIRNO_PDV.PARAMETRO_EMPRESA  P ",
            test.condition,
            " ORDER BY P.CODIGO_EMPRESA ",
        });
        EXPECT_THAT(rows(*c, sql, {{"PCODIGO_HISTORICO", Value(test.history)}}),
                    ElementsAreArray(test.companies));
    }
}

TEST(CorpusPaymentMethodRules, SameKindLookupIgnoresTheRowItself) {
    auto c = openDemo();
    // The row being edited is excluded by its key, so editing the only row of a kind finds
    // nothing, while a new key (1000) beside it finds that row. Each match returns the constant 1.
    const std::string sql = lines({
        "SELECT 1 ",
        "  FROM VIRNO_PDV.FORMA_PAGAMENTO  P ",
        " WHERE P.TIPO_PAGAMENTO     = :TIPO_PAGAMENTO ",
        "   AND P.ID_FORMA_PAGAMENTO <> :ID_FORMA_PAGAMENTO ",
    });
    struct Case {
        double kind;
        double id;
        Rows found;
    };
    const Case cases[] = {
        {.kind = 7, .id = 110, .found = {}},      // the only Voucher, edited
        {.kind = 7, .id = 1000, .found = {"1"}},  // a new Voucher beside it
        {.kind = 8, .id = 105, .found = {}},      // the only Ticket, edited
        {.kind = 8, .id = 1000, .found = {"1"}},  // a new Ticket beside it
        {.kind = 3, .id = 103, .found = {"1"}},   // two cards: the other one counts
        {.kind = 5, .id = 1000, .found = {}},     // there is no kind 5
    };
    for (const Case& test : cases) {
        // Both numbers are doubles, so the trace reads like "7.000000 110.000000".
        SCOPED_TRACE(std::to_string(test.kind) + " " + std::to_string(test.id));
        EXPECT_THAT(
            rows(*c, sql,
                 {{"TIPO_PAGAMENTO", Value(test.kind)}, {"ID_FORMA_PAGAMENTO", Value(test.id)}}),
            ElementsAreArray(test.found));
    }
}

// ---------------------------------------------------------------------------------------------
// The payment-method detail window

TEST(CorpusPaymentMethodDetail, SefazMeansListInCodeOrderWithCodeAndDescription) {
    auto c = openDemo();
    // The trailing blanks after ORDER BY CODIGO are part of the text as the window holds it.
    const std::string sql = lines({
        "SELECT CODIGO,",
        "       DESCRICAO,",
        "       CODIGO || ' - ' || DESCRICAO FORMA_PAGAMENTO",
        "FROM VIRNO_FIN.V_MEIO_PAGAMENTO_NFE",
        "ORDER BY CODIGO                         ",
    });
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("CODIGO", "DESCRICAO", "FORMA_PAGAMENTO"));
    const Rows list = rows(*c, sql);
    // The size is asserted first so that list[9] and front() stay in range. The tenth of the 21
    // codes is "14".
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(list.front(), "01|Dinheiro|01 - Dinheiro");
    EXPECT_EQ(list[9], "14|Duplicata Mercantil|14 - Duplicata Mercantil");
    EXPECT_EQ(list.back(), "99|Outros|99 - Outros");
    // The leading zeros show that the codes come back as texts. All of them have two characters,
    // so text order and numeric order agree here.
    EXPECT_THAT(selectColumns(*c, sql, {}, {"CODIGO"}),
                ElementsAre("01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16",
                            "17", "18", "19", "20", "21", "22", "90", "91", "99"));
}

// clang-format off
// The three lookups of the detail window: clauses on one line, separated by runs of blanks.
const std::string kCollectionKindLookup = blankRuns({
    "SELECT /*PRG# 9066*/",
    "ID_ESPECIE_COBRANCA \"Código\",",
    "DESCRICAO \"Descrição\"",
    "FROM VIRNO_FIN.ESPECIE_COBRANCA",
    "ORDER BY DESCRICAO",
});

// There is no ORDER BY, so the results of this look-up are compared without regard to order.
const std::string kBankHistoryLookup = blankRuns({
    "SELECT /*PRG# 9066*/",
    "HB.CODIGO_HISTORICO_BANCARIO \"Código\",",
    "HB.DESCRICAO \"Descrição\"",
    "FROM VIRNO_FIN.HISTORICO_BANCARIO HB,",
    "VIRNO_FIN.ESPECIE_MOVIMENTO EM",
    "WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO",
    "AND EM.TIPO = 'C'",
    "AND HB.GERA_CREDITO_INDEFINIDO = 0",
});

// The settlement-kind lookup for one list text ('C', 'B','N' or TIPO): the first piece, the list
// text, ")", and the last two pieces, joined with nothing between them.
std::string settlementKindLookup(const std::string& listText) {
    // The first piece ends inside the parentheses, with "WHERE TIPO IN (". The caller's list text
    // completes the IN list.
    const std::string firstPiece = blankRuns({
        "SELECT /*PRG# 9066*/",
        "CODIGO_TIPO_BAIXA \"Código\",",
        "DESCRICAO \"Descrição\",",
        "DECODE(TIPO, 'C', 'Cheque Pré-Datado', 'B', 'Banco', 'N', 'Cancelamento', 'D', 'A Vista', 'F', 'Desconto Folha', 'V', 'Conversão', 'P', 'Nota Promissória') \"Tipo\"",
        "FROM VIRNO_FIN.TIPO_BAIXA",
        "WHERE TIPO IN (",
    });
    // The later pieces carry their own leading blanks and are joined with nothing between them.
    // For "'C'" the result ends "WHERE TIPO IN ('C')   AND RECEBER = 1   ORDER BY DESCRICAO
    // ". With "TIPO", the test TIPO IN (TIPO) holds for every row whose TIPO is not null.
    return firstPiece + listText + ")" + "   AND RECEBER = 1" + "   ORDER BY DESCRICAO      ";
}
// clang-format on

TEST(CorpusPaymentMethodDetail, CollectionKindAndBankHistoryLookups) {
    auto c = openDemo();
    // The quoted aliases keep their case and accents as result names.
    EXPECT_THAT(columnNames(*c, kCollectionKindLookup), ElementsAre("Código", "Descrição"));
    // Ordered by description, so "Boleto Bancário" comes before "Carteira" even though its id is
    // 5.
    EXPECT_THAT(
        rows(*c, kCollectionKindLookup),
        ElementsAre("5|Boleto Bancário", "1|Carteira", "3|Cartão de Crédito", "4|Cartão de Débito",
                    "2|Cheque", "6|Duplicata", "7|PIX", "8|Vale / Ticket"));

    // Credit histories that generate no undefined credit; the statement fixes no order.
    EXPECT_THAT(columnNames(*c, kBankHistoryLookup), ElementsAre("Código", "Descrição"));
    EXPECT_THAT(rows(*c, kBankHistoryLookup),
                UnorderedElementsAreArray(
                    Rows{"101|Depósito em Dinheiro", "102|Depósito de Cheques",
                         "103|Crédito de Vendas com Cartão", "104|Recebimento via PIX",
                         "105|Liquidação de Boletos", "109|Abertura de Caixa PDV",
                         "112|Suprimento de Caixa PDV"}));
}

TEST(CorpusPaymentMethodDetail, SettlementKindLookupPerListText) {
    auto c = openDemo();
    // A receivable settlement kind of a type that DECODE does not name.
    c->execute(
        "INSERT INTO VIRNO_FIN.TIPO_BAIXA (CODIGO_TIPO_BAIXA, DESCRICAO, TIPO, RECEBER) "
        "VALUES (15, 'Baixa Diversa', 'X', 1)");
    struct Case {
        const char* listText;
        Rows found;
    };
    const Case cases[] = {
        {"'C'", {"5|Cheque Pré-Datado - Contas a Receber|Cheque Pré-Datado"}},
        {"'B','N'",
         {"1|Baixa Bancária - Contas a Receber|Banco",
          "3|Cancelamento de Título a Receber|Cancelamento",
          "13|Crédito de Cartão - Administradora|Banco", "14|Recebimento via PIX|Banco"}},
        {"TIPO",
         {"1|Baixa Bancária - Contas a Receber|Banco", "15|Baixa Diversa|~",
          "3|Cancelamento de Título a Receber|Cancelamento",
          "5|Cheque Pré-Datado - Contas a Receber|Cheque Pré-Datado",
          "10|Conversão de Título|Conversão", "13|Crédito de Cartão - Administradora|Banco",
          "9|Desconto em Folha de Pagamento|Desconto Folha",
          "11|Nota Promissória - Contas a Receber|Nota Promissória", "14|Recebimento via PIX|Banco",
          "7|Recebimento à Vista|A Vista"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.listText);
        const std::string sql = settlementKindLookup(test.listText);
        // The three aliases of the look-up, the last one naming the DECODE column.
        EXPECT_THAT(columnNames(*c, sql), ElementsAre("Código", "Descrição", "Tipo"));
        EXPECT_THAT(rows(*c, sql), ElementsAreArray(test.found));
    }
}

TEST(CorpusPaymentMethodDetail, BankHistoryExitCheckAcceptsOnlyCreditHistories) {
    auto c = openDemo();
    // Every line is padded to 72 blanks, as the form holds it, so the statement has to accept
    // trailing blanks before each newline. The bind is written "=:COD_HISTORICO" with no blank.
    const std::string sql = padded(
        {
            "SELECT /*PRG# 9066*/",
            "       HB.DESCRICAO",
            "  FROM VIRNO_FIN.HISTORICO_BANCARIO HB,",
            "       VIRNO_FIN.ESPECIE_MOVIMENTO EM",
            " WHERE HB.CODIGO_ESPECIE_MOVIMENTO = EM.CODIGO_ESPECIE_MOVIMENTO",
            "   AND HB.CODIGO_HISTORICO_BANCARIO =:COD_HISTORICO",
            "   AND EM.TIPO = 'C'",
            "   AND HB.GERA_CREDITO_INDEFINIDO = 0",
        },
        72);
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("DESCRICAO"));
    struct Case {
        double code;
        Rows found;
    };
    // A code is accepted only if it exists, its movement kind is 'C' and it generates no undefined
    // credit. Each failing condition leaves no row.
    const Case cases[] = {
        {101, {"Depósito em Dinheiro"}},
        {109, {"Abertura de Caixa PDV"}},
        {106, {}},  // generates undefined credit
        {108, {}},  // a debit
        {110, {}},  // a debit movement kind
        {999, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.code);
        EXPECT_THAT(rows(*c, sql, {{"COD_HISTORICO", Value(test.code)}}),
                    ElementsAreArray(test.found));
    }
}

TEST(CorpusPaymentMethodDetail, CnpjFunctionAnswersNForAnInvalidNumber) {
    auto c = openDemo();
    const std::string sql = "select /*PRG#4370*/ virno_mat.cnpj(:cnpj) \"valido\" from dual";
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("valido"));
    struct Case {
        const char* typed;
        bool valid;
    };
    const Case cases[] = {
        {"12.345.678/0001-95", true},   // company 1
        {"45.781.236/0001-40", true},   // acquirer of the demo card
        {"11222333000181", true},       // without the mask
        {"12.ABC.345/01DE-35", true},   // alphanumeric, digits by the character values
        {"A1.B2C.3D4/E5F6-68", true},   // alphanumeric, starting with a letter
        {"12.ABC.345/01DE-53", false},  // check digits swapped
        {"12.345.678/0001-96", false},  // last check digit wrong
        {"11.222.333/0001-8", false},   // too short
        {"12.ABC.345/01DE-3A", false},  // a letter in a check position
        {"99.999.999/9999-99", false},  // the rule gives 62
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        // The function is called once per typed number, bound under the lowercase name cnpj.
        const Value answer = c->scalar(sql, {{"cnpj", Value(test.typed)}});
        // The answer is never null. A valid number may answer any text other than "N", so only "N"
        // itself counts as the refusal.
        ASSERT_FALSE(answer.isNull());
        if (test.valid) {
            EXPECT_NE(answer.asText(), "N");
        } else {
            EXPECT_EQ(answer.asText(), "N");
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The point-of-sale change guard

// Fixture rows. A register's endpoint is complete at "PORT/NAME" of 127.0.0.1 (the simulator's
// layout, as the demo's registers have it), or absent for nullptr.
std::string registerRow(int key, int company, int number, const char* mode, const char* active,
                        const char* place) {
    // A null place fills all four endpoint columns with NULL. Otherwise the service name, the SOAP
    // address, the WSDL address and the port name go into WS_WSZOLK_SERVICO, _URL, _HOST and
    // _PORTA, in that order. So HOST holds the WSDL address.
    const std::string p = place ? std::string(place) : std::string();
    const std::string endpoint = place ? "'IsDMservice', 'http://127.0.0.1:" + p +
                                             "/soap', 'http://127.0.0.1:" + p + "/wsdl', 'IsDMPort'"
                                       : std::string("NULL, NULL, NULL, NULL");
    // The mode is quoted, but active is inserted bare. This is what lets a caller pass "NULL" for
    // ATIVO, as register 25 of the endpoint cases does.
    return "INSERT INTO VIRNO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, CODIGO_PDV, "
           "MODO_INTEGRACAO, ATIVO, WS_WSZOLK_SERVICO, WS_WSZOLK_URL, WS_WSZOLK_HOST, "
           "WS_WSZOLK_PORTA) VALUES (" +
           std::to_string(key) + ", " + std::to_string(company) + ", " + std::to_string(number) +
           ", '" + mode + "', " + active + ", " + endpoint + ")";
}

// The two closing ids and the offline coupon id are inserted as raw SQL, so a caller passes "NULL"
// or a number as text. The creation instant is read with the DD/MM/YYYY HH24:MI:SS mask, and the
// total is always 10.
std::string coupon(int id, int pdv, const char* created, const char* closing,
                   const char* offlineClosing, const char* offlineCoupon) {
    return "INSERT INTO VIRNO_PDV.CUPOM (ID_CUPOM, SEQUENCIAL_PDV, ID_FECHAMENTO, "
           "ID_FECHAMENTO_OFFLINE, ID_CUPOM_OFFLINE, CRIACAO_DATA, VALOR_TOTAL) "
           "VALUES (" +
           std::to_string(id) + ", " + std::to_string(pdv) + ", " + closing + ", " +
           offlineClosing + ", " + offlineCoupon + ", TO_DATE('" + created +
           "', 'DD/MM/YYYY HH24:MI:SS'), 10)";
}

// The offline closing id is raw SQL as well. This lets a closing carry the offline id of a queue
// entry (9100 in the cases) or none.
std::string closingRow(int id, int pdv, const char* opened, const char* closed,
                       const char* offlineId) {
    return "INSERT INTO VIRNO_PDV.FECHAMENTO (ID_FECHAMENTO, SEQUENCIAL_PDV, DATA_ABERTURA, "
           "DATA_FECHAMENTO, ID_FECHAMENTO_OFFLINE) "
           "VALUES (" +
           std::to_string(id) + ", " + std::to_string(pdv) + ", TO_DATE('" + opened +
           "', 'DD/MM/YYYY HH24:MI:SS'), TO_DATE('" + closed + "', 'DD/MM/YYYY HH24:MI:SS'), " +
           offlineId + ")";
}

// The queue links a register to an offline closing id through SEQUENCIAL_PONTO_VENDA, not
// SEQUENCIAL_PDV.
std::string queueRow(int id, int pdv, const char* date, const char* offlineId) {
    return "INSERT INTO VIRNO_PDV.FILA_RECEPCAO_FECHAMENTO (ID_FILA, SEQUENCIAL_PONTO_VENDA, DATA, "
           "ID_FECHAMENTO_OFFLINE) "
           "VALUES (" +
           std::to_string(id) + ", " + std::to_string(pdv) + ", TO_DATE('" + date +
           "', 'DD/MM/YYYY HH24:MI:SS'), " + offlineId + ")";
}

// The register list of the change guard, each line padded with blanks to one width.
const std::string kGuard(virno::payment::kRegistrosPdvSql);

TEST(CorpusPosGuard, RegisterListTakesActiveRegistersThatSoldOrderedByCompany) {
    auto c = openDemo();
    // Register 16 is ONLINE, active and has a coupon, so it joins company 1. Register 17 has a
    // coupon but the MANUAL mode, and register 24 is inactive, so neither may appear.
    runAll(*c, {
                   // Sold, active, company 1, written after the registers of company 2.
                   registerRow(16, 1, 6, "ONLINE", "1", nullptr),
                   coupon(5001, 16, "13/12/2026 10:00:00", "NULL", "NULL", "NULL"),
                   // Sold, but of another mode, or inactive.
                   registerRow(17, 1, 7, "MANUAL", "1", nullptr),
                   coupon(5002, 17, "13/12/2026 10:00:00", "NULL", "NULL", "NULL"),
                   registerRow(24, 2, 4, "OFFLINE", "0", "8084/loja1"),
                   coupon(5003, 24, "13/12/2026 10:00:00", "NULL", "NULL", "NULL"),
               });
    EXPECT_THAT(columnNames(*c, kGuard),
                ElementsAre("CODIGO_EMPRESA", "SEQUENCIAL_PDV", "MODO_INTEGRACAO", "CODIGO_PDV"));
    const Rows company1 = {"1|11|ONLINE|1", "1|12|ONLINE|2", "1|13|OFFLINE|3", "1|14|OFFLINE|4",
                           "1|16|ONLINE|6"};
    const Rows company2 = {"2|21|OFFLINE|1", "2|22|ONLINE|2"};
    Rows all = company1;
    all.insert(all.end(), company2.begin(), company2.end());
    struct Case {
        double company;
        Rows registers;
    };
    const Case cases[] = {
        {0, all},       // 0: every company
        {1, company1},  // one company
        {2, company2},  //   and the other
        {3, {}},        // company 3 has no point-of-sale parameters
        {9, {}},        // no such company
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.company);
        // The company is bound as a double under the lowercase name p_codigo_empresa. Key 0 lists
        // all companies.
        const Rows found = rows(*c, kGuard, {{"p_codigo_empresa", Value(test.company)}});
        EXPECT_THAT(found, UnorderedElementsAreArray(test.registers));
        // Company by company: within a company the order is free.
        Rows companies;
        for (const std::string& row : found)
            companies.push_back(row.substr(0, row.find('|')));
        EXPECT_TRUE(std::is_sorted(companies.begin(), companies.end()))
            << ::testing::PrintToString(found);
    }
}

TEST(CorpusPosGuard, OpeningCountCountsOpenOpeningsOfTheRegister) {
    auto c = openDemo();
    // An opening in state 'A' for register 12 makes its count 1. Every other key, including an
    // unknown one (99), still answers a single row with "0", not an empty result.
    c->execute(
        "INSERT INTO VIRNO_PDV.ABERTURA (ID_ABERTURA, SEQUENCIAL_PDV, DATA_ABERTURA, SITUACAO) "
        "VALUES (50, 12, TO_DATE('13/12/2026 08:00:00', 'DD/MM/YYYY HH24:MI:SS'), 'A')");
    const std::string sql(virno::payment::kAberturaCaixaSql);
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("QTDE"));
    const std::pair<double, const char*> cases[] = {{11, "0"}, {12, "1"}, {22, "0"}, {99, "0"}};
    for (const auto& [key, count] : cases) {
        SCOPED_TRACE(key);
        EXPECT_THAT(rows(*c, sql, {{"P_SEQUENCIAL_PDV", Value(key)}}), ElementsAre(count));
    }
}

const std::string kOpenOfflineCoupons(virno::payment::kCupomOfflineAbertoSql);

TEST(CorpusPosGuard, OfflineCouponsOfTheDemoAreAllCovered) {
    auto c = openDemo();
    EXPECT_THAT(columnNames(*c, kOpenOfflineCoupons), ElementsAre("QTDE"));
    // Every demo register answers "0", so no open offline coupon is left behind in the demo data.
    for (double key : {11.0, 12.0, 13.0, 14.0, 15.0, 21.0, 22.0, 23.0, 31.0}) {
        SCOPED_TRACE(key);
        EXPECT_THAT(rows(*c, kOpenOfflineCoupons, {{"P_SEQUENCIAL_PDV", Value(key)}}),
                    ElementsAre("0"));
    }
}

// One coupon of the OFFLINE register 16, made on 13/12/2026 at 10:00 unless said otherwise, and
// what covers it.
TEST(CorpusPosGuard, OfflineCouponCountsOnlyCouponsThatNoClosingCovers) {
    const char* day = "13/12/2026 10:00:00";
    // The base coupon has no closing and no offline closing, but it has an offline coupon id. It
    // counts as open unless something below covers it.
    const std::string open = coupon(6001, 16, day, "NULL", "NULL", "90001");
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        const char* count;
    };
    // The closing span is half-open: a coupon at a closing's opening instant is covered, and one
    // at its closing instant is not. A queue entry of the same register covers the coupon only
    // when it falls after the midnight that starts the coupon's day and its offline closing is not
    // yet in FECHAMENTO for that register.
    const Case cases[] = {
        {"open coupon", {open}, "1"},
        {"open coupon of another register", {coupon(6001, 14, day, "NULL", "NULL", "90001")}, "0"},
        {"linked to a closing",
         {closingRow(7001, 16, "10/12/2026 08:00:00", "10/12/2026 20:00:00", "NULL"),
          coupon(6001, 16, day, "7001", "NULL", "90001")},
         "0"},
        {"linked to an offline closing", {coupon(6001, 16, day, "NULL", "8001", "90001")}, "0"},
        {"without an offline coupon id", {coupon(6001, 16, day, "NULL", "NULL", "NULL")}, "0"},
        {"created before 2021",
         {coupon(6001, 16, "31/12/2020 23:59:59", "NULL", "NULL", "90001")},
         "0"},
        {"created on the first second of 2021",
         {coupon(6001, 16, "01/01/2021 00:00:00", "NULL", "NULL", "90001")},
         "1"},
        {"inside a closing span",
         {open, closingRow(7001, 16, "13/12/2026 08:00:00", "13/12/2026 20:00:00", "NULL")},
         "0"},
        {"at the opening instant of a closing",
         {open, closingRow(7001, 16, "13/12/2026 10:00:00", "13/12/2026 20:00:00", "NULL")},
         "0"},
        {"at the closing instant of a closing",
         {open, closingRow(7001, 16, "13/12/2026 08:00:00", "13/12/2026 10:00:00", "NULL")},
         "1"},
        {"inside the span of another register's closing",
         {open, closingRow(7001, 13, "13/12/2026 08:00:00", "13/12/2026 20:00:00", "NULL")},
         "1"},
        {"queue entry after the day, its closing not received",
         {open, queueRow(7001, 16, "14/12/2026 01:00:00", "9100")},
         "0"},
        {"queue entry earlier on the coupon's day, its closing not received",
         {open, queueRow(7001, 16, "13/12/2026 08:00:00", "9100")},
         "0"},
        {"queue entry at midnight starting the coupon's day",
         {open, queueRow(7001, 16, "13/12/2026 00:00:00", "9100")},
         "1"},
        {"queue entry of the day before",
         {open, queueRow(7001, 16, "12/12/2026 22:00:00", "9100")},
         "1"},
        {"queue entry whose closing is in FECHAMENTO",
         {open, queueRow(7001, 16, "14/12/2026 01:00:00", "9100"),
          closingRow(7001, 16, "14/12/2026 08:00:00", "14/12/2026 20:00:00", "9100")},
         "1"},
        {"queue entry whose closing id is in FECHAMENTO for another register",
         {open, queueRow(7001, 16, "14/12/2026 01:00:00", "9100"),
          closingRow(7001, 13, "14/12/2026 08:00:00", "14/12/2026 20:00:00", "9100")},
         "0"},
        {"queue entry of another register",
         {open, queueRow(7001, 13, "14/12/2026 01:00:00", "9100")},
         "1"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = openDemo();
        // The demo has no register 16, so each case creates it afresh as an active OFFLINE
        // register without an endpoint. Its coupons and closings come from the case setup.
        c->execute(registerRow(16, 1, 6, "OFFLINE", "1", nullptr));
        runAll(*c, test.setup);
        EXPECT_THAT(rows(*c, kOpenOfflineCoupons, {{"P_SEQUENCIAL_PDV", Value(16.0)}}),
                    ElementsAre(test.count));
    }
}

const std::string kEndpoint(virno::payment::kParametroWebServiceSql);

// The fields follow kEndpoint's columns: count, host (the WSDL address), URL (the SOAP address),
// port name and service name. endpointRow(2, "8081/loja1") starts "2|".
std::string endpointRow(int count, const char* place) {
    const std::string p = place;
    return std::to_string(count) + "|http://127.0.0.1:" + p + "/wsdl|http://127.0.0.1:" + p +
           "/soap|IsDMPort|IsDMservice";
}

TEST(CorpusPosGuard, EndpointOfOneRegisterOrTheMostSharedOne) {
    // Registers that must not count for an endpoint.
    const std::vector<std::string> notCounted = {
        registerRow(24, 2, 4, "OFFLINE", "0", "8089/loja1"),
        registerRow(25, 2, 5, "OFFLINE", "NULL", "8089/loja1"),
        registerRow(26, 2, 6, "ONLINE", "1", "8085/loja9"),
        registerRow(27, 2, 7, "ONLINE", "1", "8085/loja9"),
        registerRow(28, 2, 8, "ONLINE", "1", "8085/loja9"),
        registerRow(41, 1, 41, "OFFLINE", "1", "8083/loja8"),
        registerRow(42, 1, 42, "OFFLINE", "1", "8083/loja8"),
        registerRow(43, 1, 43, "OFFLINE", "1", "8083/loja8"),
        "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_PORTA = NULL WHERE SEQUENCIAL_PDV = 41",
        "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_URL = NULL WHERE SEQUENCIAL_PDV = 42",
        "UPDATE VIRNO_PDV.PDV SET WS_WSZOLK_SERVICO = NULL WHERE SEQUENCIAL_PDV = 43",
    };
    struct Case {
        const char* name;
        std::vector<std::string> setup;
        double key;
        Rows endpoint;
    };
    // Key 0 picks the endpoint that most registers share. Registers 13 and 14 share one, giving 2.
    // Adding 24 and 25 on register 21's endpoint makes that one 3, and it wins.
    const Case cases[] = {
        {"one register", {}, 13, {endpointRow(1, "8081/loja1")}},
        {"another register", {}, 21, {endpointRow(1, "8081/loja2")}},
        {"an inactive register", {}, 15, {}},
        {"an ONLINE register", {}, 11, {}},
        {"a register with an incomplete endpoint", notCounted, 42, {}},
        {"key 0: the endpoint of registers 13 and 14", {}, 0, {endpointRow(2, "8081/loja1")}},
        {"key 0: inactive, ONLINE and incomplete registers do not count",
         notCounted,
         0,
         {endpointRow(2, "8081/loja1")}},
        {"key 0: the endpoint with most registers",
         {registerRow(24, 2, 4, "OFFLINE", "1", "8081/loja2"),
          registerRow(25, 2, 5, "OFFLINE", "1", "8081/loja2")},
         0,
         {endpointRow(3, "8081/loja2")}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = openDemo();
        runAll(*c, test.setup);
        EXPECT_THAT(columnNames(*c, kEndpoint),
                    ElementsAre("QTDE", "WS_WSZOLK_HOST", "WS_WSZOLK_URL", "WS_WSZOLK_PORTA",
                                "WS_WSZOLK_SERVICO"));
        // The register key is bound as pSequencialPDV. An excluded register gives no row at all.
        EXPECT_THAT(rows(*c, kEndpoint, {{"pSequencialPDV", Value(test.key)}}),
                    ElementsAreArray(test.endpoint));
    }
}

// ---------------------------------------------------------------------------------------------
// Common database routines

TEST(CorpusCommonRoutines, ServerClockIsADateTimeNamedData) {
    auto c = openDemo();
    Statement statement = c->prepare(virno::common::kDataHoraServidorSql);
    ASSERT_EQ(statement.columnCount(), 1);
    EXPECT_EQ(statement.columnName(0), "Data");
    ASSERT_TRUE(statement.step());
    const Value value = statement.column(0);
    ASSERT_EQ(value.kind(), ValueKind::DateTime);
    // Both instants go through mktime as local time, with tm_isdst -1 so the library decides on
    // daylight saving. Any zone offset is then the same on both sides and cancels out in the
    // difference.
    auto seconds = [](const DateTime& d) {
        std::tm t{};
        t.tm_year = d.year - 1900;
        t.tm_mon = d.month - 1;
        t.tm_mday = d.day;
        t.tm_hour = d.hour;
        t.tm_min = d.minute;
        t.tm_sec = d.second;
        t.tm_isdst = -1;
        return static_cast<long long>(std::mktime(&t));
    };
    // The server clock must be within 5 seconds of the local clock.
    EXPECT_LE(std::llabs(seconds(value.asDateTime()) - seconds(DateTime::now())), 5);
}

TEST(CorpusCommonRoutines, CurrentCompanyAndItsName) {
    auto c = openDemo();
    const std::string company(virno::common::kEmpresaAtualSql);
    EXPECT_THAT(columnNames(*c, company), ElementsAre("EMPRESA"));
    // The company comes from the session, not from a table. After setCurrentCompany(3), the same
    // text answers 3.
    EXPECT_THAT(rows(*c, company), ElementsAre("1"));
    c->setCurrentCompany(3);
    EXPECT_THAT(rows(*c, company), ElementsAre("3"));

    const std::string name(virno::common::kNomeEmpresaSql);
    EXPECT_THAT(columnNames(*c, name), ElementsAre("NOME"));
    const std::pair<double, Rows> cases[] = {
        {1, {"Supermercado Bom Preço Ltda"}},
        {2, {"Comércio de Alimentos São João Ltda"}},
        {9, {}},
    };
    for (const auto& [code, found] : cases) {
        SCOPED_TRACE(code);
        // The company is bound under the lowercase name empresa. Company 9 has no row and gives an
        // empty result, not a null.
        EXPECT_THAT(rows(*c, name, {{"empresa", Value(code)}}), ElementsAreArray(found));
    }
}

TEST(CorpusCommonRoutines, LogoOfTheCurrentCompany) {
    auto c = openDemo();
    const std::string sql(virno::common::kLogotipoEmpresaSql);
    // The company is set before the statement is prepared, and every row's first column is
    // collected. This way "one row holding null" (company 3) and "no row" (company 8) stay apart.
    auto logo = [&](int company) {
        c->setCurrentCompany(company);
        Statement statement = c->prepare(sql);
        std::vector<Value> found;
        while (statement.step())
            found.push_back(statement.column(0));
        return found;
    };
    {
        SCOPED_TRACE("company 1: a whole BMP file");
        const auto found = logo(1);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].kind(), ValueKind::Blob);
        const auto& bytes = found[0].asBlob();
        // More than 54 bytes, the usual BMP file and info headers, so bytes 2 to 5 exist and pixel
        // data follows.
        ASSERT_GT(bytes.size(), 54u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), "BM");
        // The file size is read little-endian from bytes 2 to 5. The top byte is cast to uint32
        // before its 24-bit shift, so the shift is done in unsigned arithmetic.
        const std::uint32_t declared =
            bytes[2] | bytes[3] << 8 | bytes[4] << 16 | static_cast<std::uint32_t>(bytes[5]) << 24;
        EXPECT_EQ(declared, bytes.size());  // the header's file size: nothing cut off
    }
    {
        SCOPED_TRACE("company 2: a whole PNG file");
        const auto found = logo(2);
        ASSERT_EQ(found.size(), 1u);
        ASSERT_EQ(found[0].kind(), ValueKind::Blob);
        const auto& bytes = found[0].asBlob();
        ASSERT_GT(bytes.size(), 20u);
        // The PNG signature starts with byte 0x89 and "PNG". The last eight bytes must be the IEND
        // chunk type and its CRC, so the blob was not cut short.
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "\x89PNG");
        EXPECT_EQ(std::string(bytes.end() - 8, bytes.end()),
                  std::string("IEND\xAE\x42\x60\x82", 8));
    }
    {
        SCOPED_TRACE("company 3: no logo");
        const auto found = logo(3);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_TRUE(found[0].isNull());
    }
    EXPECT_THAT(logo(8), IsEmpty());
}

TEST(CorpusCommonRoutines, NextSequenceValueKeepsGrowingAlsoAfterARollback) {
    auto c = openDemo();
    const std::string sql = "SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL";
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("SEQUENCIAL"));
    // NEXTVAL is taken outside any transaction, and the sequence starts at 1000.
    EXPECT_THAT(rows(*c, sql), ElementsAre("1000"));  // the sequence starts at 1000
    EXPECT_THAT(rows(*c, sql), ElementsAre("1001"));
    c->begin();
    EXPECT_THAT(rows(*c, sql), ElementsAre("1002"));
    // The rollback does not take back 1002, so the next value is 1003.
    c->rollback();
    EXPECT_THAT(rows(*c, sql), ElementsAre("1003"));
    // The misspelt sequence name must fail with 2289, the code for a sequence that does not exist.
    EXPECT_EQ(errorCode([&] {
                  rows(*c, "SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTOS.NEXTVAL SEQUENCIAL FROM DUAL");
              }),
              2289);
}

TEST(CorpusCommonRoutines, NextCodeIsTheLargestPlusOne) {
    const std::string sql =
        "SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL FROM VIRNO_PDV.FORMA_PAGAMENTO";
    auto demo = openDemo();
    EXPECT_THAT(columnNames(*demo, sql), ElementsAre("SEQUENCIAL"));
    // The largest demo code is 11, so the next is 12. In the empty schema, MAX is null, NVL turns
    // it into 0, and the result is 1.
    EXPECT_THAT(rows(*demo, sql), ElementsAre("12"));
    auto empty = virno::testing::openEmptySchema();
    EXPECT_THAT(rows(*empty, sql), ElementsAre("1"));
    // If the read of the misspelt table returns instead of throwing, the failure is recorded.
    // Otherwise both the code and the exact server text are checked.
    try {
        rows(*demo,
             "SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL "
             "FROM VIRNO_PDV.FORMA_PAGAMENTOS");
        ADD_FAILURE() << "a misspelt table was read";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 942);
        EXPECT_EQ(e.serverText(), "ORA-00942: table or view does not exist");
    }
}

TEST(CorpusCommonRoutines, ValueOfAColumnByKeyWithAndWithoutCondition) {
    auto c = openDemo();
    const std::string collection =
        "SELECT DESCRICAO FROM VIRNO_FIN.ESPECIE_COBRANCA WHERE ID_ESPECIE_COBRANCA = :1";
    // The key is the positional :1, bound by the name "1". The list text closes TIPO IN, and
    // RECEBER = 1 keeps only receivable kinds.
    auto settlement = [](const char* list) {
        return "SELECT DESCRICAO FROM VIRNO_FIN.TIPO_BAIXA WHERE CODIGO_TIPO_BAIXA = :1\nAND (TIPO "
               "IN (" +
               std::string(list) + ") AND RECEBER = 1)";
    };
    struct Case {
        std::string sql;
        double key;
        Rows found;
    };
    // Code 8 has no row under TIPO, just as it is absent from the full list in the settlement-kind
    // look-up.
    const Case cases[] = {
        {collection, 3, {"Cartão de Crédito"}},
        {collection, 99, {}},
        {settlement("'B','N'"), 1, {"Baixa Bancária - Contas a Receber"}},
        {settlement("'B','N'"), 2, {}},  // a payable
        {settlement("'B','N'"), 5, {}},  // a cheque kind
        {settlement("'C'"), 5, {"Cheque Pré-Datado - Contas a Receber"}},
        {settlement("TIPO"), 7, {"Recebimento à Vista"}},
        {settlement("TIPO"), 8, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.sql + " key " + std::to_string(test.key));
        EXPECT_THAT(rows(*c, test.sql, {{"1", Value(test.key)}}), ElementsAreArray(test.found));
    }
}

// ---------------------------------------------------------------------------------------------
// Browse and detail framework: permissions, criteria table, sort and filter parts

TEST(CorpusBrowseFramework, PermissionFlagsOfTheSessionUser) {
    const std::string sql(virno::framework::kPermissoesSql);
    auto c = openDemo();
    EXPECT_THAT(columnNames(*c, sql), ElementsAre("NO_INSERT", "NO_UPDATE", "NO_DELETE"));
    // On a server the user is the role that logged in: the routines' tests on the server log in
    // as each of these users.
    if (c->onServer()) return;
    const std::pair<const char*, const char*> cases[] = {
        {"VIRNO", "0|0|0"},      {"SEM_INSERT", "1|0|0"}, {"SEM_UPDATE", "0|1|0"},
        {"SEM_DELETE", "0|0|1"}, {"CONSULTA", "1|1|1"},   {"DESCONHECIDO", "0|0|0"},
    };
    // Each user name switches the session user. An unknown user answers "0|0|0", which forbids
    // nothing.
    for (const auto& [user, flags] : cases) {
        SCOPED_TRACE(user);
        c->setUserName(user);
        EXPECT_THAT(rows(*c, sql), ElementsAre(flags));
    }
}

TEST(CorpusBrowseFramework, CriteriaTableStatementGivesFiveColumnsAndNoRow) {
    auto c = openDemo();
    const std::string sql(virno::framework::kCriteriosSql);
    EXPECT_THAT(columnNames(*c, sql),
                ElementsAre("CONECTOR", "CAMPO", "OPERADOR", "VALOR1", "VALOR2"));
    // The statement only shapes the criteria grid: five named columns and never a row.
    EXPECT_THAT(rows(*c, sql), IsEmpty());
}

// The list statement with the parts that the title click and the filter dialog write after it.
TEST(CorpusBrowseFramework, SortAndFilterPartsAfterTheListStatement) {
    // One connection serves every case, since each one only reads.
    auto c = openDemo();
    struct Case {
        const char* name;
        std::string tail;
        Rows codes;
    };
    // AND binds before OR. Type 3 and active picks code 3 (code 11 is type 3 but inactive), and OR
    // adds code 9. A second WHERE marker is only a comment. An empty text is null, so <> '' holds
    // for no row. AND 1 = 0 checks that the filter parses without returning rows.
    const Case cases[] = {
        {"title click on the description",
         lines({
             "/* Clausula WHERE */",
             "/* Clausula ORDER BY */",
             "ORDER BY \"DESCRICAO\"",
         }),
         {"8", "3", "11", "2", "9", "1", "6", "4", "7", "5", "10"}},
        {"filter on a part of the description or inactive",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" LIKE '%Cart%' ",
             "OR  \"ATIVO\" = 0 ",
         }),
         {"3", "11"}},
        {"the filter's LIKE keeps the case as typed",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" LIKE '%cart%' ",
         }),
         {}},
        {"OR of two criteria",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" LIKE '%Din%' ",
             "OR  \"ATIVO\" = 0 ",
         }),
         {"1", "11"}},
        {"filter followed by a sort part",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" LIKE '%Din%' ",
             "OR  \"ATIVO\" = 0 ",
             "/* Clausula ORDER BY */",
             "ORDER BY \"DESCRICAO\"",
         }),
         {"11", "1"}},
        {"first sort of the detail window after a filter: a second WHERE marker",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"TIPO_PAGAMENTO\" IN (3,7) ",
             "/* Clausula WHERE */",
             "/* Clausula ORDER BY */",
             "ORDER BY \"DESCRICAO\"",
         }),
         {"3", "11", "10"}},
        {"AND binds before OR",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"TIPO_PAGAMENTO\" = 3 ",
             "AND  \"ATIVO\" = 1 ",
             "OR  \"CODIGO_FORMA_PAGAMENTO\" = 9 ",
         }),
         {"3", "9"}},
        {"NULO",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESC_MEIO_PAGAMENTO_SEFAZ\" IS NULL ",
         }),
         {"1", "2", "3", "5", "6", "7", "8", "9", "10", "11"}},
        {"MAIOR on a number column compares numbers",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"CODIGO_FORMA_PAGAMENTO\" > 9 ",
         }),
         {"10", "11"}},
        {"an empty text is null: DIFERENTE with an empty value matches nothing",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" <> '' ",
         }),
         {}},
        {"the filter test of criteria",
         lines({
             "/* Clausula WHERE */",
             "WHERE ",
             "  \"DESCRICAO\" LIKE '%Cart%' ",
             "AND 1 = 0",
         }),
         {}},
        {"the filter test without criteria",
         lines({
             "WHERE 1 = 0",
         }),
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The tail follows the list statement after a single newline, as the window appends it.
        EXPECT_THAT(selectColumns(*c, kList + "\n" + test.tail, {}, {"CODIGO_FORMA_PAGAMENTO"}),
                    ElementsAreArray(test.codes));
    }
    // A title click on a number column sorts by number.
    EXPECT_THAT(selectColumns(*c,
                              kList + "\n" +
                                  lines({
                                      "/* Clausula WHERE */",
                                      "/* Clausula ORDER BY */",
                                      "ORDER BY \"TIPO_PAGAMENTO\"",
                                  }),
                              {}, {"TIPO_PAGAMENTO"}),
                ElementsAre("1", "2", "3", "3", "4", "6", "7", "8", "9", "10", "11"));
}

TEST(CorpusBrowseFramework, FilterTestFailsForACriterionWithoutValueOnANumberColumn) {
    auto c = openDemo();
    // A criterion with no value leaves "ATIVO = " followed by AND. The check must then fail with a
    // database error, not return an empty result.
    const std::string sql = kList + "\n" +
                            lines({
                                "/* Clausula WHERE */",
                                "WHERE ",
                                "  \"ATIVO\" = ",
                                "AND 1 = 0",
                            });
    EXPECT_NE(errorCode([&] { rows(*c, sql); }), 0);
}

TEST(CorpusBrowseFramework, BetweenTwoDatesOnADateColumn) {
    auto c = openDemo();
    // One coupon falls one second before the range, and another sits on its first midnight. Two
    // lie on its last day, one at midnight and one later that morning, and one is on the next
    // day's midnight.
    runAll(*c, {
                   coupon(2001, 11, "31/01/2024 23:59:59", "NULL", "NULL", "NULL"),
                   coupon(2002, 11, "01/02/2024 00:00:00", "NULL", "NULL", "NULL"),
                   coupon(2003, 11, "15/02/2024 12:30:00", "NULL", "NULL", "NULL"),
                   coupon(2004, 11, "29/02/2024 00:00:00", "NULL", "NULL", "NULL"),
                   coupon(2005, 11, "29/02/2024 10:00:00", "NULL", "NULL", "NULL"),
                   coupon(2006, 11, "01/03/2024 00:00:00", "NULL", "NULL", "NULL"),
               });
    // clang-format off
    const std::string sql = lines({
        "SELECT * FROM (",
        "  SELECT C.ID_CUPOM, C.SEQUENCIAL_PDV, C.CRIACAO_DATA FROM VIRNO_PDV.CUPOM C",
        ")",
        "/* Clausula WHERE */",
        "WHERE ",
        "  \"CRIACAO_DATA\" BETWEEN TO_DATE('01/02/2024', 'DD-MM-YYYY') AND TO_DATE('29/02/2024', 'DD-MM-YYYY')",
    });
    // clang-format on
    EXPECT_THAT(rows(*c, sql), UnorderedElementsAreArray(Rows{"2002|11|2024-02-01 00:00:00",
                                                              "2003|11|2024-02-15 12:30:00",
                                                              "2004|11|2024-02-29 00:00:00"}));
}

// ---------------------------------------------------------------------------------------------
// Lookup dialog: the caller's statement wrapped, with the search and sort parts

TEST(CorpusLookupSearch, SearchAndSortPartsAroundTheCallersStatement) {
    auto c = openDemo();
    // The WHERE and ORDER BY markers are always written. An empty search or sort text adds nothing
    // after its marker.
    auto wrapped = [](const std::string& caller, const char* where, const char* order) {
        std::string sql = "SELECT * FROM (\n" + caller + "\n)\n/* Clausula WHERE */";
        if (*where) sql += std::string("\n") + where;
        sql += "\n/* Clausula ORDER BY */";
        if (*order) sql += std::string("\n") + order;
        return sql;
    };
    struct Case {
        const char* name;
        std::string sql;
        Rows found;
        bool ordered;
    };
    // Upper on a number column compares its text, so '10%' finds 101 to 109 but not 112. The
    // quoted '2' is compared as a number, so all seven codes are greater; as texts, "101" would
    // sort before "2".
    const Case cases[] = {
        {"containing, upper case",
         wrapped(kCollectionKindLookup, "WHERE Upper(\"Descrição\") LIKE '%CART%' ",
                 "ORDER BY \"Código\""),
         {"1|Carteira", "3|Cartão de Crédito", "4|Cartão de Débito"},
         true},
        {"Upper raises accented letters",
         wrapped(kCollectionKindLookup, "WHERE Upper(\"Descrição\") LIKE '%CARTÃO%' ",
                 "ORDER BY \"Código\""),
         {"3|Cartão de Crédito", "4|Cartão de Débito"},
         true},
        {"a lower-case accent in an upper-case search finds nothing",
         wrapped(kCollectionKindLookup, "WHERE Upper(\"Descrição\") LIKE '%CARTãO%' ",
                 "ORDER BY \"Código\""),
         {},
         true},
        {"lower case, sorted by the description title",
         wrapped(kCollectionKindLookup, "WHERE Lower(\"Descrição\") LIKE 'c%' ",
                 "ORDER BY \"Descrição\""),
         {"1|Carteira", "3|Cartão de Crédito", "4|Cartão de Débito", "2|Cheque"},
         true},
        {"identical case",
         wrapped(kCollectionKindLookup, "WHERE \"Descrição\" LIKE '%cart%' ", ""),
         {},
         false},
        {"first open, no search and no order",
         wrapped(settlementKindLookup("'B','N'"), "", ""),
         {"1|Baixa Bancária - Contas a Receber|Banco",
          "3|Cancelamento de Título a Receber|Cancelamento",
          "13|Crédito de Cartão - Administradora|Banco", "14|Recebimento via PIX|Banco"},
         false},
        {"starting with, on a number column under Upper",
         wrapped(kBankHistoryLookup, "WHERE Upper(\"Código\") LIKE '10%' ", "ORDER BY \"Código\""),
         {"101|Depósito em Dinheiro", "102|Depósito de Cheques", "103|Crédito de Vendas com Cartão",
          "104|Recebimento via PIX", "105|Liquidação de Boletos", "109|Abertura de Caixa PDV"},
         true},
        {"equal to a quoted word on a number column",
         wrapped(kBankHistoryLookup, "WHERE \"Código\" = '112' ", ""),
         {"112|Suprimento de Caixa PDV"},
         false},
        {"greater than a quoted word on a number column compares numbers",
         wrapped(kBankHistoryLookup, "WHERE \"Código\" > '2' ", "ORDER BY \"Código\""),
         {"101|Depósito em Dinheiro", "102|Depósito de Cheques", "103|Crédito de Vendas com Cartão",
          "104|Recebimento via PIX", "105|Liquidação de Boletos", "109|Abertura de Caixa PDV",
          "112|Suprimento de Caixa PDV"},
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const Rows found = rows(*c, test.sql);
        // Only cases with an ORDER BY are compared in order. The others fix no row order.
        if (test.ordered) {
            EXPECT_THAT(found, ElementsAreArray(test.found));
        } else {
            EXPECT_THAT(found, UnorderedElementsAreArray(test.found));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Error translation and the accounting inconsistencies

const std::string kTranslate(virno::framework::kMensagemErroSql);

TEST(CorpusErrorTranslation, RawTextBecomesTheUsersMessage) {
    auto c = openDemo();
    EXPECT_THAT(columnNames(*c, kTranslate), ElementsAre("MENSAGEM"));
    const std::string duplicateCode =
        "Já existe uma Forma de Pagamento com este Código. Outro usuário pode ter incluído um "
        "registro ao mesmo tempo: cancele a inclusão, atualize a lista e inclua o registro "
        "novamente.";
    const std::string missingTable =
        "Tabela ou visão não encontrada no banco de dados, ou o usuário não tem permissão para "
        "acessá-la. Procure o suporte técnico.";
    struct Case {
        Value raw;
        Value message;
    };
    // A code wrapped in other text, such as ORA-00942 inside an ORA-06550 message, gets the same
    // translation as the bare code. Text with no known code passes through unchanged, and null
    // stays null.
    const Case cases[] = {
        {Value("ORA-00001: unique constraint (VIRNO_PDV.UK_FORMA_PAGAMENTO_CODIGO) violated"),
         Value(duplicateCode)},
        // The constraint's text comes before the code's.
        {Value("ORA-02291: integrity constraint (VIRNO_PDV.FK_FORMA_PAGAMENTO_HISTORICO) violated "
               "- parent key not found"),
         Value("Histórico Bancário não encontrado. Informe um Histórico Bancário cadastrado ou "
               "deixe o campo em branco.")},
        {Value("ORA-00942: table or view does not exist"), Value(missingTable)},
        {Value("ORA-06550: line 1, column 7:\nPL/SQL: ORA-00942: table or view does not exist"),
         Value(missingTable)},
        {Value("Falha inesperada no processamento"), Value("Falha inesperada no processamento")},
        {Value(), Value()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(shown(test.raw));
        // The raw text is bound once by the name "1" through scalar and once by position 1 on a
        // prepared statement. Both must give the same message.
        EXPECT_EQ(c->scalar(kTranslate, {{"1", test.raw}}), test.message);
        Statement byPosition = c->prepare(kTranslate);
        byPosition.bind(1, test.raw);
        ASSERT_TRUE(byPosition.step());
        EXPECT_EQ(byPosition.column(0), test.message);
    }
}

TEST(CorpusErrorTranslation, RawTextOfARefusedSaveNamesItsConstraint) {
    auto c = openDemo();
    std::string raw;
    try {
        // A second payment method of type 7 is refused with code 1.
        c->execute(kInsert, record(1000, 12, "Segundo Voucher", 7));
        ADD_FAILURE() << "a second Voucher was stored";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1);
        raw = e.what();
    }
    // e.what() is passed in as raw text. The constraint named in it decides the message, which
    // differs from the one for a duplicate code, even though both refusals share the same code.
    EXPECT_EQ(c->scalar(kTranslate, {{"1", Value(raw)}}).asText(),
              "Já existe uma Forma de Pagamento do Tipo Voucher ou Ticket. Cada um desses tipos "
              "pode ser cadastrado uma única vez. Por favor, verifique.");
}

const std::string kInconsistencies(virno::framework::kInconsistenciasSql);
const std::string kRecord(virno::framework::kGravaInconsistenciaSql);
const std::string kClear(virno::framework::kZeraInconsistenciaSql);

// Only bytes of the form 10xxxxxx are UTF-8 continuation bytes, so counting the others counts
// characters. "ção" is 5 bytes and 3 characters.
size_t characters(const std::string& utf8) {
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

TEST(CorpusErrorTranslation, InconsistenciesAreRecordedListedAndCleared) {
    auto c = openDemo();
    c->setCurrentCompany(0);  // all companies
    EXPECT_THAT(columnNames(*c, kInconsistencies),
                ElementsAre("ID_INCONSISTENCIA", "CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE",
                            "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"));
    EXPECT_THAT(rows(*c, kInconsistencies), IsEmpty());

    // The record statement takes no parameters and, with company 0, writes one row for company 1
    // and one for company 2.
    c->execute(kRecord);
    EXPECT_THAT(
        selectColumns(*c, kInconsistencies, {}, {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE"}),
        ElementsAre("1|2026-12-12 00:00:00|1004|Cupom Fiscal",
                    "2|2026-12-12 00:00:00|112|Fechamento de Caixa"));
    // DESCRICAO holds the first 250 characters of the error text.
    for (const std::string& row :
         selectColumns(*c, kInconsistencies, {}, {"DESCRICAO", "DESCRICAO_ERRO"})) {
        // Each row is split at its first "|": DESCRICAO before it, DESCRICAO_ERRO after it.
        const std::string shortText = row.substr(0, row.find('|'));
        const std::string fullText = row.substr(row.find('|') + 1);
        // The limit is 250 characters, not bytes. A shorter error text is copied whole, and the
        // short text must also be the start of the full one.
        EXPECT_EQ(characters(shortText), std::min<size_t>(250, characters(fullText)));
        EXPECT_EQ(fullText.rfind(shortText, 0), 0u) << shortText;
    }

    c->execute(kClear);
    EXPECT_THAT(rows(*c, kInconsistencies), IsEmpty());
}

TEST(CorpusErrorTranslation, RecordingKeepsToTheCurrentCompany) {
    auto c = openDemo();
    c->setCurrentCompany(2);
    // With company 2 current, only company 2's inconsistency is written, not company 1's.
    c->execute(kRecord);
    EXPECT_THAT(selectColumns(*c, kInconsistencies, {}, {"CODIGO_EMPRESA", "CHAVE"}),
                ElementsAre("2|112"));
}

TEST(CorpusErrorTranslation, FailingBlockLeavesNothingOfItsFirstStep) {
    struct Case {
        const char* name;
        std::string block;
        int code;
    };
    // In both blocks the first call writes inconsistencies and the second step fails: 6550 for a
    // table that does not exist, and 1400 for a null in a required column.
    const Case cases[] = {
        {"a table that does not exist (compile error)",
         std::string("BEGIN") + "  VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" +
             "  DELETE VIRNO_FIS.TABELA_QUE_NAO_EXISTE;" + "END;",
         6550},
        {"a required column left empty (runtime error)",
         std::string("BEGIN") + "  VIRNO_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;" +
             "  INSERT INTO VIRNO_FIS.INCONSISTENCIA_CONTABILIZACAO (ID_INCONSISTENCIA, "
             "CODIGO_EMPRESA, DATA) "
             "VALUES (900, NULL, SYSDATE);" +
             "END;",
         1400},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        auto c = openDemo();
        c->setCurrentCompany(0);
        // The update runs inside the transaction before the block. It shows that the failure takes
        // back only the block's own work and not what came before it. The rollback at the end
        // discards the update.
        c->begin();
        c->execute(
            "UPDATE VIRNO_PDV.FORMA_PAGAMENTO "
            "SET DESCRICAO = 'Antes do bloco' "
            "WHERE ID_FORMA_PAGAMENTO = 110");
        EXPECT_EQ(errorCode([&] { c->execute(test.block); }), test.code);
        // Nothing that the block's first step wrote is left, even though that step itself
        // succeeded.
        EXPECT_THAT(rows(*c, kInconsistencies), IsEmpty());
        // The work of the transaction before the block stays.
        EXPECT_THAT(
            rows(*c,
                 "SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE ID_FORMA_PAGAMENTO = 110"),
            ElementsAre("Antes do bloco"));
        c->rollback();
    }
}

}  // namespace
