#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "framework/C_PesquisaGlobal5_sql.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

namespace virno::framework {

// ---------------------------------------------------------------------------------------------
// What the lookup dialogs share.

// The helpers of statement texts (common/sql_text.h), as the lookup dialogs name them.
using common::AsciiLower;
using common::AsciiUpper;
using common::SqlTextLiteral;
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

// The caller's statement wrapped in an outer select, the two marker lines after it, and the
// ORDER BY line for `ordenarPor` when that is not blank.
void WrapLookupStatement(db::StringList& sql, const std::string& callerSql,
                         const std::string& ordenarPor = {});
// Puts `whereLine` between the markers in place of the previous one. Throws std::logic_error
// when the statement has no WHERE marker.
void WriteSearchLine(db::StringList& sql, const std::string& whereLine);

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
// Sorts the list by a column: its ORDER BY line replaced, the list read again.
void SortLookupBy(db::Query& query, const std::string& fieldName);
// Shows the dialog modally and returns column `coluna` (1-based) of the row confirmed, or null;
// the query is closed afterwards, its statement kept.
engine::Value ConfirmedValue(toolkit::TForm& dialog, db::Query& query, int coluna);

// Leaves a menu item's shortcut to be shown in the menu only: the key goes on to the controls'
// own key handlers (Enter to the search box and to the grid).
void ShortcutShownOnly(toolkit::TMenuItem* item, std::initializer_list<toolkit::TControl*> in);

// ---------------------------------------------------------------------------------------------

// The lookup dialog that the catalogue windows open: it lists the rows of the caller's statement,
// narrows them by a word searched in a chosen column, sorts them by a clicked title and returns
// one column of the confirmed row (null when the user cancels). Created once at library load;
// what a call does not reset (the search word, the case mode) carries over to the next call.
class TF_PesquisaGlobal5 : public toolkit::TForm {
  public:
    explicit TF_PesquisaGlobal5(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal5");
    std::string ClassName() const override { return "TF_PesquisaGlobal5"; }

    // Shows the rows of `Sql` modally and returns column `ColunaRetorno` (1-based) of the row
    // confirmed, or null. `CampoInicial` and `OperadorInicial` (1-based; the column counted with
    // a ROWID column) are the search column and operator offered; `OrdenarPor` a column to sort
    // by from the start (blank for none). A faulty statement throws before the dialog shows.
    engine::Value Open(const std::string& Sql, int ColunaRetorno, int CampoInicial,
                       int OperadorInicial, bool PermitePesquisa, const std::string& OrdenarPor);
    std::string Predicado(const std::string& Operador, const std::string& Palavra) const;

    ToolbarStrip strip;
    toolkit::TSpeedButton* B_OK;
    toolkit::TSpeedButton* B_Cancela;
    toolkit::TPanel* ToolButton1;  // the divider
    toolkit::TSpeedButton* B_Localiza;
    toolkit::TPanel* Panel1;  // the search bar
    toolkit::TComboBox* ComboBox1;
    toolkit::TComboBox* ComboBox2;
    toolkit::TEdit* Word_Search;
    toolkit::TRadioButton* RadioMaiuscula;
    toolkit::TRadioButton* RadioMinuscula;
    toolkit::TRadioButton* RadioIdentico;
    toolkit::TDBGrid* DBGrid1;
    toolkit::TPopupMenu* PopupMenu1;
    toolkit::TMenuItem *Pesquisar1, *N1, *OK1, *Cancela1;
    toolkit::TPopupMenu* PopupMenu2;
    toolkit::TMenuItem* Localizar1;

    db::Query Query{common::kDataBase};
    db::DataSource DataSource1{&Query};

    virtual void B_OKClick(toolkit::TComponent* sender);
    virtual void B_CancelaClick(toolkit::TComponent* sender);
    virtual void B_LocalizaClick(toolkit::TComponent* sender);
    virtual void DBGrid1TitleClick(toolkit::TColumn* Column);
    virtual void DBGrid1DblClick(toolkit::TComponent* sender);
    virtual void Word_SearchChange(toolkit::TComponent* sender);
    virtual void Word_SearchKeyDown(toolkit::TComponent* sender, int& Key,
                                    toolkit::ShiftState Shift);
    virtual void QueryAfterOpen(db::Query& DataSet);
    virtual void Pesquisar1Click(toolkit::TComponent* sender);
    virtual void OK1Click(toolkit::TComponent* sender);
    virtual void Cancela1Click(toolkit::TComponent* sender);
    virtual void Localizar1Click(toolkit::TComponent* sender);

  protected:
    void FormShow(toolkit::TComponent* sender) override;

  private:
    void BuildSearchBar();
    void BuildGrid();
    void BuildMenus();
    void ShowSearchBar(bool PermitePesquisa);
    std::string ColumnExpression(CaixaPesquisa caixa) const;
};

// The library-wide lookup dialog of this kind, made at library load (null before and after).
extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

}  // namespace virno::framework
