#include "framework/C_FiltroGlobal2.h"

namespace virno::framework {

using namespace toolkit;

void OpenCriteriaTable(db::Query& criteria, db::UpdateSql& updates) {
    if (criteria.sql().empty()) {
        criteria.sql().setText(kCriteriosSql);
        updates.modifySql.assign({"/* inserido para permitir alterar */"});
        updates.insertSql.assign({"/* inserido para permitir inserir */"});
        updates.deleteSql.assign({"/* inserido para permitir excluir */"});
        criteria.setCachedUpdates(true);
        criteria.setUpdateObject(&updates);
    }
    criteria.close();
    criteria.open();
}

TF_FiltroGlobal2::TF_FiltroGlobal2(TComponent* owner, std::string name)
    : TForm(owner, std::move(name)) {
    SetCaption("Filtro");
    SetBorderStyle(TBorderStyle::Single);
    SetClientSize(602, 309);
    SetPosition(TPosition::ScreenCenter);
    SetFont("MS Sans Serif", 8);
    strip = ToolbarStrip::Build(this, {"ToolBar1", 67, 25});
    B_OK = strip.AddButton("B_OK", "&OK");
    B_OK->OnClick = [this](TComponent*) { SetModalResult(mrOk); };
    B_Cancela = strip.AddButton("B_Cancela", "&Cancela");
    B_Cancela->OnClick = [this](TComponent*) { SetModalResult(mrCancel); };
    OpenCriteriaTable(Q_Criterio, Upd_Criterio);
}

void TF_FiltroGlobal2::Filtro(db::Query&) {
    FiltroAplicado = false;
    ShowModal();
}

}  // namespace virno::framework
