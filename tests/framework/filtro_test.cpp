// The filter dialog, driven through the browse window's filter command as a person would: on a
// test table with text, number and date columns, and on the payment-method list.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QTest>
#include <QToolButton>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes the heap holds (its runtime exports it; GCC ships no
// header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif
#include <algorithm>
#include <functional>

#include "framework/C_EntryGrid5.h"
#include "framework/C_FiltroGlobal2.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"

namespace virno::framework {
namespace {

using namespace toolkit;
using testing::ScriptedUser;

const char* const kTabelaFiltro = R"(
    CREATE TABLE VIRNO.TESTE_FILTRO (ID NUMBER NOT NULL, NOME VARCHAR2(30), VALOR NUMBER,
                                     DATA DATE, CONSTRAINT PK_TESTE_FILTRO PRIMARY KEY (ID));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (1, 'Alfa', 10, TO_DATE('01/02/2024','DD/MM/YYYY'));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (2, 'Beta', 20, TO_DATE('15/02/2024','DD/MM/YYYY'));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (3, 'O''Brien', 30, TO_DATE('01/03/2024','DD/MM/YYYY'));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (4, NULL, 40, NULL);
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (5, 'A,B', 50, TO_DATE('29/02/2024','DD/MM/YYYY'));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (6, 'A', 60, TO_DATE('31/01/2024','DD/MM/YYYY'));
    INSERT INTO VIRNO.TESTE_FILTRO VALUES (7, 'B', 70, TO_DATE('01/01/2023','DD/MM/YYYY'));
)";

const std::vector<std::string> kListaTeste = {
    "SELECT * FROM (", "  SELECT ID, NOME, VALOR, DATA FROM VIRNO.TESTE_FILTRO", ")"};
// The same list with a text column first, and with a parameter.
const std::vector<std::string> kListaNomePrimeiro = {
    "SELECT * FROM (", "  SELECT NOME, ID FROM VIRNO.TESTE_FILTRO", ")"};
const std::vector<std::string> kListaComParametro = {
    "SELECT * FROM (",
    "  SELECT ID, NOME, VALOR, DATA FROM VIRNO.TESTE_FILTRO WHERE VALOR <= :PVALOR_MAXIMO", ")"};

// A browse window over any list statement, as a catalogue window derives from the base.
class TF_TesteFiltro : public TF_EntryGrid5 {
  public:
    TF_TesteFiltro(TComponent* owner, const std::vector<std::string>& lista)
        : TF_EntryGrid5(owner, "F_TesteFiltro") {
        MainTable.sql().assign(lista);
    }
    std::string ClassName() const override { return "TF_TesteFiltro"; }
};

// A criterion as the user leaves it in a row.
struct Linha {
    std::string conector, campo, operador, valor1, valor2;
};

// Picks an item of a drop-down list as a person does.
void choose(TDBComboBox* box, const std::string& text) {
    QComboBox* combo = box->ComboBox();
    const int index = combo->findText(qs(text));
    ASSERT_GE(index, 0) << text;
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// Clicks into the box, selects its text and types over it.
void typeInto(TDBEdit* edit, const std::string& text) {
    QTest::mouseClick(edit->LineEdit(), Qt::LeftButton);
    edit->SetFocus();
    edit->LineEdit()->selectAll();
    if (text.empty()) {
        QTest::keyClick(edit->LineEdit(), Qt::Key_Backspace);
    } else {
        testing::TypeText(text);
    }
}

void press(TDBNavigator* navigator, TNavigateBtn button) {
    QTest::mouseClick(navigator->Button(button), Qt::LeftButton);
}

// Fills a row through the controls of the grid's current row, as a person does.
void fill(TF_FiltroGlobal2& dialog, const Linha& linha) {
    if (!linha.conector.empty()) choose(dialog.DBComboBox3, linha.conector);
    if (!linha.campo.empty()) choose(dialog.DBComboBox1, linha.campo);
    if (!linha.operador.empty()) choose(dialog.DBComboBox2, linha.operador);
    if (!linha.valor1.empty()) typeInto(dialog.DBEdit1, linha.valor1);
    if (!linha.valor2.empty()) typeInto(dialog.DBEdit2, linha.valor2);
}

// Adds rows in order before the current one: the navigator inserts at the current row, so the
// last comes first.
void addRows(TF_FiltroGlobal2& dialog, const std::vector<Linha>& linhas) {
    for (auto it = linhas.rbegin(); it != linhas.rend(); ++it) {
        press(dialog.DBNavigator1, TNavigateBtn::Insert);
        fill(dialog, *it);
    }
}

void deleteAllRows(TF_FiltroGlobal2& dialog) {
    dialog.Q_Criterio.first();
    while (!dialog.Q_Criterio.isEmpty())
        press(dialog.DBNavigator1, TNavigateBtn::Delete);
}

class Filtro : public ::testing::Test {
  protected:
    void SetUp() override {
        demo.host().executeScript(kTabelaFiltro);
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
    }
    void TearDown() override {
        if (browse) Free(browse);
        Application::Instance().SetOnException(nullptr);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }

    void open(const std::vector<std::string>& lista) {
        browse = Create<TF_TesteFiltro>(&Application::Instance(), lista);
        if (lista == kListaComParametro)
            browse->MainTable.paramByName("PVALOR_MAXIMO").setAsFloat(50);
        browse->Show();
    }
    void openPayments() {
        db::StringList lines;
        lines.setText(payment::kMainTableSql);
        open(lines.lines());
    }

    // Runs the filter command; `act` works in the dialog, which then ends with OK, Cancel, or
    // as `act` left it. Messages expected are answered OK.
    enum class Fim { Ok, Cancela, ComoFicou };
    void filter(const std::function<void(TF_FiltroGlobal2&)>& act, Fim fim = Fim::Ok,
                const std::vector<std::string>& messages = {}) {
        ScriptedUser user;
        user.InWindow("TF_FiltroGlobal2", [&](TForm& form) {
            auto& dialog = dynamic_cast<TF_FiltroGlobal2&>(form);
            act(dialog);
            if (fim == Fim::Ok) dialog.B_OK->Click();
            if (fim == Fim::Cancela) dialog.B_Cancela->Click();
        });
        for (const std::string& message : messages)
            user.Answer(message, mrOk);
        Application::Instance().Dispatch(browse->B_Filtro, [this] { browse->B_Filtro->Click(); });
        EXPECT_TRUE(user.Done());
        seen = user.Seen();
        detailsOfLast = user.DetailsOfLast();
    }
    // Applies the rows as new criteria, after deleting those shown.
    void filterBy(const std::vector<Linha>& linhas, const std::vector<std::string>& messages = {}) {
        filter(
            [&](TF_FiltroGlobal2& dialog) {
                deleteAllRows(dialog);
                addRows(dialog, linhas);
            },
            Fim::Ok, messages);
    }

    std::vector<std::string> sql() { return browse->MainTable.sql().lines(); }
    // The rows of the list, as the values of its first column.
    std::vector<std::string> rows() {
        std::vector<std::string> ids;
        for (browse->MainTable.first(); !browse->MainTable.eof(); browse->MainTable.next())
            ids.push_back(browse->MainTable.field(0).asString());
        return ids;
    }
    // The remembered criteria as rows.
    std::vector<std::vector<std::string>> remembered() {
        std::vector<std::vector<std::string>> out;
        db::Query& q = browse->Q_Criterio_Filtro2;
        if (!q.active()) return out;
        for (q.first(); !q.eof(); q.next()) {
            std::vector<std::string> row;
            for (int i = 0; i < q.fieldCount(); ++i)
                row.push_back(q.field(i).asString());
            out.push_back(row);
        }
        return out;
    }
    std::int64_t tableRows() {
        return demo.host().scalar("SELECT COUNT(*) FROM VIRNO.TESTE_FILTRO").asInteger();
    }

    testing::DemoSession demo;
    std::vector<std::string> errors;
    std::vector<std::string> seen;
    std::string detailsOfLast;
    TF_TesteFiltro* browse = nullptr;
};

std::vector<std::string> Plus(std::vector<std::string> lines,
                              const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

const std::string kErro = std::string(kErroCriterio);

// ---------------------------------------------------------------------------------------------
// The lines a filter writes, and the rows it leaves.

struct CasoFiltro {
    const char* nome;
    std::vector<Linha> linhas;
    std::vector<std::string> escritas;  // the criterion lines after "WHERE "
    std::vector<std::string> ids;
};

TEST_F(Filtro, CriteriaBecomeTheWherePartAndFilterTheList) {
    const std::vector<CasoFiltro> casos = {
        {"contendo keeps the case typed",
         {{"E", "NOME", "CONTENDO", "et", ""}},
         {"  \"NOME\" LIKE '%et%'"},
         {"2"}},
        {"iniciado and finalizado",
         {{"E", "NOME", "INICIADO", "A", ""}, {"OU", "NOME", "FINALIZADO", "n", ""}},
         {"  \"NOME\" LIKE 'A%'", "OR  \"NOME\" LIKE '%n'"},
         {"1", "3", "5", "6"}},
        {"the first connector has no effect",
         {{"OU", "VALOR", "MAIOR", "30", ""}, {"E", "VALOR", "MENOR", "60", ""}},
         {"  \"VALOR\" > 30", "AND  \"VALOR\" < 60"},
         {"4", "5"}},
        {"AND binds before OR",
         {{"E", "VALOR", "IGUAL", "10", ""},
          {"OU", "VALOR", "MAIOR IGUAL", "60", ""},
          {"E", "VALOR", "MENOR IGUAL", "60", ""}},
         {"  \"VALOR\" = 10", "OR  \"VALOR\" >= 60", "AND  \"VALOR\" <= 60"},
         {"1", "6"}},
        {"nulo ignores its values",
         {{"E", "NOME", "NULO", "x", ""}},
         {"  \"NOME\" IS NULL "},
         {"4"}},
        {"diferente on a number",
         {{"E", "VALOR", "DIFERENTE", " 10 ", ""}, {"E", "ID", "MENOR", "4", ""}},
         {"  \"VALOR\" <> 10", "AND  \"ID\" < 4"},
         {"2", "3"}},
        {"dentro on numbers",
         {{"E", "VALOR", "DENTRO", "10, 30,70", ""}},
         {"  \"VALOR\" IN (10,30,70)"},
         {"1", "3", "7"}},
        {"dentro on texts with quotes",
         {{"E", "NOME", "DENTRO", "'A','B'", ""}},
         {"  \"NOME\" IN ('A','B')"},
         {"6", "7"}},
        {"dentro on texts without quotes means the same texts",
         {{"E", "NOME", "DENTRO", "A,B", ""}},
         {"  \"NOME\" IN ('A','B')"},
         {"6", "7"}},
        {"a quoted item keeps its comma and its quote",
         {{"E", "NOME", "DENTRO", "'A,B', 'O''Brien'", ""}},
         {"  \"NOME\" IN ('A,B','O''Brien')"},
         {"3", "5"}},
        {"entre on dates",
         {{"E", "DATA", "ENTRE", "01/02/2024", "29/02/2024"}},
         {"  \"DATA\" BETWEEN TO_DATE('01/02/2024', 'DD-MM-YYYY') AND "
          "TO_DATE('29/02/2024', 'DD-MM-YYYY')"},
         {"1", "2", "5"}},
        {"a date typed with one digit",
         {{"E", "DATA", "IGUAL", "1/3/2024", ""}},
         {"  \"DATA\" = TO_DATE('01/03/2024', 'DD-MM-YYYY')"},
         {"3"}},
        {"entre with an empty upper bound on text matches nothing",
         {{"E", "NOME", "ENTRE", "A", ""}},
         {"  \"NOME\" BETWEEN 'A' AND ''"},
         {}},
        {"a quote in a text value stays in the text",
         {{"E", "NOME", "IGUAL", "O'Brien", ""}},
         {"  \"NOME\" = 'O''Brien'"},
         {"3"}},
    };
    open(kListaTeste);
    for (const CasoFiltro& caso : casos) {
        SCOPED_TRACE(caso.nome);
        filterBy(caso.linhas);
        const std::vector<std::string> esperadas =
            Plus(Plus(kListaTeste, {kWhereMarker, std::string(kLinhaWhere)}), caso.escritas);
        EXPECT_EQ(sql(), esperadas);
        EXPECT_EQ(rows(), caso.ids);
        EXPECT_TRUE(seen.empty());
    }
}

// The catalogue's list: a text criterion, then a number one joined by "OU".
TEST_F(Filtro, ThePaymentMethodListTakesAFilter) {
    openPayments();
    const std::vector<std::string> base = sql();
    filterBy({{"E", "DESCRICAO", "CONTENDO", "Cart", ""}, {"OU", "ATIVO", "IGUAL", "0", ""}});
    EXPECT_EQ(sql(), Plus(base, {kWhereMarker, "WHERE ", "  \"DESCRICAO\" LIKE '%Cart%'",
                                 "OR  \"ATIVO\" = 0"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"103", "111"}));
    // A title click sorts below the filter; a second filter keeps one marker and one WHERE line.
    browse->CliqueTitulo("DESCRICAO");
    filterBy({{"E", "TIPO_PAGAMENTO", "MAIOR", "8", ""}});
    EXPECT_EQ(sql(), Plus(base, {kWhereMarker, "WHERE ", "  \"TIPO_PAGAMENTO\" > 8", kOrderByMarker,
                                 "ORDER BY \"DESCRICAO\""}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"108", "109", "107"}));
    // OK with no criteria removes the filter and keeps the sort.
    filterBy({});
    EXPECT_EQ(sql(), Plus(base, {kOrderByMarker, "ORDER BY \"DESCRICAO\""}));
    EXPECT_EQ(rows().size(), 11u);
    EXPECT_EQ(rows().front(), "108");  // "Boleto Bancário" sorts first
}

// A value holding a marker's text is found as typed; the filter, a title click and reading the
// list again (the catalogue's Localiza) each keep the statement's parts where they were.
TEST_F(Filtro, AMarkersTextInAValueIsOnlyAValue) {
    demo.host().execute(
        "INSERT INTO VIRNO.TESTE_FILTRO VALUES (8, 'a /* Clausula ORDER BY */', 80, NULL)");
    demo.host().execute(
        "INSERT INTO VIRNO.TESTE_FILTRO VALUES (9, '/* Clausula WHERE */', 90, NULL)");
    open(kListaTeste);
    filterBy({{"E", "NOME", "CONTENDO", "/* Clausula ORDER BY */", ""}});
    EXPECT_EQ(rows(), std::vector<std::string>{"8"});
    filterBy({{"E", "NOME", "IGUAL", "/* Clausula WHERE */", ""},
              {"OU", "NOME", "FINALIZADO", "/* Clausula ORDER BY */", ""}});
    const std::vector<std::string> filtrada =
        Plus(kListaTeste, {kWhereMarker, "WHERE ", "  \"NOME\" = '/* Clausula WHERE */'",
                           "OR  \"NOME\" LIKE '%/* Clausula ORDER BY */'"});
    EXPECT_EQ(sql(), filtrada);
    EXPECT_EQ(rows(), (std::vector<std::string>{"8", "9"}));
    browse->CliqueTitulo("NOME");
    EXPECT_EQ(sql(), Plus(filtrada, {kOrderByMarker, "ORDER BY \"NOME\""}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"9", "8"}));
    browse->MainTable.close();
    browse->MainTable.open();
    EXPECT_EQ(rows(), (std::vector<std::string>{"9", "8"}));
    // The next filter replaces the WHERE part only, and OK without criteria takes it away.
    filterBy({{"E", "ID", "MENOR", "3", ""}});
    EXPECT_EQ(sql(), Plus(kListaTeste, {kWhereMarker, "WHERE ", "  \"ID\" < 3", kOrderByMarker,
                                        "ORDER BY \"NOME\""}));
    filterBy({});
    EXPECT_EQ(sql(), Plus(kListaTeste, {kOrderByMarker, "ORDER BY \"NOME\""}));
    EXPECT_EQ(rows().size(), 9u);
}

// The error box of a refused filter carries the reason as its details: the value that is no
// number, or the database's own error when the test statement fails.
TEST_F(Filtro, ARefusedFilterSaysWhy) {
    open(kListaTeste);
    filterBy({{"E", "VALOR", "IGUAL", "dez", ""}}, {kErro});
    EXPECT_NE(detailsOfLast.find("dez"), std::string::npos) << detailsOfLast;

    auto* dialog = Create<TF_FiltroGlobal2>(&Application::Instance());
    db::Query test(common::kDataBase);
    test.sql().add("SELECT NO_SUCH_COLUMN FROM DUAL");
    EXPECT_FALSE(dialog->TestaSql(test));
    EXPECT_NE(dialog->MotivoTeste.find("ORA-00904"), std::string::npos) << dialog->MotivoTeste;
    test.sql().setText("SELECT 1 FROM DUAL");
    EXPECT_TRUE(dialog->TestaSql(test));
    EXPECT_EQ(dialog->MotivoTeste, "");
    EXPECT_FALSE(test.active());
    Free(dialog);
}

// Esc in any control of the dialog ends it as Cancela: the list and the remembered criteria stay.
TEST_F(Filtro, EscCancelsTheDialog) {
    open(kListaTeste);
    filterBy({{"E", "ID", "MENOR", "3", ""}});
    const std::vector<std::string> antes = sql();
    const auto lembrados = remembered();
    bool aberto = true;
    filter(
        [&](TF_FiltroGlobal2& dialog) {
            deleteAllRows(dialog);
            addRows(dialog, {{"E", "ID", "MAIOR", "5", ""}});
            dialog.DBEdit1->SetFocus();
            testing::PressKey(Qt::Key_Escape);
            aberto = dialog.Showing();
            if (aberto) dialog.B_Cancela->Click();
        },
        Fim::ComoFicou);
    EXPECT_FALSE(aberto);
    EXPECT_EQ(sql(), antes);
    EXPECT_EQ(remembered(), lembrados);
}

// Opening and cancelling the filter many times leaves little behind once the dialogs are gone:
// the style's pictures of each dialog's controls go with it (73 KB an opening before, held by
// Qt's pixmap cache up to its limit); what stays, about 3 KB an opening, are the names of those
// pictures, which Qt's cache keeps after it is cleared.
TEST_F(Filtro, OpeningsLeaveNoMemoryBehind) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "counts the heap through the address sanitizer";
#else
    open(kListaTeste);
    const auto openAndCancel = [this] {
        filter([](TF_FiltroGlobal2&) {}, Fim::Cancela);
        QApplication::processEvents();  // the dialog is freed from the event loop
    };
    for (int i = 0; i < 20; ++i)  // what the first openings load for good (fonts, statements)
        openAndCancel();
    const auto before = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
    constexpr int kOpenings = 100;
    for (int i = 0; i < kOpenings; ++i)
        openAndCancel();
    const auto after = static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
    constexpr std::int64_t kMostBytesAnOpening = 500;
    EXPECT_LT(after - before, kOpenings * kMostBytesAnOpening)
        << (after - before) / kOpenings << " bytes an opening";
#endif
}

// A marker on the statement's first line is the caller's text, not a marker: the filter writes
// its part after the whole base.
TEST_F(Filtro, AMarkerOnTheFirstLineBelongsToTheBase) {
    const std::vector<std::string> base = Plus({kWhereMarker}, kListaTeste);
    open(base);
    filterBy({{"E", "ID", "MENOR", "3", ""}});
    EXPECT_EQ(sql(), Plus(base, {kWhereMarker, "WHERE ", "  \"ID\" < 3"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "2"}));
}

// ---------------------------------------------------------------------------------------------
// Values a user types never change what the statement does.

struct Tentativa {
    const char* nome;
    Linha linha;
    bool aplicada;                 // a filter that stands, or the message
    std::vector<std::string> ids;  // when it stands
};

TEST_F(Filtro, TypedValuesNeverBecomeSql) {
    const std::vector<Tentativa> tentativas = {
        {"an OR on a number column", {"E", "VALOR", "IGUAL", "1 OR 1=1", ""}, false, {}},
        {"a closed quote on a text column", {"E", "NOME", "IGUAL", "x' OR 'a'='a", ""}, true, {}},
        {"a closed quote inside contendo", {"E", "NOME", "CONTENDO", "' OR '1'='1", ""}, true, {}},
        {"a closed list on numbers", {"E", "VALOR", "DENTRO", "10) OR (1=1", ""}, false, {}},
        {"a quoted item on numbers", {"E", "VALOR", "DENTRO", "'10'", ""}, false, {}},
        {"an empty item", {"E", "VALOR", "DENTRO", "10,,20", ""}, false, {}},
        {"a list ending in a comma", {"E", "VALOR", "DENTRO", "10,", ""}, false, {}},
        {"an unclosed quoted item", {"E", "NOME", "DENTRO", "'A", ""}, false, {}},
        {"text after a quoted item", {"E", "NOME", "DENTRO", "'A' OR 1=1", ""}, false, {}},
        {"a closed list on texts", {"E", "NOME", "DENTRO", "A') OR ('a'='a", ""}, true, {}},
        {"a second statement",
         {"E", "VALOR", "IGUAL", "1; DELETE VIRNO.TESTE_FILTRO", ""},
         false,
         {}},
        {"a comment", {"E", "VALOR", "MAIOR", "0 --", ""}, false, {}},
        {"an upper bound of entre", {"E", "VALOR", "ENTRE", "10", "20 OR 1=1"}, false, {}},
        {"a number written as an expression", {"E", "VALOR", "IGUAL", "5+5", ""}, false, {}},
        {"a parameter inside a text", {"E", "NOME", "IGUAL", ":PVALOR", ""}, true, {}},
    };
    open(kListaTeste);
    for (const Tentativa& tentativa : tentativas) {
        SCOPED_TRACE(tentativa.nome);
        filterBy({{"E", "ID", "MENOR", "3", ""}});  // a filter that stands before each try
        const std::vector<std::string> antes = sql();
        filterBy({tentativa.linha},
                 tentativa.aplicada ? std::vector<std::string>{} : std::vector<std::string>{kErro});
        if (tentativa.aplicada) {
            EXPECT_NE(sql(), antes);
        } else {
            EXPECT_EQ(seen, std::vector<std::string>{"Erro|" + kErro});
            EXPECT_EQ(sql(), antes);
        }
        const std::vector<std::string> antesIds = {"1", "2"};
        EXPECT_EQ(rows(), tentativa.aplicada ? tentativa.ids : antesIds);
        EXPECT_EQ(tableRows(), 7);
    }
}

// Only a column of the list may be named, and it is written as a quoted name.
TEST_F(Filtro, OnlyColumnsOfTheListAreNamed) {
    open(kListaTeste);
    const std::vector<std::string> antes = sql();
    std::vector<std::string> colunas;
    filter(
        [&](TF_FiltroGlobal2& dialog) {
            colunas = dialog.DBComboBox1->Items();
            addRows(dialog, {{"E", "", "IGUAL", "1", ""}});
            dialog.Q_Criterio.edit();
            dialog.Q_Criterio.fieldByName("CAMPO").setAsString("ID\" = 1 OR \"ID");
            dialog.Q_Criterio.post();
        },
        Fim::Ok, {kErro});
    EXPECT_EQ(colunas, (std::vector<std::string>{"ID", "NOME", "VALOR", "DATA"}));
    EXPECT_EQ(sql(), antes);
    EXPECT_EQ(rows().size(), 7u);
}

// ---------------------------------------------------------------------------------------------
// The values written for each operator and each kind of column.

struct CasoValor {
    std::string_view operador;
    db::FieldKind kind;
    std::string valor1, valor2;
    std::string escrito;  // empty: refused
};

TEST(FiltroValores, EachOperatorWritesItsValueByTheColumnsKind) {
    using K = db::FieldKind;
    const std::vector<CasoValor> casos = {
        {kFiltroContendo, K::Text, " ab ", "", "'%ab%'"},
        {kFiltroIniciado, K::Text, "ab", "", "'ab%'"},
        {kFiltroFinalizado, K::Text, "ab", "", "'%ab'"},
        {kFiltroIgual, K::Text, "it's", "", "'it''s'"},
        {kFiltroIgual, K::Float, "-1.5", "", "-1.5"},
        {kFiltroIgual, K::Integer, "7", "", "7"},
        {kFiltroIgual, K::Float, "", "", ""},
        {kFiltroIgual, K::Float, "1e3", "", ""},
        {kFiltroIgual, K::Float, "1.2.3", "", ""},
        {kFiltroContendo, K::Float, "1", "", ""},
        {kFiltroMaior, K::DateTime, "29/02/2024", "", "TO_DATE('29/02/2024', 'DD-MM-YYYY')"},
        {kFiltroDentro, K::Float, "1,2,3", "", "(1,2,3)"},
        {kFiltroDentro, K::Text, " 'x''y' , z ", "", "('x''y','z')"},
        {kFiltroDentro, K::DateTime, "01/02/2024, 02/02/2024", "",
         "(TO_DATE('01/02/2024', 'DD-MM-YYYY'),TO_DATE('02/02/2024', 'DD-MM-YYYY'))"},
        {kFiltroDentro, K::DateTime, "01/02/2024, x", "", ""},
        {kFiltroDentro, K::Text, "", "", ""},
        {kFiltroEntre, K::Float, "1", "2", "1 AND 2"},
        {kFiltroEntre, K::Text, "a", " ", "'a' AND ''"},
        {kFiltroNulo, K::Float, "x", "y", ""},
        {kFiltroDiferente, K::Float, "3", "", "3"},
        {kFiltroMenor, K::Float, "3", "", "3"},
        {kFiltroMenorIgual, K::Float, "3", "", "3"},
        {kFiltroMaiorIgual, K::Float, "3", "", "3"},
    };
    for (const CasoValor& caso : casos) {
        SCOPED_TRACE(std::string(caso.operador) + " " + caso.valor1);
        const Operador& operador = OperadorDaPalavra(std::string(caso.operador));
        const bool nulo = caso.operador == kFiltroNulo;
        if (caso.escrito.empty() && !nulo) {
            EXPECT_THROW(TextoValor(operador, caso.kind, caso.valor1, caso.valor2),
                         CriterioInvalido);
        } else {
            EXPECT_EQ(TextoValor(operador, caso.kind, caso.valor1, caso.valor2), caso.escrito);
        }
    }
    EXPECT_THROW(OperadorDaPalavra("LIKE"), CriterioInvalido);
    // A value of a date column that is not a date is a date error, also with wildcards.
    EXPECT_THROW(TextoValor(OperadorDaPalavra("IGUAL"), K::DateTime, "31/02/2024", ""),
                 DataInvalida);
    EXPECT_THROW(TextoValor(OperadorDaPalavra("CONTENDO"), K::DateTime, "01/02/2024", ""),
                 DataInvalida);
    EXPECT_THROW(TextoValor(OperadorDaPalavra("ENTRE"), K::DateTime, "01/02/2024", "x"),
                 DataInvalida);
    // The operator list, in its order.
    std::vector<std::string_view> palavras;
    for (const Operador& o : kOperadores)
        palavras.push_back(o.palavra);
    EXPECT_TRUE(std::is_sorted(palavras.begin(), palavras.end()));
    EXPECT_EQ(palavras.size(), 12u);
}

// ---------------------------------------------------------------------------------------------
// Failures and what stays.

TEST_F(Filtro, AnInvalidDateStopsTheCommandWithItsMessage) {
    open(kListaTeste);
    filterBy({{"E", "VALOR", "IGUAL", "10", ""}});
    const std::vector<std::string> antes = sql();
    const auto lembrados = remembered();
    // The last: a number the test would refuse, before the bad date of a later row.
    const std::vector<std::vector<Linha>> casos = {
        {{"E", "DATA", "IGUAL", "30/02/2024", ""}},
        {{"E", "DATA", "ENTRE", "01/02/2024", "x"}},
        {{"E", "DATA", "INICIADO", "01/02/2024", ""}},
        {{"E", "VALOR", "IGUAL", "dez", ""}, {"E", "DATA", "IGUAL", "31/04/2024", ""}}};
    for (const std::vector<Linha>& linhas : casos) {
        SCOPED_TRACE(linhas.back().valor1 + " " + linhas.back().valor2);
        filterBy(linhas, {"Data Inválida!"});
        EXPECT_EQ(seen,
                  std::vector<std::string>{"Erro|Data Inválida!\n\rFormato válido : DD/MM/AAAA"});
        EXPECT_EQ(sql(), antes);
        EXPECT_EQ(rows(), (std::vector<std::string>{"1"}));
        EXPECT_EQ(remembered(), lembrados);
    }
}

TEST_F(Filtro, RememberedCriteriaLiveWhileTheWindowIsShown) {
    open(kListaTeste);
    filterBy({{"E", "VALOR", "MAIOR", "40", ""}, {"OU", "NOME", "IGUAL", "Alfa", ""}});
    const std::vector<std::vector<std::string>> aplicados = {{"E", "VALOR", "MAIOR", "40", ""},
                                                             {"OU", "NOME", "IGUAL", "Alfa", ""}};
    EXPECT_EQ(remembered(), aplicados);

    // Shown again on the next filter, in order.
    std::vector<Criterio> mostrados;
    filter(
        [&](TF_FiltroGlobal2& dialog) {
            for (dialog.Q_Criterio.first(); !dialog.Q_Criterio.eof(); dialog.Q_Criterio.next())
                mostrados.push_back({dialog.DBComboBox3->Text(), dialog.DBComboBox1->Text(),
                                     dialog.DBComboBox2->Text(), dialog.DBEdit1->Text(),
                                     dialog.DBEdit2->Text()});
            deleteAllRows(dialog);
        },
        Fim::Cancela);
    ASSERT_EQ(mostrados.size(), 2u);
    EXPECT_EQ(mostrados[1].campo, "NOME");
    EXPECT_EQ(mostrados[1].valor1, "Alfa");
    // Unchanged after Cancel, after the close box and after a failed test.
    EXPECT_EQ(remembered(), aplicados);
    const std::vector<std::string> antes = sql();
    filter(
        [](TF_FiltroGlobal2& dialog) {
            deleteAllRows(dialog);
            dialog.Widget()->close();  // the close box
        },
        Fim::ComoFicou);
    EXPECT_EQ(remembered(), aplicados);
    EXPECT_EQ(sql(), antes);
    filterBy({{"E", "VALOR", "IGUAL", "dez", ""}}, {kErro});
    EXPECT_EQ(remembered(), aplicados);
    EXPECT_EQ(sql(), antes);
    EXPECT_EQ(rows(), (std::vector<std::string>{"1", "5", "6", "7"}));

    // Forgotten when the window closes.
    browse->Close();
    browse->Show();
    EXPECT_TRUE(remembered().empty());
    int shownRows = 99;
    filter([&](TF_FiltroGlobal2& dialog) { shownRows = dialog.Q_Criterio.recordCount(); },
           Fim::Cancela);
    EXPECT_EQ(shownRows, 0);
}

TEST_F(Filtro, ListParametersKeepTheirValues) {
    open(kListaComParametro);
    filterBy({{"E", "NOME", "NULO", "", ""}, {"OU", "VALOR", "MAIOR", "30", ""}});
    EXPECT_DOUBLE_EQ(browse->MainTable.paramByName("PVALOR_MAXIMO").value().asDouble(), 50);
    EXPECT_EQ(rows(), (std::vector<std::string>{"4", "5"}));
    filterBy({{"E", "VALOR", "MAIOR", "40", ""}});
    EXPECT_EQ(rows(), (std::vector<std::string>{"5"}));
}

// ---------------------------------------------------------------------------------------------
// The rows and their controls.

TEST_F(Filtro, ANewRowTakesItsDefaults) {
    struct Caso {
        const std::vector<std::string>* lista;
        std::string primeira;
        bool aplicada;  // the unchanged row on that column
    };
    for (const Caso& caso :
         {Caso{&kListaTeste, "ID", false}, Caso{&kListaNomePrimeiro, "NOME", true}}) {
        SCOPED_TRACE(caso.primeira);
        open(*caso.lista);
        const std::vector<std::string> antes = sql();
        std::vector<std::string> novo;
        filter(
            [&](TF_FiltroGlobal2& dialog) {
                press(dialog.DBNavigator1, TNavigateBtn::Insert);
                novo = {dialog.DBComboBox3->Text(), dialog.DBComboBox1->Text(),
                        dialog.DBComboBox2->Text(), dialog.DBEdit1->Text()};
            },
            Fim::Ok, caso.aplicada ? std::vector<std::string>{} : std::vector<std::string>{kErro});
        EXPECT_EQ(novo, (std::vector<std::string>{"E", caso.primeira, "IGUAL", ""}));
        if (caso.aplicada) {
            EXPECT_EQ(sql().back(), "  \"NOME\" = ''");
            EXPECT_TRUE(rows().empty());
        } else {
            EXPECT_EQ(sql(), antes);
            EXPECT_EQ(rows().size(), 7u);
        }
        Free(browse);
        browse = nullptr;
    }
}

TEST_F(Filtro, TheOperatorRulesTheValueBoxes) {
    struct Caso {
        std::string operador;
        bool valor1Fica, valor2Fica;  // after the operator is picked
        bool valor1Editavel, valor2Editavel;
    };
    const std::vector<Caso> casos = {
        {"NULO", false, false, false, false},
        {"ENTRE", true, true, true, true},
        {"IGUAL", true, false, true, false},
        {"DENTRO", true, false, true, false},
    };
    open(kListaTeste);
    filter(
        [&](TF_FiltroGlobal2& dialog) {
            addRows(dialog, {{"E", "VALOR", "ENTRE", "", ""}});
            for (const Caso& caso : casos) {
                SCOPED_TRACE(caso.operador);
                choose(dialog.DBComboBox2, "ENTRE");
                typeInto(dialog.DBEdit1, "1");
                typeInto(dialog.DBEdit2, "2");
                dialog.DBComboBox2->SetFocus();  // leaving the box writes its text
                choose(dialog.DBComboBox2, caso.operador);
                EXPECT_EQ(dialog.DBEdit1->Text(), caso.valor1Fica ? "1" : "");
                EXPECT_EQ(dialog.DBEdit2->Text(), caso.valor2Fica ? "2" : "");
                QTest::mouseClick(dialog.DBEdit1->LineEdit(), Qt::LeftButton);
                EXPECT_EQ(dialog.DBEdit1->ReadOnly(), !caso.valor1Editavel);
                dialog.DBEdit2->SetFocus();  // entering the box applies the rule as well
                EXPECT_EQ(dialog.DBEdit2->ReadOnly(), !caso.valor2Editavel);
            }
        },
        Fim::Cancela);
}

// The dialog's layout, with two criteria: eight rows of 584 x 29 under a header of 35.
TEST_F(Filtro, TheDialogShowsItsRows) {
    open(kListaTeste);
    filter(
        [&](TF_FiltroGlobal2& dialog) {
            addRows(dialog, {{"E", "NOME", "CONTENDO", "Alfa", ""},
                             {"OU", "DATA", "ENTRE", "01/02/2024", "29/02/2024"}});
            EXPECT_EQ(dialog.ClientWidth(), 602);
            EXPECT_EQ(dialog.ClientHeight(), 309);
            EXPECT_EQ(dialog.DBCtrlGrid1->RowCount(), 8);
            EXPECT_EQ(dialog.DBCtrlGrid1->PanelHeight(), 29);
            EXPECT_EQ(dialog.DBCtrlGrid1->PanelWidth(), 584);
            EXPECT_EQ(dialog.Panel2->Height(), 35);
            EXPECT_FALSE(dialog.DBCtrlGrid1->PanelRect(1).isEmpty());
            EXPECT_EQ(dialog.DBComboBox2->Items().size(), 12u);
            if (const char* folder = std::getenv("VIRNO_FILTRO_PICTURE")) {
                dialog.Widget()->grab().save(QDir(folder).filePath("F_FiltroGlobal2.png"));
            }
        },
        Fim::Cancela);
}

}  // namespace
}  // namespace virno::framework
