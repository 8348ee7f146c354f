#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/sql_text.h"
#include "db/query.h"
#include "framework/C_DetailGrid5.h"
#include "payment/U_FormaPagamentoPDVDetalhe_sql.h"
#include "toolkit/controls.h"
#include "toolkit/dbcontrols.h"

// The record window of the payment-method catalogue (payment/), which the browse window
// (U_FormaPagamentoPDV.h) opens on one payment method, with the texts and rules of the codes typed
// into it. It is built on the framework's detail window (C_DetailGrid5.h); its statements are in
// U_FormaPagamentoPDVDetalhe_sql.h.

namespace virno::payment {

// What the checks of the typed codes say when they reject a code.
inline constexpr std::string_view kMsgEspecieCobrancaNaoLocalizada =
    "Espécie de Cobrança não localizada!\rVerifique se o código foi digitado corretamente.";
inline constexpr std::string_view kMsgTipoBaixaBancoOuCancelamento =
    "Tipo Baixa Inválido!\rO Tipo de Baixa informado deve ser do Tipo \"Banco\" ou "
    "\"Cancelamento\" e Operação igual a \"Contas a Receber\".";
inline constexpr std::string_view kMsgTipoBaixaCheque =
    "Tipo Baixa Inválido!\rO Tipo de Baixa informado deve ser do Tipo Cheque.";
inline constexpr std::string_view kMsgHistoricoBancarioInvalido =
    "Histórico Bancário inválido!\rO Histórico informado deve ser da Espécie do Tipo Crédito e "
    "que não esteja configurado para gerar Crédito Indefinido.";
inline constexpr std::string_view kMsgCnpjInvalido = "CNPJ inválido! ";

// What the descriptions show while their code is empty or rejected.
inline constexpr std::string_view kSemEspecieCobranca = "<Descrição Espécie Cobrança>";
inline constexpr std::string_view kSemTipoBaixa = "<Descrição Tipo Baixa>";
inline constexpr std::string_view kSemHistoricoBancario = "<Descrição Histórico Bancário>";

// The CNPJ that stands for "none" in other systems: never accepted, whatever its check digits.
inline constexpr std::string_view kCnpjCoringa = "99.999.999/9999-99";

// The settlement kinds a payment kind accepts, as the list of an SQL "IN (...)": type C for a
// cheque, B or N for cash, card and "Outros", and any type for the other kinds (the column itself,
// which matches every type that is not null).
enum class TiposBaixa { Cheque, BancoOuCancelamento, Todos };
TiposBaixa TiposBaixaDe(std::int64_t tipoPagamento);
std::string TiposBaixaAceitos(TiposBaixa tipos);

// The record window of the payment-method catalogue: one payment method of the browse window's
// main query, created or edited through data-bound controls. Every control is bound to the data
// source handed in by the browse window that owns this window, so each browse window edits its
// own rows.
class TF_FormaPagamentoPDVDetalhe : public framework::TF_DetailGrid5 {
  public:
    TF_FormaPagamentoPDVDetalhe(toolkit::TComponent* owner, db::DataSource* source,
                                std::string name = "F_FormaPagamentoPDVDetalhe");
    ~TF_FormaPagamentoPDVDetalhe() override;
    std::string ClassName() const override { return "TF_FormaPagamentoPDVDetalhe"; }

    // A new record: the base saves the current one and starts another; then the fields are set
    // for it.
    void B_NovoClick(toolkit::TComponent* sender) override;
    // The user picked a payment kind (already written into the row).
    void dbrgTipoPgtoPropertiesChange(toolkit::TComponent* sender);
    // The lookups of the three codes: the chosen code is written and checked.
    void btnEspecieCobrancaClick(toolkit::TComponent* sender);
    void btnHistoricoBancClick(toolkit::TComponent* sender);
    void btnTipoBaixaClick(toolkit::TComponent* sender);
    // F3 in a code edit opens its lookup while the lookup's button is enabled.
    void dbedtEspecieCobrancaKeyDown(toolkit::TComponent* sender, int& key,
                                     toolkit::ShiftState shift);
    void dbedtTipoBaixaKeyDown(toolkit::TComponent* sender, int& key, toolkit::ShiftState shift);
    void dbedtHistoricoBancKeyDown(toolkit::TComponent* sender, int& key,
                                   toolkit::ShiftState shift);
    // The checks of the typed codes: a found code shows its description; a rejected one is
    // reported, cleared, and the focus goes back to its edit.
    void dbedtEspecieCobrancaExit(toolkit::TComponent* sender);
    void dbedtTipoBaixaExit(toolkit::TComponent* sender);
    void dbedtHistoricoBancExit(toolkit::TComponent* sender);
    // An invalid CNPJ keeps the focus in its edit.
    void dbeCNPJExit(toolkit::TComponent* sender);
    // The SEFAZ payment means' own description may be typed only for means 99 ("Outros").
    void edtCODIGO_PAGAMENTO_SEFAZExit(toolkit::TComponent* sender);
    // The payment institution's CNPJ may be typed only for a payment integrated with automation.
    void chkPagamentoIntegradoClick(toolkit::TComponent* sender);

    toolkit::TPanel* Pn_Top;
    toolkit::TLabel* Label1;
    toolkit::TDBText* dbtxtCodigo;
    toolkit::TLabel* Label2;
    toolkit::TDBEdit* dbedtDescricao;
    toolkit::TLabel* Label3;
    toolkit::TcxDBRadioGroup* dbrgTipoPgto;
    toolkit::TDBCheckBox* dbcbAtiva;
    toolkit::TLabel* Label5;
    toolkit::TDBEdit* dbedtEspecieCobranca;
    toolkit::TSpeedButton* btnEspecieCobranca;
    toolkit::TDBText* dbtxtEspecieCobranca;

    toolkit::TPanel* Pn_LiquidaTitulo;
    toolkit::TDBCheckBox* dbChkLiquidaTituloNaDataEmissao;

    toolkit::TPanel* Pn_Client;
    toolkit::TLabel* Label6;
    toolkit::TDBEdit* dbedtTipoBaixa;
    toolkit::TSpeedButton* btnTipoBaixa;
    toolkit::TDBText* dbtxtTipoBaixa;
    toolkit::TLabel* Label7;
    toolkit::TDBEdit* dbedtHistoricoBanc;
    toolkit::TSpeedButton* btnHistoricoBanc;
    toolkit::TLabel* lblHistoricoBanc;
    toolkit::TLabel* lblCODIGO_PAGAMENTO_SEFAZ;
    toolkit::TDBLookupComboBox* edtCODIGO_PAGAMENTO_SEFAZ;
    toolkit::TLabel* lblDescricaoMeioPagamento;
    toolkit::TDBEdit* dbeDescricaoMeioPagamento;
    toolkit::TDBCheckBox* dbChkIncluirNoFechamento;
    toolkit::TGroupBox* grbConsistenciaEntrada;
    toolkit::TDBCheckBox* chkPagamentoIntegrado;
    toolkit::TLabel* Label13;
    toolkit::TDBEdit* dbeCNPJ;

    // The list of the SEFAZ payment means, opened when the window is first shown.
    db::Query Q_CodigoSefaz{common::kDataBase};
    db::DataSource ds_CodigoSefaz{&Q_CodigoSefaz};

  protected:
    void FormShow(toolkit::TComponent* sender) override;
    void FormActivate(toolkit::TComponent* sender) override;

  private:
    using Member = void (TF_FormaPagamentoPDVDetalhe::*)(toolkit::TComponent*);
    using KeyMember = void (TF_FormaPagamentoPDVDetalhe::*)(toolkit::TComponent*, int&,
                                                            toolkit::ShiftState);

    // Field states by record code, record state and payment kind.
    void ConfiguraCampos();
    void ExibeLiquidaTitulo(bool exibe);
    // A Duplicata is settled by the receivables themselves: no settlement kind, no bank history.
    void AplicaRegraDuplicata(std::int64_t tipoPagamento);
    bool ValidaCNPJ();

    // The row this window edits: the current row of its data source's data set.
    db::Query& Registro() const;
    db::Field& Campo(const std::string& name) const { return Registro().fieldByName(name); }
    // Opens the lookup over `sql`; a confirmed row's code goes into `codigo` and is checked.
    void Pesquisa(toolkit::TDBEdit* edit, const std::string& sql, int campoInicial,
                  int operadorInicial, const std::string& codigo, toolkit::TComponent* sender,
                  Member exit);
    void PesquisaPorTecla(int key, toolkit::TSpeedButton* button);
    // Writes the placeholder of an empty code's description (see the definition).
    void SemDescricao(db::Field& descricao, const std::string& codigo,
                      std::string_view placeholder);
    // Reports a rejected code (when there is a message), clears it, puts the description's
    // placeholder back and returns to its edit.
    void RejeitaCodigo(std::string_view mensagem, const std::string& codigo, toolkit::TDBEdit* edit,
                       const std::function<void()>& semDescricao);

    // A code edit's exit and key handlers and its button's click handler.
    void WireCodeEdit(toolkit::TDBEdit* edit, toolkit::TSpeedButton* button, Member click,
                      Member exit, KeyMember keyDown);

    void BuildTop(db::DataSource* source);
    void BuildLiquidaTitulo(db::DataSource* source);
    void BuildClient(db::DataSource* source);
    void BuildConsistenciaEntrada(db::DataSource* source);
    void KeepLabelsBeforeTheirControls();

    db::DataSource* source_;
};

// The record window of the payment-method window opened last; the browse window sets it.
extern TF_FormaPagamentoPDVDetalhe* F_FormaPagamentoPDVDetalhe;

}  // namespace virno::payment
