#pragma once

#include <memory>
#include <string>

#include "db/query.h"
#include "framework/C_Form5.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia_sql.h"
#include "toolkit/grids.h"

namespace virno::framework {

// The accounting inconsistencies that the database's online accounting recorded, listed in a
// read-only grid with their count; opened by the error translator only.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
  public:
    explicit TF_ProcessarContabilizacaoInconsistencia(
        toolkit::TComponent* owner, std::string name = "F_ProcessarContabilizacaoInconsistencia");
    ~TF_ProcessarContabilizacaoInconsistencia() override;
    std::string ClassName() const override { return "TF_ProcessarContabilizacaoInconsistencia"; }

    toolkit::TPanel* Panel_Separator_2;
    toolkit::TSpeedButton* B_Imprime;
    std::unique_ptr<db::Query> Q_Inconsistencia;
    std::unique_ptr<db::DataSource> DS_Inconsistencia;
    toolkit::TcxGrid* cxGrd;
    toolkit::TcxGridLevel* cxGrdLevel1;
    toolkit::TcxGridDBTableView* cxGrdDBTableView1;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1CODIGO_EMPRESA;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1DATA;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1CHAVE;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1ESPECIE;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1DOCUMENTO;
    toolkit::TcxGridDBColumn* cxGrdDBTableView1DESCRICAO;

    // After the base form's step: the company text and the period text.
    void FormCreate(toolkit::TComponent* sender) override;
    // Printing belongs to the report kit; until then the button does nothing.
    virtual void B_ImprimeClick(toolkit::TComponent* sender);

    // "<Todas>" or the current company's name in capitals; the server's date twice, " a " between.
    const std::string& TextoEmpresa() const { return textoEmpresa_; }
    const std::string& TextoPeriodo() const { return textoPeriodo_; }

  private:
    std::string textoEmpresa_;
    std::string textoPeriodo_;
};

}  // namespace virno::framework
