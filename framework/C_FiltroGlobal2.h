#pragma once

#include "db/query.h"
#include "framework/C_FiltroGlobal2_sql.h"
#include "framework/C_Global_Form5.h"
#include "toolkit/form.h"

namespace virno::framework {

// The filter dialog. Its criteria table is the browse window's; building and testing the WHERE
// part comes with the filter builder itself: until then the dialog can only be left, and no
// filter is applied.
class TF_FiltroGlobal2 : public toolkit::TForm {
  public:
    explicit TF_FiltroGlobal2(toolkit::TComponent* owner, std::string name = "F_FiltroGlobal2");
    std::string ClassName() const override { return "TF_FiltroGlobal2"; }

    // Shows the dialog for the list query; sets FiltroAplicado when a filter was applied.
    void Filtro(db::Query& list);

    ToolbarStrip strip;
    toolkit::TSpeedButton* B_OK;
    toolkit::TSpeedButton* B_Cancela;
    db::Query Q_Criterio{"Data_base"};
    db::UpdateSql Upd_Criterio;
    bool FiltroAplicado = false;
};

// The five-column criteria table of the browse window and the filter dialog, open and empty.
void OpenCriteriaTable(db::Query& criteria, db::UpdateSql& updates);

}  // namespace virno::framework
