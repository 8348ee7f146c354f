#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/C_EntryGrid5.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "toolkit/cxgrid.h"
#include "toolkit/cxgridtableview.h"
#include "toolkit/cxstyles.h"

// The catalogue of point-of-sale payment methods: a browse window over every payment method,
// which asks the register guard before each change, fills the keys and defaults of a new record,
// checks the record's rules before each save and keeps the system's standard records.
namespace virno::payment {

class TF_FormaPagamentoPDVDetalhe;

// The caption of the boxes of the record's rules (a blank on each side).
inline constexpr std::string_view kCaptionAtencao = " Atenção ";

// The messages of the save rules, in the order they are checked.
inline constexpr std::string_view kMsgDescricao = "É necessário informar uma Descrição !";
inline constexpr std::string_view kMsgTipoPagamento =
    "É necessário informar um Tipo de Pagamento !";
inline constexpr std::string_view kMsgEspecieCobranca =
    "É necessário informar uma Espécie de Cobrança !";
inline constexpr std::string_view kMsgCodigoSefaz = "É necessário informar o Código Sefaz !";
inline constexpr std::string_view kMsgSefazMenorQue5 =
    "Atenção! O Código Sefaz não poderá ser menor que 5 para este Tipo de Pagamento.";
inline constexpr std::string_view kMsgDescricaoMeioVazia =
    "Atenção! Quando selecionado o Meio de Pagamento Sefaz igual a 99 - Outros, é necessário "
    "informar a Descrição do Meio de Pagamento na aba NF-e! Por favor, verifique!";
inline constexpr std::string_view kMsgDescricaoMeioCurta =
    "Atenção! A Descrição do Meio de Pagamento deverá ter no mínimo 2 posições e deverá ser "
    "diferente de \"OUTROS\"! Por favor, verifique!";
inline constexpr std::string_view kMsgDescricaoMeioOutros =
    "Atenção! A Descrição do Meio de Pagamento deverá ser diferente de \"OUTROS\"! Por favor, "
    "verifique!";
// Followed by the company's code; the word ABERTURA stands for the history's kind.
inline constexpr std::string_view kMsgHistoricoCaixa =
    "O Histórico Bancário Informado Para a Forma de Pagamento já Existe Informado no \r"
    "Cadastro de Parâmetros na aba Movimentação Caixa.\rPara o tipo ABERTURA na Empresa: ";
inline constexpr std::string_view kMsgMesmoTipo =
    "Já existe um registro com o mesmo Tipo de Pagamento. Por favor, verifique.";
inline constexpr std::string_view kMsgTipoBaixa = "É necessário informar o Tipo Baixa !";
inline constexpr std::string_view kMsgCnpj =
    "É necessário informar o CNPJ da Instituição do Pagamento !";
inline constexpr std::string_view kMsgExclusaoPadrao =
    "Exclusão não Permitida !\rRegistro Padrão do Sistema.";

// The text of the cash-register history message for one kind of history ("FECHAMENTO", ...).
std::string MensagemHistoricoCaixa(std::string_view tipo, std::int64_t empresa);

// The browse window of the catalogue (see the namespace). Each window has its own detail
// window, which edits this window's rows only.
class TF_FormaPagamentoPDV : public framework::TF_EntryGrid5 {
  public:
    explicit TF_FormaPagamentoPDV(toolkit::TComponent* owner,
                                  std::string name = "F_FormaPagamentoPDV");
    ~TF_FormaPagamentoPDV() override;
    std::string ClassName() const override { return "TF_FormaPagamentoPDV"; }

    toolkit::TcxGrid* cxGrdFormaPgto;
    toolkit::TcxGridLevel* cxGrdFormaPgtoLevel1;
    toolkit::TcxGridDBTableView* cxGrdFormaPgtoDBTV1;
    toolkit::TcxGridDBColumn* cxGrdFormaPgtoDBTVCodigo;
    toolkit::TcxGridDBColumn* cxGrdFormaPgtoDBTVDescricao;
    toolkit::TcxStyleRepository* Main_StyleRepository;
    toolkit::TcxGridTableViewStyleSheet* Default;   // "Windows Standard", for table views
    toolkit::TcxGridTableViewStyleSheet* Default2;  // for banded views; not applied here

    // The edit mask of CNPJ numbers, read from the configuration when the window is shown.
    std::string MascaraCNPJ;
    // This window's detail window, made by FormCreate and released with the window.
    TF_FormaPagamentoPDVDetalhe* Detalhe = nullptr;

    // Novo, Altera, Exclui: each asks the register guard first and ends quietly when it refuses.
    virtual void B_NovoClick(toolkit::TComponent* sender);
    void B_AlteraClick(toolkit::TComponent* sender) override;
    void B_ExcluiClick(toolkit::TComponent* sender) override;
    // Reads the list again.
    virtual void B_LocalizaClick(toolkit::TComponent* sender);
    // Clicks B_Altera, enabled or not.
    virtual void cxGrdFormaPgtoDBTV1DblClick(toolkit::TComponent* sender);

    // Button states, then the CNPJ mask on CNPJ_PAGAMENTO.
    void MainTableAfterOpen(db::Query& dataSet) override;
    // The keys and defaults of a new row; a missing sequence fails the new row.
    virtual void MainTableAfterInsert(db::Query& dataSet);
    // The record's rules; the first that fails shows its message and aborts the post silently.
    virtual void MainTableBeforePost(db::Query& dataSet);
    // Standard records (code 6 or less) are refused with a message and a silent abort.
    virtual void MainTableBeforeDelete(db::Query& dataSet);

  protected:
    void FormCreate(toolkit::TComponent* sender) override;
    void FormShow(toolkit::TComponent* sender) override;
    void FormDestroy(toolkit::TComponent* sender) override;

  private:
    void BuildGrid();
    void BuildStyles();
    void ReadMascaraCNPJ();
    // Rules of the save: the description of means 99, and the cash-register histories.
    void CheckDescricaoMeioPagamento(db::Query& row);
    void CheckHistoricoCaixa(db::Query& row);
    // Whether the register guard lets a change of the catalogue through.
    static bool ChangeAllowed();
    void ReleaseDetalhe();
};

}  // namespace virno::payment
