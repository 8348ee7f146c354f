#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_FiltroGlobal2_sql.h"
#include "framework/C_Global_Form5.h"
#include "toolkit/controls.h"
#include "toolkit/dbcontrols.h"
#include "toolkit/dbctrlgrid.h"
#include "toolkit/form.h"

// The filter dialog of the browse windows (TF_FiltroGlobal2): criteria that a user lists in a
// grid become the WHERE part of the list's statement, tested before they apply; with the rules
// that write each criterion's condition and value.

namespace virno::framework {

// A criterion that cannot be written as a sound condition (a value that is not of its column's
// kind, an unknown column or operator): the filter's test fails.
class CriterioInvalido : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value of a date column that is not a date in the short date format: the filter stops.
class DataInvalida : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One row of the criteria table, with its texts as typed.
struct Criterio {
    std::string conector;
    std::string campo;
    std::string operador;
    std::string valor1;
    std::string valor2;
};

// The condition line of a criterion over the columns of `list`: the joining word ("AND", "OR",
// empty for the first row), two blanks, the quoted column name, a blank, the SQL operator, a
// blank and the value text. Throws CriterioInvalido or DataInvalida.
std::string LinhaCriterio(const Criterio& criterio, bool primeiro, db::Query& list);

// The value text that follows a criterion's SQL operator on a column of `kind`. Every value is
// written as a literal of the column's kind. Throws CriterioInvalido or DataInvalida.
std::string TextoValor(const Operador& operador, db::FieldKind kind, const std::string& valor1,
                       const std::string& valor2);

// The operator of a word of the operator list; throws CriterioInvalido for any other word.
const Operador& OperadorDaPalavra(const std::string& palavra);

// The filter dialog: the user lists criteria (column, operator, value, joined by "E" or "OU");
// on OK they become the WHERE part of the list query's statement, tested before it is applied.
class TF_FiltroGlobal2 : public toolkit::TForm {
  public:
    explicit TF_FiltroGlobal2(toolkit::TComponent* owner, std::string name = "F_FiltroGlobal2");
    std::string ClassName() const override { return "TF_FiltroGlobal2"; }

    // Shows the dialog for the list query and, on OK, writes its filter and reopens it; sets
    // FiltroAplicado when the filter was applied. A value that is not a date for a date column
    // shows its message and stops the command silently.
    void Filtro(db::Query& list);

    // The test of a new statement: whether the query opens. Why it did not is kept in
    // MotivoTeste (empty after a test that passed), for the error box to show as its details.
    bool TestaSql(db::Query& query);
    std::string MotivoTeste;

    ToolbarStrip strip;
    toolkit::TSpeedButton* B_OK;
    toolkit::TSpeedButton* B_Cancela;
    toolkit::TPanel* Panel1;
    toolkit::TPanel* Panel2;
    toolkit::TLabel* Label1;  // the title
    toolkit::TLabel* Label2;  // "Campo"
    toolkit::TLabel* Label3;  // "Operador"
    toolkit::TLabel* Label4;  // "Valor"
    toolkit::TDBNavigator* DBNavigator1;
    toolkit::TDBCtrlGrid* DBCtrlGrid1;
    toolkit::TDBComboBox* DBComboBox3;
    toolkit::TDBComboBox* DBComboBox1;
    toolkit::TDBComboBox* DBComboBox2;
    toolkit::TDBEdit* DBEdit1;
    toolkit::TDBEdit* DBEdit2;

    db::Query Q_Criterio{common::kDataBase};
    db::UpdateSql Upd_Criterio;
    db::DataSource DS_Criterio{&Q_Criterio};
    db::Query QryTeste{common::kDataBase};

    bool FiltroAplicado = false;
    std::vector<engine::Value> ValoresParametros;
    std::string CampoPadrao;

    virtual void B_OK1Click(toolkit::TComponent* sender);
    virtual void B_Cancela1Click(toolkit::TComponent* sender);
    virtual void Q_CriterioAfterInsert(db::Query& dataSet);
    virtual void DBComboBox2Change(toolkit::TComponent* sender);
    virtual void DBEdit1Click(toolkit::TComponent* sender);
    virtual void DBEdit2Click(toolkit::TComponent* sender);

  protected:
    // Esc ends the dialog as Cancela does.
    void FormKeyDown(toolkit::TComponent* sender, int& key, toolkit::ShiftState shift) override;

  private:
    void BuildHeader();
    void BuildCriterionRow();
    // The criteria rows, first to last.
    std::vector<Criterio> Criterios();
    // The list statement with the criteria's lines as its WHERE part (none without criteria).
    db::ListStatement AplicaCriterios(db::ListStatement statement, db::Query& list);
    // Shows "Erro no Critério de Seleção!", with the reason as its details.
    void RecusaCriterios(const std::string& motivo);
    void AtribuiParametros(db::Query& query) const;
};

// The five-column criteria table of the browse window and the filter dialog, open and empty.
void OpenCriteriaTable(db::Query& criteria, db::UpdateSql& updates);

}  // namespace virno::framework
