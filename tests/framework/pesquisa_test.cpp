// The three lookup dialogs over a small test table, driven through the seam as a person would.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>

#include "framework/C_EntryGrid5.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "tests/support/demo_session.h"
#include "tests/support/scripted_user.h"
#include "toolkit/application.h"

namespace virno::framework {
namespace {

using namespace toolkit;
using testing::PressKey;
using testing::ScriptedUser;
using testing::TypeText;

// Names with quotes, a quoted condition and the markers' text, beside plain ones; one without a
// name. Of the names, "Beta Gama" (6) comes first sorted by name; "Carteira" (1) by code.
const char* const kTabela = R"(
    CREATE TABLE VIRNO.TESTE_PESQUISA (CODIGO NUMBER NOT NULL, NOME VARCHAR2(40));
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (1, 'Carteira');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (2, 'Cartão de Crédito');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (3, 'Cheque');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (4, 'O''Brien');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (5, 'x'' OR ''1''=''1');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (6, 'Beta Gama');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (7, 'carteira velha');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (8, 'Z /* Clausula WHERE */');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (9, 'o''brien');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (10, 'x'' or ''1''=''1');
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (11, NULL);
    INSERT INTO VIRNO.TESTE_PESQUISA VALUES (12, 'Z /* Clausula WHERE */ 2');
)";
// Every row but code 11, whose NOME is null; an empty Contendo word matches exactly these, since
// LIKE never matches a null.
constexpr int kLinhasComNome = 11;

// A caller's statement with display names and an order of its own inside.
const char* const kSql =
    "SELECT CODIGO \"Código\", NOME \"Nome\" FROM VIRNO.TESTE_PESQUISA ORDER BY CODIGO";
// The same without the row that has no name (where a null sorts depends on the database).
const char* const kSqlNomes =
    "SELECT CODIGO \"Código\", NOME \"Nome\" FROM VIRNO.TESTE_PESQUISA WHERE NOME IS NOT NULL";
// ROWID first, so the column list starts with the column variant 5 hides and variant 2 shows.
const char* const kSqlComRowId = "SELECT ROWID, CODIGO, NOME FROM VIRNO.TESTE_PESQUISA";

// The values variant 5's Open takes as its operator, starting at 1; variant 2's Open takes a plain
// int, and there 1 is Contendo.
enum Operador { Iniciado = 1, Finalizado, Contendo, Igual };
// Which case-mode radio button setCase checks.
enum class Caixa { Maiuscula, Minuscula, Identica };

// The code a lookup returned or a row holds; none for null.
std::optional<std::int64_t> code(const engine::Value& value) {
    if (value.isNull()) return std::nullopt;
    return value.asInteger();
}

// Field 0 is the code in kSql and kSqlNomes; an empty query gives no code, so a search that leaves
// no rows compares equal to {}.
std::optional<std::int64_t> currentCode(db::Query& query) {
    return query.isEmpty() ? std::nullopt : code(query.field(0).value());
}

// Count exact lines and, below, lines starting with a prefix (rfind from position 0 can only match
// there), to show a search wrote each marker and clause once.
size_t linesEqual(const db::StringList& sql, std::string_view line) {
    return static_cast<size_t>(std::count(sql.lines().begin(), sql.lines().end(), line));
}
size_t linesStarting(const db::StringList& sql, std::string_view start) {
    return static_cast<size_t>(
        std::count_if(sql.lines().begin(), sql.lines().end(),
                      [&](const std::string& l) { return l.rfind(start, 0) == 0; }));
}

bool hasFocus(TControl* control) {
    QWidget* focus = QApplication::focusWidget();
    // Controls wrap inner widgets such as a line edit or a table view, so the focus counts when it
    // is on the control's widget or anything inside it.
    return focus && (focus == control->Widget() || control->Widget()->isAncestorOf(focus));
}

// Types the word over whatever the search box offers.
void typeWord(TEdit* edit, const std::string& word) {
    // The word replaces the box's text through key presses, so the box reacts as to typing; that
    // is how B_Localiza gets enabled in the carry-over test.
    edit->SetFocus();
    edit->LineEdit()->selectAll();
    PressKey(Qt::Key_Backspace);
    TypeText(word);
}

void clickTitle(TDBGrid* grid, int column) {
    QTableView* view = grid->TableView();
    // Five pixels into the column's title section, measured from its left edge in the header's
    // viewport.
    QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(view->horizontalHeader()->sectionViewportPosition(column) + 5, 5));
}

class Pesquisa : public ::testing::Test {
  protected:
    void SetUp() override {
        demo.host().executeScript(kTabela);
        // Exceptions reaching the application are collected instead of shown; tests expect none
        // unless they count them, as the ROWID test does.
        Application::Instance().SetOnException(
            [this](TComponent*, const std::exception& e) { errors.push_back(e.what()); });
        dialog5 = Create<TF_PesquisaGlobal5>(&Application::Instance());
        dialog2 = Create<TF_PesquisaGlobal2>(&Application::Instance());
        dialog1 = Create<TF_PesquisaGlobal>(&Application::Instance());
    }
    void TearDown() override {
        Free(dialog5);
        Free(dialog2);
        Free(dialog1);
        // The handler captures this, so it is removed before the fixture goes.
        Application::Instance().SetOnException(nullptr);
    }

    void setCase(Caixa caixa, TRadioButton* maiuscula, TRadioButton* minuscula,
                 TRadioButton* identica) {
        (caixa == Caixa::Maiuscula   ? maiuscula
         : caixa == Caixa::Minuscula ? minuscula
                                     : identica)
            ->SetChecked(true);
    }

    testing::DemoSession demo;
    std::vector<std::string> errors;
    TF_PesquisaGlobal5* dialog5 = nullptr;
    TF_PesquisaGlobal2* dialog2 = nullptr;
    TF_PesquisaGlobal* dialog1 = nullptr;
};

// What one search in variant 5 came to: whether it confirmed by itself, the rows it left, the
// current row, where the focus stayed, and what Open returned (OK pressed when it stayed open).
struct Outcome {
    bool closedBySearch = false;
    int rows = 0;
    std::optional<std::int64_t> current;
    bool focusInWord = false;
    std::optional<std::int64_t> result;
};

TEST_F(Pesquisa, SearchesOfVariant5) {
    const struct {
        const char* what;
        Caixa caixa;
        Operador operador;
        const char* word;
        int rows;
        std::optional<std::int64_t> current;
    } cases[] = {
        {"one row confirms by itself", Caixa::Maiuscula, Iniciado, "cheq", 1, 3},
        {"several rows stay, the first current", Caixa::Maiuscula, Contendo, "cart", 3, 1},
        {"no row: an empty list, OK gives null", Caixa::Maiuscula, Contendo, "zzz", 0, {}},
        {"the word is trimmed", Caixa::Maiuscula, Igual, "  cheque  ", 1, 3},
        {"inner blanks stay", Caixa::Maiuscula, Igual, "beta gama", 1, 6},
        {"two inner blanks are two", Caixa::Maiuscula, Igual, "beta  gama", 0, {}},
        {"ends with", Caixa::Maiuscula, Finalizado, "QUE", 1, 3},
        {"lower case on both sides", Caixa::Minuscula, Contendo, "CARTEIRA", 2, 1},
        {"identical: as typed", Caixa::Identica, Contendo, "carteira", 1, 7},
        {"identical: other case", Caixa::Identica, Iniciado, "Cart", 2, 1},
        {"an empty word contains every name", Caixa::Maiuscula, Contendo, "", kLinhasComNome, 1},
        {"a quote matches literally", Caixa::Identica, Igual, "O'Brien", 1, 4},
        {"a quoted condition matches literally", Caixa::Identica, Igual, "x' OR '1'='1", 1, 5},
        {"a quoted condition upper-cased", Caixa::Maiuscula, Contendo, "x' or '1'='1", 2, 5},
        {"the markers' text is a word", Caixa::Identica, Finalizado, "/* Clausula WHERE */", 1, 8},
        {"accented letters raised as the column", Caixa::Maiuscula, Contendo, "cartão de", 1, 2},
        {"accented letters lowered as the column", Caixa::Minuscula, Iniciado, "CARTÃO DE", 1, 2},
    };
    // Each case picks a case mode and operator, types the word and presses Return. With one row
    // the dialog confirms and closes by itself; otherwise OK is pressed and Open returns the
    // current row, or null with no rows. E.g. Contendo "cart" in upper case finds Carteira, Cartão
    // de Crédito and carteira velha, codes 1, 2 and 7, with 1 current.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Outcome seen;
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal5", [&](TForm& f) {
            setCase(k.caixa, dialog5->RadioMaiuscula, dialog5->RadioMinuscula,
                    dialog5->RadioIdentico);
            typeWord(dialog5->Word_Search, k.word);
            PressKey(Qt::Key_Return);
            seen.closedBySearch = !f.Showing();
            // Once the dialog has closed the query is not counted; the single row is the one left
            // current.
            seen.rows = seen.closedBySearch ? 1 : dialog5->Query.recordCount();
            seen.current = currentCode(dialog5->Query);
            seen.focusInWord = hasFocus(dialog5->Word_Search);
            if (f.Showing()) dialog5->B_OK->Click();
        });
        // Returns column 1, the code, searching column 2, the name; the scripted window runs while
        // Open shows the dialog, so seen is filled before Open returns.
        seen.result = code(dialog5->Open(kSql, 1, 2, k.operador, true, ""));
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
        EXPECT_EQ(seen.closedBySearch, k.rows == 1);
        EXPECT_EQ(seen.rows, k.rows);
        EXPECT_EQ(seen.current, k.current);
        EXPECT_EQ(seen.result, k.current);
        // Only while the dialog stays open is the focus left in the word box for another try.
        if (k.rows != 1) {
            EXPECT_TRUE(seen.focusInWord);
        }
        // One marker pair, one WHERE line between them, and the caller's statement untouched.
        const db::StringList& sql = dialog5->Query.sql();
        EXPECT_EQ(linesEqual(sql, kWhereMarker), 1u);
        EXPECT_EQ(linesEqual(sql, kOrderByMarker), 1u);
        EXPECT_EQ(linesStarting(sql, "WHERE "), 1u);
        EXPECT_EQ(sql[1], kSql);
    }
}

TEST_F(Pesquisa, SearchingTwiceSortingAndSearchingAgainKeepsOneOfEachLine) {
    std::optional<std::int64_t> byName, afterSearch;
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        dialog5->RadioIdentico->SetChecked(true);
        // Rows 8 and 12 end with the markers' text; the upper-case Contendo search for "e" then
        // replaces that WHERE line.
        typeWord(dialog5->Word_Search, "/* Clausula WHERE */");  // rows 8 and 12
        PressKey(Qt::Key_Return);
        dialog5->RadioMaiuscula->SetChecked(true);
        typeWord(dialog5->Word_Search, "e");
        PressKey(Qt::Key_Return);
        // Title 1 is "Nome", so Beta Gama (6) becomes current.
        clickTitle(dialog5->DBGrid1, 1);
        byName = currentCode(dialog5->Query);
        PressKey(Qt::Key_F3);  // the same search again, from the menu's shortcut
        afterSearch = currentCode(dialog5->Query);
        dialog5->B_Cancela->Click();
    });
    EXPECT_TRUE(dialog5->Open(kSql, 1, 2, Contendo, true, "").isNull());
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(byName, 6);       // "Beta Gama": sorted by name
    EXPECT_EQ(afterSearch, 6);  // a later search keeps the order
    const std::vector<std::string>& lines = dialog5->Query.sql().lines();
    // The caller's statement wrapped in three lines, then each marker followed by its single
    // clause: the second search replaced the first one's WHERE line and kept the title's ORDER BY.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3], kWhereMarker);
    EXPECT_EQ(lines[4], "WHERE Upper(\"Nome\") LIKE '%E%' ");
    EXPECT_EQ(lines[5], kOrderByMarker);
    EXPECT_EQ(lines[6], "ORDER BY \"Nome\"");
}

TEST_F(Pesquisa, AFirstOrderThatATitleClickReplaces) {
    std::optional<std::int64_t> first, byCode;
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        first = currentCode(dialog5->Query);
        clickTitle(dialog5->DBGrid1, 0);
        byCode = currentCode(dialog5->Query);
        dialog5->B_Cancela->Click();
    });
    // The last argument is a first order by the "Nome" column, given with blanks around it; it
    // puts Beta Gama (6) first, and a click on the code title replaces it, leaving one ORDER BY
    // line.
    dialog5->Open(kSqlNomes, 1, 2, Contendo, true, "  Nome ");
    EXPECT_EQ(first, 6);
    EXPECT_EQ(byCode, 1);
    EXPECT_EQ(linesStarting(dialog5->Query.sql(), "ORDER BY "), 1u);
}

TEST_F(Pesquisa, CancelAndTheCloseBoxReturnNull) {
    const struct {
        const char* what;
        std::function<void(TForm&)> leave;
    } cases[] = {
        {"Cancela", [&](TForm&) { dialog5->B_Cancela->Click(); }},
        {"close box", [](TForm& f) { f.Widget()->close(); }},
        {"Esc", [](TForm&) { PressKey(Qt::Key_Escape); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        bool closed = false;
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal5", [&](TForm& f) {
            dialog5->Query.next();  // another row current: still nothing is returned
            k.leave(f);
            closed = !f.Showing();
        });
        EXPECT_TRUE(dialog5->Open(kSql, 1, 2, Contendo, true, "").isNull());
        EXPECT_TRUE(closed);
    }
}

TEST_F(Pesquisa, DoubleClickAndEnterInTheGridConfirmTheCurrentRow) {
    const struct {
        const char* what;
        std::function<void()> confirm;
    } cases[] = {
        {"double click",
         [&] {
             QTableView* view = dialog5->DBGrid1->TableView();
             QApplication::processEvents();  // the view reads the rows it shows
             // Row index 1 in code order holds code 2, which both ways of confirming must return.
             const QPoint second = view->visualRect(view->model()->index(1, 1)).center();
             QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second);
             QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
         }},
        {"Enter",
         [&] {
             dialog5->DBGrid1->SetFocus();
             // Code 2 becomes current before Return confirms it.
             dialog5->Query.next();
             PressKey(Qt::Key_Return);
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal5", [&](TForm&) { k.confirm(); });
        EXPECT_EQ(code(dialog5->Open(kSql, 1, 2, Contendo, true, "")), 2);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST_F(Pesquisa, RowIdIsHiddenInVariant5AndShownInVariant2) {
    const struct {
        int campoInicial;
        std::string selected;
    } cases[] = {{3, "NOME"}, {2, "CODIGO"}, {1, ""}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.campoInicial);
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
            EXPECT_EQ(dialog5->ComboBox1->Items(), (std::vector<std::string>{"CODIGO", "NOME"}));
            EXPECT_EQ(dialog5->ComboBox1->Text(), k.selected);
            ASSERT_EQ(dialog5->DBGrid1->Columns().Count(), 3);
            // ROWID is hidden both in the grid's column and in the view, while NOME, the third
            // column, shows.
            EXPECT_FALSE(dialog5->DBGrid1->Columns()[0]->Visible());
            EXPECT_TRUE(dialog5->DBGrid1->TableView()->isColumnHidden(0));
            EXPECT_TRUE(dialog5->DBGrid1->Columns()[2]->Visible());
            dialog5->B_Cancela->Click();
        });
        dialog5->Open(kSqlComRowId, 2, k.campoInicial, Contendo, true, "");
    }
    // Without a column, a search is refused with its reason.
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        typeWord(dialog5->Word_Search, "x");
        PressKey(Qt::Key_Return);
        dialog5->B_Cancela->Click();
    });
    dialog5->Open(kSqlComRowId, 2, 1, Contendo, true, "");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], kNenhumaColuna);

    // Variant 2 lists ROWID and starts on it when given 1.
    user.InWindow("TF_PesquisaGlobal2", [&](TForm&) {
        EXPECT_EQ(dialog2->ComboBox1->Items(),
                  (std::vector<std::string>{"ROWID", "CODIGO", "NOME"}));
        EXPECT_EQ(dialog2->ComboBox1->Text(), "ROWID");
        EXPECT_TRUE(dialog2->DBGrid1->Columns()[0]->Visible());
        dialog2->B_Cancela->Click();
    });
    dialog2->Open(kSqlComRowId, 2, 1, 1, true);
}

TEST_F(Pesquisa, TheWordTheButtonAndTheCaseModeCarryOverToTheNextCall) {
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        // Localiza stays disabled while the word box is empty.
        EXPECT_FALSE(dialog5->B_Localiza->Enabled());
        dialog5->RadioMinuscula->SetChecked(true);
        typeWord(dialog5->Word_Search, "zzz");
        EXPECT_TRUE(dialog5->B_Localiza->Enabled());
        dialog5->B_Cancela->Click();
    });
    dialog5->Open(kSql, 1, 2, Contendo, true, "");
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        // The second call finds the word, the case mode and the enabled button as the first left
        // them, but takes the operator from its own call and shows every row, since the kept word
        // is not searched again.
        EXPECT_EQ(dialog5->Word_Search->LineEdit()->selectedText(), "zzz");  // typing replaces it
        EXPECT_TRUE(hasFocus(dialog5->Word_Search));
        EXPECT_TRUE(dialog5->B_Localiza->Enabled());
        EXPECT_TRUE(dialog5->RadioMinuscula->Checked());
        EXPECT_EQ(dialog5->ComboBox2->Text(), "Iniciado");  // the call's own operator
        EXPECT_EQ(dialog5->Query.recordCount(), 12);        // the word is offered, not applied
        dialog5->B_Cancela->Click();
    });
    dialog5->Open(kSql, 1, 2, Iniciado, true, "");

    // Without search: no search bar, no search command, the focus in the list.
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        EXPECT_FALSE(dialog5->Panel1->Visible());
        EXPECT_FALSE(dialog5->B_Localiza->Visible());
        EXPECT_FALSE(dialog5->Pesquisar1->Enabled());
        EXPECT_TRUE(hasFocus(dialog5->DBGrid1));
        dialog5->B_Cancela->Click();
    });
    dialog5->Open(kSql, 1, 2, Contendo, false, "");
    EXPECT_EQ(dialog5->Tag(), 0);
}

TEST_F(Pesquisa, Variant2SearchesWithoutConfirmingAndCasesOnlyTheWord) {
    const struct {
        const char* what;
        Caixa caixa;
        int operador;  // "Contendo" first
        const char* typed;
        int rows;
    } cases[] = {
        {"the column is not upper-cased", Caixa::Maiuscula, 1, "cart", 0},
        {"one row does not confirm", Caixa::Minuscula, 1, "carteira", 1},
        {"the first operator is Contendo", Caixa::Minuscula, 1, "e", 7},
        {"a quote matches literally", Caixa::Minuscula, 4, "o'brien", 1},
        {"a quoted condition matches literally", Caixa::Minuscula, 4, "x' or '1'='1", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        int rows = -1;
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal2", [&](TForm& f) {
            setCase(k.caixa, dialog2->RadioMaiuscula, dialog2->RadioMinuscula,
                    dialog2->RadioIdentico);
            typeWord(dialog2->Word_Search, k.typed);
            EXPECT_EQ(dialog2->Word_Search->Text(), AsciiUpper(k.typed));
            PressKey(Qt::Key_Return);
            // Unlike variant 5, one row left does not close the dialog.
            EXPECT_TRUE(f.Showing());
            rows = dialog2->Query.recordCount();
            dialog2->B_Cancela->Click();
        });
        EXPECT_TRUE(dialog2->Open(kSql, 1, 2, k.operador, true).isNull());
        EXPECT_TRUE(errors.empty()) << errors.front();
        errors.clear();
        EXPECT_EQ(rows, k.rows);
        // The WHERE line compares "Nome" itself, with no Upper around it.
        EXPECT_EQ(linesStarting(dialog2->Query.sql(), "WHERE \"Nome\" "), 1u);
    }
}

// A word holding a marker's text stays inside its WHERE line (the word is upper-cased as typed
// and the column compared as it is, so no row holds it): the next search replaces that line, and
// a title click writes its order after it.
TEST_F(Pesquisa, Variant2KeepsAMarkersTextInsideTheWord) {
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal2", [&](TForm&) {
        dialog2->RadioIdentico->SetChecked(true);
        typeWord(dialog2->Word_Search, "/* Clausula ORDER BY */");
        PressKey(Qt::Key_Return);
        EXPECT_EQ(dialog2->Query.recordCount(), 0);
        typeWord(dialog2->Word_Search, "*/");  // no letter: the word's case does not matter
        PressKey(Qt::Key_Return);
        EXPECT_EQ(dialog2->Query.recordCount(), 2);
        clickTitle(dialog2->DBGrid1, 0);
        EXPECT_EQ(currentCode(dialog2->Query), 8);
        dialog2->B_Cancela->Click();
    });
    EXPECT_TRUE(dialog2->Open(kSql, 1, 2, 1, true).isNull());
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The second WHERE line replaced the one holding the ORDER BY marker's text, and the sort went
    // after the marker rather than into the word.
    EXPECT_EQ(dialog2->Query.sql().lines(),
              (std::vector<std::string>{"SELECT * FROM (", kSql, ")", kWhereMarker,
                                        "WHERE \"Nome\" LIKE '%*/%' ", kOrderByMarker,
                                        "ORDER BY \"Código\""}));
}

TEST(LookupColumns, WidthsGiveWayWhereTheyDoNotFit) {
    const struct {
        std::vector<int> wanted;
        int available;
        std::vector<int> widths;
    } cases[] = {
        {{50, 80}, 200, {50, 80}},
        {{40, 300, 300}, 400, {40, 180, 180}},  // the narrow column keeps its width
        {{500}, 300, {300}},
        {{}, 100, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidthsWithin(c.wanted, c.available), c.widths);
    }
}

// A lookup's columns open as wide as their longest value (the Tipo column of the settlement kinds
// was cut), within the dialog's width.
TEST_F(Pesquisa, ColumnsOpenWideEnoughForTheirValues) {
    // Row 13's name is 38 W's, near the 40-character column, so its width shows whether the name
    // column opens for its longest value.
    demo.host().execute("INSERT INTO VIRNO.TESTE_PESQUISA VALUES (13, '" + std::string(38, 'W') +
                        "')");
    std::vector<int> widths;
    int nameWidth = 0;
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal5", [&](TForm&) {
        const QFontMetrics cells(dialog5->DBGrid1->Widget()->font());
        // Measured in the grid's own font: the width the cells need for that text.
        nameWidth = cells.horizontalAdvance(QString(38, 'W'));
        for (int i = 0; i < dialog5->DBGrid1->Columns().Count(); ++i)
            widths.push_back(dialog5->DBGrid1->Columns()[i]->Width());
        dialog5->B_Cancela->Click();
    });
    dialog5->Open(kSql, 1, 2, Contendo, true, "");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_GT(widths[1], nameWidth);
    EXPECT_LE(widths[0] + widths[1], dialog5->ClientWidth());
}

TEST_F(Pesquisa, Variant2ConfirmsWithEnterInTheGrid) {
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal2", [&](TForm&) {
        // Focus starts in the word box; the title click sorts by name so Beta Gama (6) comes
        // first, and Enter in the grid returns it.
        EXPECT_TRUE(hasFocus(dialog2->Word_Search));
        clickTitle(dialog2->DBGrid1, 1);
        dialog2->DBGrid1->SetFocus();
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(code(dialog2->Open(kSqlNomes, 1, 2, 1, true)), 6);
    // The sort stays in the statement as its last line.
    EXPECT_EQ(dialog2->Query.sql().lines().back(), "ORDER BY \"Nome\"");
}

// Each dialog kind as a long-word search meets it: how it opens, its search box and its case
// mode that keeps the word (variant 2's box upper-cases what is typed).
struct DialogKind {
    const char* window;
    std::function<void()> open;
    TEdit* word;
    db::Query* query;
    TRadioButton* caseMode;  // none for variant 1
};

// A word of `count` characters of `text` each, between blanks that the search trims.
std::string repeated(std::string_view text, int count) {
    // repeated("a", 3) gives " aaa ". The count is of pieces, so repeated("é", n) holds n
    // characters but 2n bytes in UTF-8, which lets the cases tell a character limit from a byte
    // limit.
    std::string word = " ";
    for (int i = 0; i < count; ++i)
        word += text;
    return word + " ";
}

// A word past the limit is refused with the dialog's error box before the statement changes; a
// word at the limit (counted in characters, not bytes) still searches. Without the limit the
// 100,000 accented characters (of which the box keeps 32,767 characters, some 65,000 bytes) would
// make the database refuse the LIKE pattern with its own error.
TEST_F(Pesquisa, AWordPastTheLimitIsRefusedAndTheListStays) {
    // Variant 1 reads its word through the :WordSearch parameter of the statement set here;
    // PermitePesquisa lets it search.
    dialog1->Query.sql().setText(
        "SELECT CODIGO, NOME FROM VIRNO.TESTE_PESQUISA\nWHERE UPPER(NOME) LIKE :WordSearch");
    dialog1->PermitePesquisa = true;
    const DialogKind kinds[] = {
        {"TF_PesquisaGlobal", [&] { dialog1->Open(); }, dialog1->Word_Search, &dialog1->Query,
         nullptr},
        {"TF_PesquisaGlobal2", [&] { dialog2->Open(kSql, 1, 2, 1, true); }, dialog2->Word_Search,
         &dialog2->Query, dialog2->RadioMinuscula},
        {"TF_PesquisaGlobal5", [&] { dialog5->Open(kSql, 1, 2, Contendo, true, ""); },
         dialog5->Word_Search, &dialog5->Query, dialog5->RadioMaiuscula},
    };
    const struct {
        const char* what;
        std::string word;
        bool refused;
    } cases[] = {
        {"100,000 characters", repeated("é", 100'000), true},
        {"one past the limit", repeated("a", kPesquisaMaximoCaracteres + 1), true},
        {"at the limit", repeated("é", kPesquisaMaximoCaracteres), false},
    };
    for (const DialogKind& kind : kinds) {
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(kind.window) + ": " + k.what);
            int rowsBefore = -1, rowsAfter = -1;
            std::string sqlBefore, sqlAfter, patternBefore, patternAfter;
            auto pattern = [&] {
                // The parameter's value as text, or an empty string when the query has no
                // parameter by that name.
                db::Param* param = kind.query->findParam(std::string(kParametroWordSearch));
                return param ? param->value().asText() : std::string();
            };
            auto search = [&](const std::string& word) {
                kind.word->SetFocus();
                // SetText puts the whole word in at once, even at 100,000 characters.
                kind.word->SetText(word);
                PressKey(Qt::Key_Return);
            };
            ScriptedUser user;
            user.InWindow(kind.window, [&](TForm& f) {
                if (kind.caseMode) kind.caseMode->SetChecked(true);
                // A first search leaves several rows, so a refused word can be seen to keep them.
                search("e");  // several rows
                rowsBefore = kind.query->recordCount();
                sqlBefore = kind.query->sql().text();
                patternBefore = pattern();
                // The expected error box is answered with OK; the answer must be set up before the
                // search that shows it.
                if (k.refused) user.Answer(TextoPesquisaMuitoLonga(), mrOk);
                search(k.word);
                EXPECT_TRUE(f.Showing());
                rowsAfter = kind.query->recordCount();
                sqlAfter = kind.query->sql().text();
                patternAfter = pattern();
                f.SetModalResult(mrCancel);
            });
            kind.open();
            EXPECT_TRUE(errors.empty()) << errors.front();
            errors.clear();
            EXPECT_GT(rowsBefore, 1);
            // A refused word leaves the row count, the statement and the parameter as the first
            // search set them; a word at the limit is searched and finds no name.
            if (k.refused) {
                EXPECT_EQ(rowsAfter, rowsBefore);
                EXPECT_EQ(sqlAfter, sqlBefore);
                EXPECT_EQ(patternAfter, patternBefore);
            } else {
                EXPECT_EQ(rowsAfter, 0);  // searched: no name holds the word
            }
        }
    }
}

class Pesquisa1 : public Pesquisa {
  protected:
    // Variant 1 filters on UPPER(NOME) with the :WordSearch parameter and returns column 1, the
    // code, unless a test sets ColunaRetorno otherwise.
    void SetUp() override {
        Pesquisa::SetUp();
        dialog1->Query.sql().setText(
            "SELECT CODIGO, NOME FROM VIRNO.TESTE_PESQUISA\nWHERE UPPER(NOME) LIKE :WordSearch");
        dialog1->ColunaRetorno = 1;
        dialog1->PermitePesquisa = true;
    }
};

TEST_F(Pesquisa1, SearchModesFillTheParameter) {
    const struct {
        TRadioButton* TF_PesquisaGlobal::*mode;
        const char* word;
        int rows;
    } cases[] = {
        {&TF_PesquisaGlobal::RadioButton1, "cart", 3},   // Conteúdo
        {&TF_PesquisaGlobal::RadioButton2, " car ", 3},  // Iniciado por, trimmed
        {&TF_PesquisaGlobal::RadioButton3, "que", 1},    // Finalizado por: no confirmation
        {&TF_PesquisaGlobal::RadioButton1, "o'brien", 2},
        {&TF_PesquisaGlobal::RadioButton1, "x' or '1'='1", 2},
        {&TF_PesquisaGlobal::RadioButton2, "cartão", 1},  // accented letters raised too
    };
    // RadioButton1 finds the word anywhere in the name, 2 at its start, 3 at its end; the word is
    // raised as the column is, so "o'brien" matches O'Brien and o'brien, and "cartão" only row 2.
    for (const auto& k : cases) {
        SCOPED_TRACE(k.word);
        int opened = -1, rows = -1;
        ScriptedUser user;
        user.InWindow("TF_PesquisaGlobal", [&](TForm& f) {
            EXPECT_EQ(dialog1->Word_Search->Text(), "");  // emptied at every show
            // Before any search the list holds every named row.
            opened = dialog1->Query.recordCount();
            (dialog1->*k.mode)->SetChecked(true);
            TypeText(k.word);
            PressKey(Qt::Key_Return);  // the search bar's menu: search, then the list
            EXPECT_TRUE(f.Showing());
            EXPECT_TRUE(hasFocus(dialog1->DBGrid1));
            rows = dialog1->Query.recordCount();
            dialog1->B_Cancela->Click();
        });
        dialog1->Open();
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(opened, kLinhasComNome);
        EXPECT_EQ(rows, k.rows);
    }
}

TEST_F(Pesquisa1, OkReturnsTheColumnAndKeepsTheRowCancelLeavesIt) {
    // Column 2 is NOME, so OK returns the name of the current row.
    dialog1->ColunaRetorno = 2;
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal", [&](TForm&) {
        // Row 2, "Cartão de Crédito", is current when Return confirms it.
        dialog1->Query.next();
        dialog1->DBGrid1->SetFocus();
        PressKey(Qt::Key_Return);
    });
    EXPECT_EQ(dialog1->Open(), engine::Value(std::string("Cartão de Crédito")));
    // ValoresRegistro holds each column of the confirmed row, the code first.
    ASSERT_EQ(dialog1->ValoresRegistro.size(), 2u);
    EXPECT_EQ(code(dialog1->ValoresRegistro[0]), 2);

    user.InWindow("TF_PesquisaGlobal", [&](TForm& f) { f.Widget()->close(); });
    EXPECT_TRUE(dialog1->Open().isNull());
    // The close box returns null and leaves ValoresRegistro as the last OK set it.
    EXPECT_EQ(code(dialog1->ValoresRegistro[0]), 2);
}

TEST_F(Pesquisa1, ASecondTitleClickGoesBackToTheNaturalOrder) {
    std::vector<std::optional<std::int64_t>> firsts;
    std::vector<std::string> statements;
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal", [&](TForm&) {
        // Three clicks on the name title: sorted by name (Beta Gama, 6, first), then back to the
        // statement's own order (code 1 first), then sorted again; each step keeps the :WordSearch
        // condition, so all 11 named rows stay.
        for (int click = 0; click < 3; ++click) {
            clickTitle(dialog1->DBGrid1, 1);
            firsts.push_back(currentCode(dialog1->Query));
            statements.push_back(dialog1->Query.sql().text());
            EXPECT_EQ(dialog1->Query.recordCount(), kLinhasComNome);  // the parameter kept
        }
        dialog1->B_Cancela->Click();
    });
    dialog1->Open();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(firsts, (std::vector<std::optional<std::int64_t>>{6, 1, 6}));
    // The second click takes the order away and keeps the condition; the third sorts again.
    EXPECT_EQ(statements[1].find("order by"), std::string::npos);
    EXPECT_NE(statements[1].find(" where UPPER(NOME) LIKE :WordSearch"), std::string::npos);
    // The expected text is the statement as the sort writes it, with lower-case "where" and "order
    // by".
    EXPECT_TRUE(statements[2].ends_with(" where UPPER(NOME) LIKE :WordSearch order by \"NOME\""));
}

TEST_F(Pesquisa1, ASortTheDatabaseRefusesBringsTheListBack) {
    // "where" inside a text: the routine cuts the statement there, and the database refuses it.
    const std::string sql =
        "SELECT CODIGO, NOME, 'somewhere' LUGAR FROM VIRNO.TESTE_PESQUISA\n"
        "WHERE UPPER(NOME) LIKE :WordSearch";
    dialog1->Query.sql().setText(sql);
    ScriptedUser user;
    user.InWindow("TF_PesquisaGlobal", [&](TForm&) {
        dialog1->Query.next();
        // The error box the failed sort shows is answered with OK; the statement and its 11 rows
        // come back as they were.
        user.Answer("Erro no filtro!", mrOk);
        clickTitle(dialog1->DBGrid1, 1);
        EXPECT_EQ(dialog1->Query.sql().text(), sql);
        EXPECT_EQ(dialog1->Query.recordCount(), kLinhasComNome);
        dialog1->B_Cancela->Click();
    });
    dialog1->Open();
    EXPECT_TRUE(errors.empty()) << errors.front();  // ended by the silent abort
}

}  // namespace
}  // namespace virno::framework
