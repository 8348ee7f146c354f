#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_text.h"
#include "db/list_statement.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

// What the three lookup dialogs (TF_PesquisaGlobal, TF_PesquisaGlobal2, TF_PesquisaGlobal5) have
// in common: the helpers of their searches and lists, and LookupDialog, the window they derive
// from, with its OK and Cancela buttons, its grid and the menu commands that click them.

namespace virno::framework {

// The helpers of statement texts (common/sql_text.h), as the lookup dialogs name them.
using common::AsciiLower;
using common::AsciiUpper;
using common::SqlTextLiteral;
using common::TextLower;
using common::TextUpper;
using common::TrimBlanks;

// What follows the column expression in a search's WHERE line: the operator and the word
// (without its leading and trailing blanks) as a text literal, then a blank. "Contendo",
// "Iniciado" and "Finalizado" compare with LIKE and wildcards around the word; any other
// operator compares with itself.
std::string PredicadoPesquisa(const std::string& operador, const std::string& palavra);

// The error box that refuses a search word too long, its limit written in.
std::string TextoPesquisaMuitoLonga();
// A search word longer than kPesquisaMaximoCaracteres (counted without its leading and trailing
// blanks) would make the database refuse the search with its own error: the error box
// TextoPesquisaMuitoLonga shows with OK instead, and the search ends with the silent abort before
// the statement changes, so the list stays as it was.
void RefuseOverlongWord(std::string_view word);

// The case of a search: the word upper-cased, lower-cased or as typed.
enum class CaixaPesquisa { Maiuscula, Minuscula, Identica };
std::string WordInCase(CaixaPesquisa caixa, const std::string& word);

// The caller's statement wrapped in an outer select, with an empty WHERE part and an ORDER BY
// part that sorts by `ordenarPor` when that is not blank.
db::ListStatement LookupStatement(const std::string& callerSql, const std::string& ordenarPor = {});
// Makes `whereLine` the WHERE part of the query's statement, in place of the previous one.
void WriteSearchLine(db::Query& query, const std::string& whereLine);

// The names of the open query's columns, in result order.
std::vector<std::string> ColumnNames(db::Query& query);
// The value of the 1-based column of the current row; null when the query has no row. Throws
// db::DbError for a column the rows do not hold.
engine::Value ColumnValue(db::Query& query, int coluna);

// How many rows the open query holds, counting no further than two; it stands on its first row
// afterwards.
enum class RowCount { None, One, Several };
RowCount CountUpToTwo(db::Query& query);

// The grid of a lookup dialog over `source`, filling the rest of the window: read-only, bold
// titles, one column for each result column, made anew at every open.
toolkit::TDBGrid* MakeLookupGrid(toolkit::TForm* form, db::DataSource* source, int tabOrder);
// The case mode that the dialog's three radio buttons choose.
CaixaPesquisa CaixaDe(const toolkit::TRadioButton* maiuscula,
                      const toolkit::TRadioButton* minuscula);
// The name of the column selected for the search; std::invalid_argument when none is.
std::string SearchColumn(const toolkit::TComboBox* columns);
// Offers the open query's columns for the search, the one at `campoInicial` (1-based, counted
// with the row address) selected. Without `rowIdToo` the row address is not offered, and no
// column is selected when it was the one at `campoInicial`.
void OfferColumns(toolkit::TComboBox* columns, db::Query& query, int campoInicial, bool rowIdToo);
// Shows the dialog modally and returns column `coluna` (1-based) of the row confirmed, or null;
// the query is closed afterwards, its statement kept.
engine::Value ConfirmedValue(toolkit::TForm& dialog, db::Query& query, int coluna);

// Leaves a menu item's shortcut to be shown in the menu only: the key goes on to the controls'
// own key handlers (Enter to the search box and to the grid).
void ShortcutShownOnly(toolkit::TMenuItem* item, std::initializer_list<toolkit::TControl*> in);

// Widths that fit within `available` pixels: as wanted when they do; otherwise the widths above an
// even share give up space in proportion, so that narrow columns keep theirs.
std::vector<int> WidthsWithin(std::vector<int> wanted, int available);

// A toolbar button of `width` pixels at the strip's next place.
toolkit::TSpeedButton* AddToolbarButton(ToolbarStrip& strip, std::string name,
                                        const std::string& caption, int width);

// The common ground of the lookup dialogs: a toolbar with OK and Cancela over the grid of the
// rows of Query, a search button of the dialog's own, and the menus' commands. A derived dialog
// makes the controls in its constructor, then wires them with the Wire and Build calls below.
class LookupDialog : public toolkit::TForm {
  public:
    LookupDialog(toolkit::TComponent* owner, std::string name);

    ToolbarStrip strip;
    toolkit::TSpeedButton* B_OK = nullptr;
    toolkit::TSpeedButton* B_Cancela = nullptr;
    toolkit::TDBGrid* DBGrid1 = nullptr;
    toolkit::TPopupMenu* PopupMenu1 = nullptr;  // the grid's (and the window's) context menu
    toolkit::TMenuItem* Pesquisar1 = nullptr;
    toolkit::TMenuItem* N1 = nullptr;  // a separator, where the dialog has one
    toolkit::TMenuItem* OK1 = nullptr;
    toolkit::TMenuItem* Cancela1 = nullptr;
    toolkit::TPopupMenu* PopupMenu2 = nullptr;  // the search bar's context menu

    db::Query Query{common::kDataBase};
    db::DataSource DataSource1{&Query};

    // OK and Cancela end the dialog with that modal result.
    virtual void B_OKClick(toolkit::TComponent* sender);
    virtual void B_CancelaClick(toolkit::TComponent* sender);
    // Sorts the list by the clicked column.
    virtual void DBGrid1TitleClick(toolkit::TColumn* Column) = 0;
    // A double click on a row, and the menu's OK, click B_OK; Cancela clicks B_Cancela.
    virtual void DBGrid1DblClick(toolkit::TComponent* sender);
    virtual void OK1Click(toolkit::TComponent* sender);
    virtual void Cancela1Click(toolkit::TComponent* sender);
    // Clicks the search button.
    virtual void Pesquisar1Click(toolkit::TComponent* sender);

  protected:
    // The button that searches: B_Pesquisa or B_Localiza.
    virtual toolkit::TSpeedButton* SearchButton() const = 0;
    // What the search bar's menu command does: the search, then the focus to the grid (a search
    // that ends the command by the silent abort leaves the focus where it was).
    void SearchThenFocusGrid();

    // Makes B_OK and B_Cancela, `width` pixels wide each, on `strip`, and wires them.
    void BuildOkAndCancel(int width);
    // Wires the grid's title click and double click to their handlers.
    void WireGrid();
    // The grid's context menu: Pesquisar1 with `searchCaption` (F3), a separator when asked, OK1
    // (Enter) and Cancela1 (Esc), wired.
    void BuildGridMenu(const std::string& searchCaption, bool separator);
    // Widens each shown column of the list to its title and its longest value among the first
    // rows, the columns together no wider than the dialog (the widest give way). Stays on the
    // first row.
    void FitColumns();
    // The search bar's context menu, shown on `shownOn`, with its one command (Enter), returned
    // for the dialog to wire.
    toolkit::TMenuItem* BuildSearchBarMenu(std::string name, const std::string& caption,
                                           toolkit::TControl* shownOn);
};

}  // namespace virno::framework
