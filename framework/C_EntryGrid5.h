#pragma once

#include <memory>
#include <string>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_Global_Form5.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/language.h"
#include "toolkit/menus.h"

// The browse window of the suite's catalogue screens (TF_EntryGrid5): the list of one main query
// under a toolbar and context menu of Novo, Altera, Exclui, Localiza, Filtro, Imprime and Sair,
// with the user's permissions, the remembered filter and the title-click sort. A catalogue window
// derives from it and hands the record commands to its record window (C_DetailGrid5.h).

namespace virno::toolkit {
class TDBGrid;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;
}  // namespace virno::toolkit

namespace virno::framework {

class TF_FiltroGlobal2;

// The statement markers the framework writes after a list statement (db/list_statement.h).
using db::kOrderByMarker;
using db::kWhereMarker;

// A column name as a quoted name of a statement: in double quotes, a double quote inside doubled.
std::string QuotedName(const std::string& name);

// Who sorts a list by a title click. The browse window and the lookup dialogs write the WHERE
// marker when the statement has no WHERE part; the record window writes it whenever there is no
// ORDER BY part yet, so a second time after a WHERE part.
enum class SortedBy { BrowseWindow, RecordWindow, LookupDialog };

// Replaces the ORDER BY part of a list statement by the order of `fieldName`.
void SortStatementBy(db::ListStatement& statement, const std::string& fieldName, SortedBy who);
// The same on a query's statement, then reads the list again: under the hourglass in the windows,
// under the database-wait cursor in the lookups. Throws what the query's open throws; the
// statement keeps its new order then.
void SortListBy(db::Query& list, const std::string& fieldName, SortedBy who);

// Copies the rows of one criteria table into another, field by field by position.
void CopyCriteria(db::Query& source, db::Query& target);

// Reads the session user's permission flags, as the browse and detail windows do.
struct Permissions {
    bool noInsert = false;
    bool noUpdate = false;
    bool noDelete = false;
};
Permissions ReadPermissions();

// The generic browse window of the catalogue screens: a toolbar and context menu over one main
// query with cached updates, the user's permissions, the remembered filter and sorting by a
// column title. A derived window adds its grid and its statements and hands Novo, Altera and
// Exclui to its detail window.
class TF_EntryGrid5 : public toolkit::TForm {
  public:
    explicit TF_EntryGrid5(toolkit::TComponent* owner, std::string name = "F_EntryGrid5");
    ~TF_EntryGrid5() override;
    std::string ClassName() const override { return "TF_EntryGrid5"; }

    toolkit::TPanel* Template_Panel1;
    ToolbarStrip strip;
    toolkit::TPanel* Template_Separator1;
    toolkit::TSpeedButton* B_Novo;
    toolkit::TSpeedButton* B_Altera;
    toolkit::TSpeedButton* B_Exclui;
    toolkit::TPanel* Template_Separator2;
    toolkit::TSpeedButton* B_Localiza;
    toolkit::TSpeedButton* B_Pesquisa_Principal;
    toolkit::TSpeedButton* B_Filtro;
    toolkit::TSpeedButton* B_Print;
    toolkit::TPanel* Template_Separator3;
    toolkit::TSpeedButton* B_Sair;
    toolkit::TPopupMenu* PopupMenu1;
    toolkit::TMenuItem *Novo1, *Altera1, *Exclui1, *N1, *Filtro1, *Imprime1, *N2, *Sair1;
    toolkit::TsiLang* siLang_F_EntryGrid5;

    db::Query MainTable{common::kDataBase};
    db::DataSource DS_MainTable{&MainTable};
    db::UpdateSql UPD_MainTable;
    db::Query Q_Criterio_Filtro2{common::kDataBase};
    db::UpdateSql Upd_Criterio;

    bool NO_INSERT = false;
    bool NO_UPDATE = false;
    bool NO_DELETE = false;

    // Grids to print; none in the base.
    toolkit::TDBGrid* GridListagem = nullptr;
    toolkit::TcxGridDBTableView* ViewListagem = nullptr;
    toolkit::TcxGridDBBandedTableView* BandedViewListagem = nullptr;

    void AtualizaBotoes();
    // Sorts the main query by a column of a classic data grid.
    virtual void CliqueTitulo(const std::string& fieldName);

    virtual void B_AlteraClick(toolkit::TComponent* sender);
    virtual void B_ExcluiClick(toolkit::TComponent* sender);
    virtual void B_FiltroClick(toolkit::TComponent* sender);
    virtual void B_PrintClick(toolkit::TComponent* sender);
    virtual void B_SairClick(toolkit::TComponent* sender);
    virtual void MainTableAfterOpen(db::Query& dataSet);
    virtual void MainTableAfterPost(db::Query& dataSet);
    virtual void MainTableAfterDelete(db::Query& dataSet);

    // The filter dialog while B_FiltroClick runs.
    TF_FiltroGlobal2* FiltroGlobal = nullptr;

  protected:
    void FormShow(toolkit::TComponent* sender) override;
    void FormClose(toolkit::TComponent* sender, toolkit::TCloseAction& action) override;
    void FormDestroy(toolkit::TComponent* sender) override;
    void FormKeyPress(toolkit::TComponent* sender, char& key) override;

  private:
    class ToolbarLink;
    // Declared after DS_MainTable, so it leaves the data source before the source goes.
    std::unique_ptr<ToolbarLink> toolbarLink_;
};

}  // namespace virno::framework
