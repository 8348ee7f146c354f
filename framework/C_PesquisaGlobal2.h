#pragma once

#include <QPixmap>
#include <string>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_PesquisaGlobal2_sql.h"
#include "framework/C_PesquisaGlobal5.h"
#include "toolkit/controls.h"
#include "toolkit/dbgrid.h"
#include "toolkit/form.h"
#include "toolkit/menus.h"

// The second lookup dialog (TF_PesquisaGlobal2), of TF_PesquisaGlobal5's design with fewer
// refinements, and the search button it shares with the oldest one.

namespace virno::framework {

// The picture of the older lookup dialogs' search button: a magnifying glass.
QPixmap SearchGlyph();
// The search button of the older lookup dialogs: flat, 81 x 21, picture beside its caption.
toolkit::TSpeedButton* MakeSearchButton(toolkit::TForm* form, toolkit::TControl* parent, int left,
                                        int top);

// The lookup dialog of the same design as TF_PesquisaGlobal5 with fewer refinements: the case
// mode changes only the word, a search never confirms by itself, the row address is listed and
// offered like any column, and the list cannot be sorted from the start.
class TF_PesquisaGlobal2 : public LookupDialog {
  public:
    explicit TF_PesquisaGlobal2(toolkit::TComponent* owner, std::string name = "F_PesquisaGlobal2");
    std::string ClassName() const override { return "TF_PesquisaGlobal2"; }

    // As TF_PesquisaGlobal5::Open without a first order; the operators stand in this dialog's
    // order ("Contendo" first).
    engine::Value Open(const std::string& Sql, int ColunaRetorno, int CampoInicial,
                       int OperadorInicial, bool PermitePesquisa);
    std::string Predicado(const std::string& Operador, const std::string& Palavra) const;

    toolkit::TPanel* Panel1;  // the search bar
    toolkit::TComboBox* ComboBox1;
    toolkit::TComboBox* ComboBox2;
    toolkit::TEdit* Word_Search;
    toolkit::TSpeedButton* B_Pesquisa;
    toolkit::TRadioButton* RadioMaiuscula;
    toolkit::TRadioButton* RadioMinuscula;
    toolkit::TRadioButton* RadioIdentico;
    toolkit::TMenuItem* Localizar1;

    virtual void B_PesquisaClick(toolkit::TComponent* sender);
    void DBGrid1TitleClick(toolkit::TColumn* Column) override;
    virtual void DBGrid1KeyDown(toolkit::TComponent* sender, int& Key, toolkit::ShiftState Shift);
    virtual void Word_SearchKeyDown(toolkit::TComponent* sender, int& Key,
                                    toolkit::ShiftState Shift);
    virtual void Localizar1Click(toolkit::TComponent* sender);

  protected:
    void FormShow(toolkit::TComponent* sender) override;
    toolkit::TSpeedButton* SearchButton() const override { return B_Pesquisa; }

  private:
    void BuildSearchBar();
    void BuildGrid();
    void BuildMenus();
};

// The library-wide lookup dialog of this kind, made at library load (null before and after).
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

}  // namespace virno::framework
