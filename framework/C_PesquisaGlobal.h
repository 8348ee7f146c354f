#pragma once

#include <string>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "framework/C_PesquisaGlobal_sql.h"
#include "framework/lookup_dialog.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

// The oldest lookup dialog (TF_PesquisaGlobal), whose caller writes the statement and which only
// fills its search parameter, and the one-line title-click sort of classic grids it shares.

namespace virno::framework {

// Sorts the rows of a classic grid's query by a column: the statement becomes one line, its
// WHERE part kept, its ORDER BY part the column's; a click on the column the list is sorted by
// takes the order away. The parameters keep their values. When the database refuses the new
// statement, the error box "Erro no filtro!" shows, the previous statement and list come back
// and the command ends with the silent abort. Nothing happens without a query.
void OrdenaPorColuna(toolkit::TDBGrid* grid, toolkit::TColumn* column);

// The older lookup dialog: the caller writes the statement of Query, with the parameter
// WordSearch when search is allowed; the dialog fills that parameter with the search pattern and
// never rewrites the statement to search.
class TF_PesquisaGlobal : public LookupDialog {
  public:
    explicit TF_PesquisaGlobal(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal");
    std::string ClassName() const override { return "TF_PesquisaGlobal"; }

    // Shows the rows modally; on OK returns column ColunaRetorno (1-based) of the confirmed row
    // and puts all its values into ValoresRegistro; on Cancel returns null and leaves them.
    engine::Value Open();

    int ColunaRetorno = 1;
    bool PermitePesquisa = false;
    std::vector<engine::Value> ValoresRegistro;

    toolkit::TPanel* Panel1;  // the search bar
    toolkit::TLabel* Label1;
    toolkit::TRadioButton* RadioButton1;  // "Conteúdo"
    toolkit::TRadioButton* RadioButton2;  // "Iniciado por"
    toolkit::TRadioButton* RadioButton3;  // "Finalizado por"
    toolkit::TEdit* Word_Search;
    toolkit::TSpeedButton* B_Pesquisa;
    toolkit::TMenuItem* Pesquisar2;

    virtual void B_PesquisaClick(toolkit::TComponent* sender);
    void DBGrid1TitleClick(toolkit::TColumn* Column) override;
    virtual void Pesquisar2Click(toolkit::TComponent* sender);

  protected:
    void FormShow(toolkit::TComponent* sender) override;
    toolkit::TSpeedButton* SearchButton() const override { return B_Pesquisa; }

  private:
    void BuildSearchBar();
    void BuildMenus();
    // WordSearch from the word, as the search mode asks.
    void SetPattern();
};

// The library-wide lookup dialog of this kind, made at library load (null before and after).
extern TF_PesquisaGlobal* F_PesquisaGlobal;

}  // namespace virno::framework
