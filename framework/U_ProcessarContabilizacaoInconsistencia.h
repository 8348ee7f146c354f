#pragma once

#include <memory>
#include <string>

#include "db/query.h"
#include "framework/C_Form5.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia_sql.h"
#include "report/band.h"
#include "report/data_text.h"
#include "report/label.h"
#include "report/printer_output.h"
#include "report/report.h"
#include "report/shape.h"
#include "report/system_data.h"
#include "toolkit/grids.h"

// A single window of the module's framework (framework/, on C_Form5.h) with its printed list,
// opened by the error window (U_Erro.h) only. Its statements are in
// U_ProcessarContabilizacaoInconsistencia_sql.h.

namespace virno::framework {

// The accounting inconsistencies that the database's online accounting recorded, listed in a
// read-only grid with their count and printed as a report; opened by the error translator only.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
  public:
    static constexpr const char* kTituloRelatorio = "Relação Inconsistências Contabilização";
    // Followed by the path of the PDF file.
    static constexpr const char* kRelatorioSalvoEmPdf =
        "Não há impressora instalada. O relatório foi salvo em:\n";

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

    // The list printed: the report's pipeline is the list query itself.
    report::Report Relatorio{"Relatorio"};
    db::Query* Q_Relatorio = nullptr;
    report::Band* ppHeaderBand1;
    report::Label* pplbTitulo;
    report::Shape* ppLinhaTitulo;
    report::Label* pplbEmpresaRotulo;
    report::Label* pplbEmpresa;
    report::Label* pplbPeriodoRotulo;
    report::Label* pplbPeriodo;
    report::Shape* ppLinhaColunasAcima;
    report::Label* pplbColunaEmpresa;
    report::Label* pplbColunaData;
    report::Label* pplbColunaChave;
    report::Label* pplbColunaEspecie;
    report::Label* pplbColunaDocumento;
    report::Label* pplbColunaDescricao;
    report::Shape* ppLinhaColunasAbaixo;
    report::Band* ppDetailBand1;
    report::DataText* ppdbCodigoEmpresa;
    report::DataText* ppdbData;
    report::DataText* ppdbChave;
    report::DataText* ppdbEspecie;
    report::DataText* ppdbDocumento;
    report::DataText* ppdbDescricaoErro;
    report::Band* ppFooterBand1;
    report::Label* pplbSistema;
    report::Shape* ppLinhaRodape;
    report::Label* pplbEmissao;
    report::SystemData* ppsdEmissao;
    report::Label* pplbPagina;
    report::SystemData* ppsdPagina;

    // Where B_Imprime prints: the default printer, or a PDF in the documents folder without one.
    report::PrintTarget Impressao;

    // After the base form's step: the company text and the period text.
    void FormCreate(toolkit::TComponent* sender) override;
    // Prints the report at once, without preview; without a printer it becomes a PDF file, and
    // the user is told where.
    virtual void B_ImprimeClick(toolkit::TComponent* sender);
    // The report is about to be produced: the company and the period go into the header.
    void RelatorioBeforePrint(bool& print);

    // "<Todas>" or the current company's name in capitals; the server's date twice, " a " between.
    const std::string& TextoEmpresa() const { return textoEmpresa_; }
    const std::string& TextoPeriodo() const { return textoPeriodo_; }

  private:
    void MontaRelatorio();
    void MontaCabecalho();
    void MontaDetalhe();
    void MontaRodape();

    std::string textoEmpresa_;
    std::string textoPeriodo_;
};

}  // namespace virno::framework
