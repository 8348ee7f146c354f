#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "framework/C_PesquisaGlobal5_sql.h"
#include "framework/lookup_dialog.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

// The unit of the catalogue windows' lookup dialog, below; what the three lookup dialogs share is
// in lookup_dialog.h.

namespace virno::framework {

// The lookup dialog that the catalogue windows open: it lists the rows of the caller's statement,
// narrows them by a word searched in a chosen column, sorts them by a clicked title and returns
// one column of the confirmed row (null when the user cancels). Created once at library load;
// what a call does not reset (the search word, the case mode) carries over to the next call.
class TF_PesquisaGlobal5 : public LookupDialog {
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

    toolkit::TPanel* ToolButton1;  // the divider
    toolkit::TSpeedButton* B_Localiza;
    toolkit::TPanel* Panel1;  // the search bar
    toolkit::TComboBox* ComboBox1;
    toolkit::TComboBox* ComboBox2;
    toolkit::TEdit* Word_Search;
    toolkit::TRadioButton* RadioMaiuscula;
    toolkit::TRadioButton* RadioMinuscula;
    toolkit::TRadioButton* RadioIdentico;
    toolkit::TMenuItem* Localizar1;

    virtual void B_LocalizaClick(toolkit::TComponent* sender);
    void DBGrid1TitleClick(toolkit::TColumn* Column) override;
    virtual void Word_SearchChange(toolkit::TComponent* sender);
    virtual void Word_SearchKeyDown(toolkit::TComponent* sender, int& Key,
                                    toolkit::ShiftState Shift);
    virtual void QueryAfterOpen(db::Query& DataSet);
    virtual void Localizar1Click(toolkit::TComponent* sender);

  protected:
    void FormShow(toolkit::TComponent* sender) override;
    toolkit::TSpeedButton* SearchButton() const override { return B_Localiza; }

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
