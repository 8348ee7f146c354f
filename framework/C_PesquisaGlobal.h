#pragma once

#include <string>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "framework/C_PesquisaGlobal_sql.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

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
class TF_PesquisaGlobal : public toolkit::TForm {
  public:
    explicit TF_PesquisaGlobal(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal");
    std::string ClassName() const override { return "TF_PesquisaGlobal"; }

    // Shows the rows modally; on OK returns column ColunaRetorno (1-based) of the confirmed row
    // and puts all its values into ValoresRegistro; on Cancel returns null and leaves them.
    engine::Value Open();

    int ColunaRetorno = 1;
    bool PermitePesquisa = false;
    std::vector<engine::Value> ValoresRegistro;

    ToolbarStrip strip;
    toolkit::TSpeedButton* B_OK;
    toolkit::TSpeedButton* B_Cancela;
    toolkit::TPanel* Panel1;  // the search bar
    toolkit::TLabel* Label1;
    toolkit::TRadioButton* RadioButton1;  // "Conteúdo"
    toolkit::TRadioButton* RadioButton2;  // "Iniciado por"
    toolkit::TRadioButton* RadioButton3;  // "Finalizado por"
    toolkit::TEdit* Word_Search;
    toolkit::TSpeedButton* B_Pesquisa;
    toolkit::TDBGrid* DBGrid1;
    toolkit::TPopupMenu* PopupMenu1;
    toolkit::TMenuItem *Pesquisar1, *OK1, *Cancela1;
    toolkit::TPopupMenu* PopupMenu2;
    toolkit::TMenuItem* Pesquisar2;

    db::Query Query{common::kDataBase};
    db::DataSource DataSource1{&Query};

    virtual void B_OKClick(toolkit::TComponent* sender);
    virtual void B_CancelaClick(toolkit::TComponent* sender);
    virtual void B_PesquisaClick(toolkit::TComponent* sender);
    virtual void DBGrid1TitleClick(toolkit::TColumn* Column);
    virtual void DBGrid1DblClick(toolkit::TComponent* sender);
    virtual void Pesquisar1Click(toolkit::TComponent* sender);
    virtual void OK1Click(toolkit::TComponent* sender);
    virtual void Cancela1Click(toolkit::TComponent* sender);
    virtual void Pesquisar2Click(toolkit::TComponent* sender);

  protected:
    void FormShow(toolkit::TComponent* sender) override;

  private:
    void BuildSearchBar();
    void BuildMenus();
    // WordSearch from the word, as the search mode asks.
    void SetPattern();
};

// The library-wide lookup dialog of this kind, made at library load (null before and after).
extern TF_PesquisaGlobal* F_PesquisaGlobal;

}  // namespace virno::framework
