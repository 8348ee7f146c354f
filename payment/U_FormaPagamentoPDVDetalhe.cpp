#include "payment/U_FormaPagamentoPDVDetalhe.h"

#include <QPainter>
#include <stdexcept>

#include "common/common.h"
#include "common/sql_text.h"
#include "framework/C_PesquisaGlobal5.h"
#include "payment/U_FormaPagamentoPDV.h"
#include "payment/payment_kinds.h"
#include "toolkit/application.h"

namespace virno::payment {

using namespace toolkit;

TF_FormaPagamentoPDVDetalhe* F_FormaPagamentoPDVDetalhe = nullptr;

namespace {

// The SEFAZ payment means "Outros": the only one whose description the user writes.
constexpr double kMeioPagamentoOutros = 99;

constexpr std::int64_t kCartao = Valor(TipoPagamento::Cartao);
constexpr std::int64_t kDuplicata = Valor(TipoPagamento::Duplicata);

// The key that opens a code's lookup.
constexpr int kTeclaPesquisa = 114;  // F3

// The lookups' settings: the column returned and the search offered first (column, operator).
constexpr int kColunaCodigo = 1;
constexpr int kColunaBuscaDescricao = 2;
constexpr int kPosicaoContendo = 3;
constexpr int kColunaBuscaCodigo = 1;
constexpr int kPosicaoIniciado = 1;

// Heights of the window's one-line controls.
constexpr int kEditHeight = 21;
constexpr int kTextHeight = 17;
constexpr int kCodeEditWidth = 67;

bool IsMeioPagamentoOutros(const db::Value& key) {
    if (key.isNull()) return false;
    const std::optional<double> code = engine::parseNumber(key.asText());
    return code && *code == kMeioPagamentoOutros;
}

// A small magnifier for the lookup buttons: a lens with a light glass and a handle.
QPixmap Magnifier() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    painter.setPen(QPen(QColor(0x20, 0x20, 0x60), 1.5));
    painter.setBrush(QColor(0xC8, 0xE0, 0xFF));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return picture;
}

// Bold navy text, as the window shows descriptions and the code.
void MakeNavy(TControl* control) {
    control->SetFont("MS Sans Serif", 8, true);
    control->SetFontColor(colors::kNavy);
}

TLabel* MakeLabel(TComponent* owner, TControl* parent, std::string name, const std::string& caption,
                  int left, int top, TControl* focusControl = nullptr) {
    auto* label = new TLabel(owner, parent, std::move(name), caption);
    label->SetLeft(left);
    label->SetTop(top);
    label->SetFocusControl(focusControl);
    return label;
}

template <typename T>
T* MakeBound(TComponent* owner, TControl* parent, std::string name, db::DataSource* source,
             const std::string& field, QRect place) {
    auto* control = new T(owner, parent, std::move(name));
    control->SetBounds(place.x(), place.y(), place.width(), place.height());
    control->SetDataSource(source);
    control->SetDataField(field);
    return control;
}

TDBEdit* MakeEdit(TComponent* owner, TControl* parent, std::string name, db::DataSource* source,
                  const std::string& field, int left, int top, int width, int tabOrder) {
    auto* edit = MakeBound<TDBEdit>(owner, parent, std::move(name), source, field,
                                    QRect(left, top, width, kEditHeight));
    edit->SetTabOrder(tabOrder);
    return edit;
}

TDBText* MakeNavyText(TComponent* owner, TControl* parent, std::string name, db::DataSource* source,
                      const std::string& field, int left, int top, int width) {
    auto* text = MakeBound<TDBText>(owner, parent, std::move(name), source, field,
                                    QRect(left, top, width, kTextHeight));
    MakeNavy(text);
    return text;
}

// A check box over a flag column, which holds "1" when checked and "0" when not.
TDBCheckBox* MakeFlagBox(TComponent* owner, TControl* parent, std::string name,
                         const std::string& caption, db::DataSource* source,
                         const std::string& field, int left, int top, int width) {
    auto* box = MakeBound<TDBCheckBox>(owner, parent, std::move(name), source, field,
                                       QRect(left, top, width, kTextHeight));
    box->SetCaption(caption);
    box->SetValueChecked("1");
    box->SetValueUnchecked("0");
    return box;
}

// The flat button beside a code edit that opens the code's lookup.
TSpeedButton* MakeLookupButton(TComponent* owner, TControl* parent, std::string name, int left,
                               int top) {
    auto* button = new TSpeedButton(owner, parent, std::move(name));
    button->SetBounds(left, top, 22, 21);
    button->SetPicture(Magnifier());
    return button;
}

TPanel* MakePanel(TComponent* owner, TControl* parent, std::string name, int height, TAlign align,
                  int tabOrder) {
    auto* panel = new TPanel(owner, parent, std::move(name));
    panel->SetBevel(false);
    panel->SetHeight(height);
    panel->SetAlign(align);
    panel->SetTabOrder(tabOrder);
    return panel;
}

// An edit the user may type into, or one that only shows its field, in the window's colours.
void Editavel(TDBEdit* edit, bool editavel) {
    edit->SetReadOnly(!editavel);
    edit->SetColor(editavel ? colors::kWindow : colors::kBtnFace);
}

std::string Texto(std::string_view text) {
    return std::string(text);
}

// What a rejected settlement kind tells the user: nothing when every type is accepted (the code
// is simply unknown).
std::string_view MensagemTipoBaixa(TiposBaixa tipos) {
    switch (tipos) {
        case TiposBaixa::Cheque:
            return kMsgTipoBaixaCheque;
        case TiposBaixa::BancoOuCancelamento:
            return kMsgTipoBaixaBancoOuCancelamento;
        case TiposBaixa::Todos:
            break;
    }
    return {};
}

}  // namespace

TiposBaixa TiposBaixaDe(std::int64_t tipoPagamento) {
    switch (tipoPagamento) {
        case Valor(TipoPagamento::Cheque):
            return TiposBaixa::Cheque;
        case Valor(TipoPagamento::Dinheiro):
        case Valor(TipoPagamento::Cartao):
        case Valor(TipoPagamento::Outros):
            return TiposBaixa::BancoOuCancelamento;
        default:
            return TiposBaixa::Todos;
    }
}

std::string TiposBaixaAceitos(TiposBaixa tipos) {
    switch (tipos) {
        case TiposBaixa::Cheque:
            return common::SqlTextLiteral("C");
        case TiposBaixa::BancoOuCancelamento:
            return common::SqlTextLiteral("B") + "," + common::SqlTextLiteral("N");
        case TiposBaixa::Todos:
            break;
    }
    return "TIPO";
}

TF_FormaPagamentoPDVDetalhe::TF_FormaPagamentoPDVDetalhe(TComponent* owner, db::DataSource* source,
                                                         std::string name)
    : framework::TF_DetailGrid5(owner, std::move(name)), source_(source) {
    SetCaption("Detalhes Forma de Pagamento");
    SetClientSize(658, 431);
    SetFont("MS Sans Serif", 8);

    Q_CodigoSefaz.sql().setText(kCodigoSefazSql);

    Pn_Top = MakePanel(this, this, "Pn_Top", 156, TAlign::Top, 0);
    Pn_LiquidaTitulo = MakePanel(this, this, "Pn_LiquidaTitulo", 19, TAlign::Top, 1);
    Pn_Client = MakePanel(this, this, "Pn_Client", 0, TAlign::Client, 2);
    BuildTop(source);
    BuildLiquidaTitulo(source);
    BuildClient(source);
    KeepLabelsBeforeTheirControls();
    SetActiveControl(dbedtDescricao);
}

TF_FormaPagamentoPDVDetalhe::~TF_FormaPagamentoPDVDetalhe() {
    // The list's data source goes before the controls that the window owns.
    edtCODIGO_PAGAMENTO_SEFAZ->SetListSource(nullptr);
}

void TF_FormaPagamentoPDVDetalhe::BuildTop(db::DataSource* source) {
    Label1 = MakeLabel(this, Pn_Top, "Label1", "Código", 116, 25);
    dbtxtCodigo =
        MakeNavyText(this, Pn_Top, "dbtxtCodigo", source, "CODIGO_FORMA_PAGAMENTO", 156, 25, 74);

    dbedtDescricao = MakeEdit(this, Pn_Top, "dbedtDescricao", source, "DESCRICAO", 156, 45, 451, 0);
    Label2 = MakeLabel(this, Pn_Top, "Label2", "Descrição", 101, 49, dbedtDescricao);

    Label3 = MakeLabel(this, Pn_Top, "Label3", "Tipo Pagamento", 71, 73);
    dbrgTipoPgto = MakeBound<TcxDBRadioGroup>(this, Pn_Top, "dbrgTipoPgto", source,
                                              "TIPO_PAGAMENTO", QRect(147, 68, 403, 48));
    dbrgTipoPgto->SetShowBorder(false);
    dbrgTipoPgto->SetColumns(5);
    std::vector<std::string> legendas, valores;
    for (const ItemTipoPagamento& item : kTiposPagamento) {
        legendas.emplace_back(item.legenda);
        valores.push_back(std::to_string(Valor(item.tipo)));
    }
    dbrgTipoPgto->SetItems(legendas);
    dbrgTipoPgto->SetValues(std::move(valores));
    dbrgTipoPgto->SetTabOrder(1);
    dbrgTipoPgto->OnPropertiesChange = [this](TComponent* s) { dbrgTipoPgtoPropertiesChange(s); };

    dbcbAtiva = MakeFlagBox(this, Pn_Top, "dbcbAtiva", "Ativa", source, "ATIVO", 156, 114, 97);
    dbcbAtiva->SetTabOrder(2);

    dbedtEspecieCobranca = MakeEdit(this, Pn_Top, "dbedtEspecieCobranca", source,
                                    "ID_ESPECIE_COBRANCA", 156, 131, kCodeEditWidth, 3);
    Label5 = MakeLabel(this, Pn_Top, "Label5", "Espécie Cobrança", 62, 136, dbedtEspecieCobranca);
    btnEspecieCobranca = MakeLookupButton(this, Pn_Top, "btnEspecieCobranca", 226, 131);
    dbtxtEspecieCobranca = MakeNavyText(this, Pn_Top, "dbtxtEspecieCobranca", source,
                                        "ESPECIE_COBRANCA", 252, 134, 295);
    dbtxtEspecieCobranca->SetEmptyText(Texto(kSemEspecieCobranca));
    WireCodeEdit(dbedtEspecieCobranca, btnEspecieCobranca,
                 &TF_FormaPagamentoPDVDetalhe::btnEspecieCobrancaClick,
                 &TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaExit,
                 &TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaKeyDown);
}

// A label written before a control ends a few pixels before it: the faces here are wider than the
// design's, and a longer caption grows to the left.
void TF_FormaPagamentoPDVDetalhe::KeepLabelsBeforeTheirControls() {
    constexpr int kGap = 4;
    const std::pair<TLabel*, const TControl*> labels[] = {
        {Label1, dbtxtCodigo},
        {Label2, dbedtDescricao},
        {Label3, dbrgTipoPgto},
        {Label5, dbedtEspecieCobranca},
        {Label6, dbedtTipoBaixa},
        {Label7, dbedtHistoricoBanc},
        {lblCODIGO_PAGAMENTO_SEFAZ, edtCODIGO_PAGAMENTO_SEFAZ},
        {lblDescricaoMeioPagamento, dbeDescricaoMeioPagamento},
        {Label13, dbeCNPJ},
    };
    for (const auto& [label, control] : labels)
        label->SetRightEdge(control->Left() - kGap);
}

void TF_FormaPagamentoPDVDetalhe::BuildLiquidaTitulo(db::DataSource* source) {
    dbChkLiquidaTituloNaDataEmissao = MakeFlagBox(
        this, Pn_LiquidaTitulo, "dbChkLiquidaTituloNaDataEmissao",
        "Liquida Título na Data de Emissão", source, "LIQUIDA_TITULO_DATA_EMISSAO", 156, 1, 250);
    dbChkLiquidaTituloNaDataEmissao->SetTabOrder(0);
}

void TF_FormaPagamentoPDVDetalhe::BuildClient(db::DataSource* source) {
    dbedtTipoBaixa = MakeEdit(this, Pn_Client, "dbedtTipoBaixa", source, "CODIGO_TIPO_BAIXA", 156,
                              2, kCodeEditWidth, 0);
    Label6 = MakeLabel(this, Pn_Client, "Label6", "Tipo Baixa", 99, 6, dbedtTipoBaixa);
    btnTipoBaixa = MakeLookupButton(this, Pn_Client, "btnTipoBaixa", 226, 2);
    dbtxtTipoBaixa =
        MakeNavyText(this, Pn_Client, "dbtxtTipoBaixa", source, "TIPO_BAIXA", 252, 4, 295);
    // An untouched record without a settlement kind shows the placeholder as the empty history
    // does, without writing it into the row.
    dbtxtTipoBaixa->SetEmptyText(Texto(kSemTipoBaixa));

    dbedtHistoricoBanc = MakeEdit(this, Pn_Client, "dbedtHistoricoBanc", source,
                                  "CODIGO_HISTORICO_BANCARIO", 156, 25, kCodeEditWidth, 1);
    Label7 = MakeLabel(this, Pn_Client, "Label7", "Histórico Bancário", 63, 29, dbedtHistoricoBanc);
    btnHistoricoBanc = MakeLookupButton(this, Pn_Client, "btnHistoricoBanc", 226, 25);
    // Its caption is the bank history's description, written when the code is checked.
    lblHistoricoBanc = MakeLabel(this, Pn_Client, "lblHistoricoBanc", "", 252, 29);
    MakeNavy(lblHistoricoBanc);
    WireCodeEdit(dbedtTipoBaixa, btnTipoBaixa, &TF_FormaPagamentoPDVDetalhe::btnTipoBaixaClick,
                 &TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaExit,
                 &TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaKeyDown);
    WireCodeEdit(dbedtHistoricoBanc, btnHistoricoBanc,
                 &TF_FormaPagamentoPDVDetalhe::btnHistoricoBancClick,
                 &TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancExit,
                 &TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancKeyDown);

    lblCODIGO_PAGAMENTO_SEFAZ =
        MakeLabel(this, Pn_Client, "lblCODIGO_PAGAMENTO_SEFAZ", "Meio Pagamento SEFAZ", 32, 53);
    edtCODIGO_PAGAMENTO_SEFAZ =
        MakeBound<TDBLookupComboBox>(this, Pn_Client, "edtCODIGO_PAGAMENTO_SEFAZ", source,
                                     "CODIGO_FORMA_PGTO_SEFAZ", QRect(156, 50, 451, kEditHeight));
    edtCODIGO_PAGAMENTO_SEFAZ->SetListSource(&ds_CodigoSefaz);
    edtCODIGO_PAGAMENTO_SEFAZ->SetKeyField("CODIGO");
    edtCODIGO_PAGAMENTO_SEFAZ->SetListField("FORMA_PAGAMENTO");
    edtCODIGO_PAGAMENTO_SEFAZ->SetTabOrder(2);
    // The means may change by a click in the list, by closing it, or on the way in or out.
    auto sefazExit = [this](TComponent* s) { edtCODIGO_PAGAMENTO_SEFAZExit(s); };
    edtCODIGO_PAGAMENTO_SEFAZ->OnClick = sefazExit;
    edtCODIGO_PAGAMENTO_SEFAZ->OnCloseUp = sefazExit;
    edtCODIGO_PAGAMENTO_SEFAZ->OnEnter = sefazExit;
    edtCODIGO_PAGAMENTO_SEFAZ->OnExit = sefazExit;

    lblDescricaoMeioPagamento =
        MakeLabel(this, Pn_Client, "lblDescricaoMeioPagamento", "Descrição Meio Pagamento", 19, 77);
    lblDescricaoMeioPagamento->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
    dbeDescricaoMeioPagamento = MakeEdit(this, Pn_Client, "dbeDescricaoMeioPagamento", source,
                                         "DESC_MEIO_PAGAMENTO_SEFAZ", 156, 72, 451, 3);
    dbeDescricaoMeioPagamento->SetCharCase(true);

    dbChkIncluirNoFechamento = MakeFlagBox(this, Pn_Client, "dbChkIncluirNoFechamento",
                                           "Incluir no Movimento Bancário de Fechamento", source,
                                           "INCLUIR_NO_FECHAMENTO", 156, 95, 250);
    dbChkIncluirNoFechamento->SetTabOrder(4);

    BuildConsistenciaEntrada(source);
}

void TF_FormaPagamentoPDVDetalhe::BuildConsistenciaEntrada(db::DataSource* source) {
    grbConsistenciaEntrada = new TGroupBox(this, Pn_Client, "grbConsistenciaEntrada");
    grbConsistenciaEntrada->SetBounds(151, 114, 453, 70);
    grbConsistenciaEntrada->SetTabOrder(5);

    chkPagamentoIntegrado = MakeFlagBox(this, grbConsistenciaEntrada, "chkPagamentoIntegrado",
                                        "Pagamento Integrado ao Sistema de Automação", source,
                                        "PAGAMENTO_INTEGRADO_AUTOMACAO", 4, 3, 260);
    chkPagamentoIntegrado->SetTabOrder(0);
    chkPagamentoIntegrado->OnClick = [this](TComponent* s) { chkPagamentoIntegradoClick(s); };

    dbeCNPJ = MakeEdit(this, grbConsistenciaEntrada, "dbeCNPJ", source, "CNPJ_PAGAMENTO", 167, 27,
                       135, 1);
    dbeCNPJ->SetCharCase(true);
    dbeCNPJ->SetFont("MS Sans Serif", 9);
    dbeCNPJ->OnExit = [this](TComponent* s) { dbeCNPJExit(s); };
    Label13 = MakeLabel(this, grbConsistenciaEntrada, "Label13", "CNPJ Instituiçao Pagamento", 23,
                        32, dbeCNPJ);
    Label13->SetAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TF_FormaPagamentoPDVDetalhe::WireCodeEdit(TDBEdit* edit, TSpeedButton* button, Member click,
                                               Member exit, KeyMember keyDown) {
    button->OnClick = [this, click](TComponent* s) { (this->*click)(s); };
    edit->OnExit = [this, exit](TComponent* s) { (this->*exit)(s); };
    edit->OnKeyDown = [this, keyDown](TComponent* s, int& key, ShiftState shift) {
        (this->*keyDown)(s, key, shift);
    };
}

db::Query& TF_FormaPagamentoPDVDetalhe::Registro() const {
    db::Query* dataSet = source_ ? source_->dataSet() : nullptr;
    if (!dataSet) throw std::logic_error(Name() + " is bound to no data set");
    return *dataSet;
}

void TF_FormaPagamentoPDVDetalhe::FormShow(TComponent* sender) {
    PrimeiroControle = dbedtDescricao;
    framework::TF_DetailGrid5::FormShow(sender);
    Q_CodigoSefaz.open();  // nothing to do when it is open already
    ConfiguraCampos();
    dbedtEspecieCobrancaExit(sender);
    dbedtHistoricoBancExit(sender);
    dbedtTipoBaixaExit(sender);
    chkPagamentoIntegradoClick(sender);
}

void TF_FormaPagamentoPDVDetalhe::FormActivate(TComponent* sender) {
    framework::TF_DetailGrid5::FormActivate(sender);
    edtCODIGO_PAGAMENTO_SEFAZExit(edtCODIGO_PAGAMENTO_SEFAZ);
}

void TF_FormaPagamentoPDVDetalhe::B_NovoClick(TComponent* sender) {
    framework::TF_DetailGrid5::B_NovoClick(sender);
    ConfiguraCampos();
}

void TF_FormaPagamentoPDVDetalhe::ConfiguraCampos() {
    const db::Query& registro = Registro();
    if (Campo("CODIGO_FORMA_PAGAMENTO").asInteger() > kUltimoCodigoPadrao) {
        Editavel(dbedtDescricao, true);
        // A new record takes its kind here; an existing one keeps the kind it was saved with.
        if (registro.state() == db::DataSetState::Insert) dbrgTipoPgto->SetEnabled(true);
        if (registro.state() == db::DataSetState::Edit) dbrgTipoPgto->SetEnabled(false);
    } else {
        Editavel(dbedtDescricao, false);
        dbrgTipoPgto->SetEnabled(false);
    }
    // The kinds that a new record cannot take stay unavailable in every state.
    for (size_t item = 0; item < kTiposPagamento.size(); ++item) {
        if (!kTiposPagamento[item].escolhidoEmNovo)
            dbrgTipoPgto->SetItemEnabled(static_cast<int>(item), false);
    }

    const std::int64_t tipo = Campo("TIPO_PAGAMENTO").asInteger();
    ExibeLiquidaTitulo(tipo != 0 && tipo != kCartao);
    // The settlement fields are set for the record's own kind at every opening; left alone they
    // would keep the states of the record opened before.
    AplicaRegraDuplicata(tipo);
}

void TF_FormaPagamentoPDVDetalhe::ExibeLiquidaTitulo(bool exibe) {
    Pn_LiquidaTitulo->SetVisible(exibe);
}

void TF_FormaPagamentoPDVDetalhe::AplicaRegraDuplicata(std::int64_t tipoPagamento) {
    const bool liquidavel = tipoPagamento != kDuplicata;
    Editavel(dbedtTipoBaixa, liquidavel);
    Editavel(dbedtHistoricoBanc, liquidavel);
    btnTipoBaixa->SetEnabled(liquidavel);
    btnHistoricoBanc->SetEnabled(liquidavel);
}

void TF_FormaPagamentoPDVDetalhe::dbrgTipoPgtoPropertiesChange(TComponent*) {
    // The kind of this window's own row: another catalogue window may stand on another row.
    const std::int64_t tipo = Campo("TIPO_PAGAMENTO").asInteger();
    AplicaRegraDuplicata(tipo);
    ExibeLiquidaTitulo(tipo != kCartao);
}

void TF_FormaPagamentoPDVDetalhe::Pesquisa(TDBEdit* edit, const std::string& sql, int campoInicial,
                                           int operadorInicial, const std::string& codigo,
                                           TComponent* sender, Member exit) {
    if (!framework::F_PesquisaGlobal5) throw std::logic_error("The lookup dialog is not created");
    if (edit->CanFocus()) edit->SetFocus();
    const db::Value escolhido = framework::F_PesquisaGlobal5->Open(
        sql, kColunaCodigo, campoInicial, operadorInicial, true, std::string());
    if (escolhido.isNull()) return;
    Campo(codigo).setAsString(escolhido.asText());
    if (edit->CanFocus()) edit->SetFocus();
    (this->*exit)(sender);
}

void TF_FormaPagamentoPDVDetalhe::btnEspecieCobrancaClick(TComponent* sender) {
    Pesquisa(dbedtEspecieCobranca, Texto(kPesquisaEspecieCobrancaSql), kColunaBuscaDescricao,
             kPosicaoContendo, "ID_ESPECIE_COBRANCA", sender,
             &TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaExit);
}

void TF_FormaPagamentoPDVDetalhe::btnHistoricoBancClick(TComponent* sender) {
    Pesquisa(dbedtHistoricoBanc, Texto(kPesquisaHistoricoBancarioSql), kColunaBuscaCodigo,
             kPosicaoIniciado, "CODIGO_HISTORICO_BANCARIO", sender,
             &TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancExit);
}

void TF_FormaPagamentoPDVDetalhe::btnTipoBaixaClick(TComponent* sender) {
    const TiposBaixa tipos = TiposBaixaDe(Campo("TIPO_PAGAMENTO").asInteger());
    Pesquisa(dbedtTipoBaixa, PesquisaTipoBaixaSql(TiposBaixaAceitos(tipos)), kColunaBuscaDescricao,
             kPosicaoContendo, "CODIGO_TIPO_BAIXA", sender,
             &TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaExit);
}

void TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaKeyDown(TComponent*, int& key, ShiftState) {
    PesquisaPorTecla(key, btnEspecieCobranca);
}

void TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaKeyDown(TComponent*, int& key, ShiftState) {
    PesquisaPorTecla(key, btnTipoBaixa);
}

void TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancKeyDown(TComponent*, int& key, ShiftState) {
    PesquisaPorTecla(key, btnHistoricoBanc);
}

void TF_FormaPagamentoPDVDetalhe::PesquisaPorTecla(int key, TSpeedButton* button) {
    // A disabled button means the code does not apply to this record.
    if (key == kTeclaPesquisa && button->Enabled()) button->Click();
}

void TF_FormaPagamentoPDVDetalhe::RejeitaCodigo(std::string_view mensagem,
                                                const std::string& codigo, TDBEdit* edit,
                                                const std::function<void()>& semDescricao) {
    if (!mensagem.empty()) {
        Application::Instance().MessageBox(Texto(mensagem), Texto(kCaptionAtencao),
                                           TMsgDlgType::Warning, {mrOk});
    }
    Campo(codigo).clear();
    semDescricao();
    if (edit->CanFocus()) edit->SetFocus();
}

void TF_FormaPagamentoPDVDetalhe::SemDescricao(db::Field& descricao, const std::string& codigo,
                                               std::string_view placeholder) {
    // The description columns are joined, never saved: a saved record whose code is still the
    // one it was read with keeps the description read with it, so that opening such a record
    // and leaving it untouched does not count as a change to save.
    const db::Field& code = Campo(codigo);
    if (Registro().state() == db::DataSetState::Edit && code.newValue() == code.oldValue()) {
        descricao.setValue(descricao.oldValue());
    } else {
        descricao.setAsString(placeholder);
    }
}

void TF_FormaPagamentoPDVDetalhe::dbedtEspecieCobrancaExit(TComponent*) {
    db::Field& descricao = Campo("ESPECIE_COBRANCA");
    if (dbedtEspecieCobranca->Text().empty()) {
        SemDescricao(descricao, "ID_ESPECIE_COBRANCA", kSemEspecieCobranca);
        return;
    }
    const db::Value encontrada = common::RetornaValorCampo(
        Texto(kTabelaEspecieCobranca), Texto(kColunaDescricao), Texto(kChaveEspecieCobranca), "",
        db::Value(Campo("ID_ESPECIE_COBRANCA").asFloat()));
    if (!encontrada.isNull()) {
        descricao.setAsString(encontrada.asText());
        return;
    }
    RejeitaCodigo(kMsgEspecieCobrancaNaoLocalizada, "ID_ESPECIE_COBRANCA", dbedtEspecieCobranca,
                  [&] { SemDescricao(descricao, "ID_ESPECIE_COBRANCA", kSemEspecieCobranca); });
}

void TF_FormaPagamentoPDVDetalhe::dbedtTipoBaixaExit(TComponent*) {
    db::Field& descricao = Campo("TIPO_BAIXA");
    if (dbedtTipoBaixa->Text().empty()) {
        SemDescricao(descricao, "CODIGO_TIPO_BAIXA", kSemTipoBaixa);
        return;
    }
    const TiposBaixa tipos = TiposBaixaDe(Campo("TIPO_PAGAMENTO").asInteger());
    const db::Value encontrada = common::RetornaValorCampo(
        Texto(kTabelaTipoBaixa), Texto(kColunaDescricao), Texto(kChaveTipoBaixa),
        CondicaoTipoBaixa(TiposBaixaAceitos(tipos)),
        db::Value(Campo("CODIGO_TIPO_BAIXA").asFloat()));
    if (!encontrada.isNull()) {
        descricao.setAsString(encontrada.asText());
        return;
    }
    RejeitaCodigo(MensagemTipoBaixa(tipos), "CODIGO_TIPO_BAIXA", dbedtTipoBaixa,
                  [&] { SemDescricao(descricao, "CODIGO_TIPO_BAIXA", kSemTipoBaixa); });
}

void TF_FormaPagamentoPDVDetalhe::dbedtHistoricoBancExit(TComponent*) {
    const auto semDescricao = [this] {
        lblHistoricoBanc->SetCaption(Texto(kSemHistoricoBancario));
    };
    if (dbedtHistoricoBanc->Text().empty()) {
        semDescricao();
        return;
    }
    db::Query query(common::kDataBase);
    query.sql().setText(kHistoricoBancarioSql);
    query.paramByName("COD_HISTORICO").setAsFloat(Campo("CODIGO_HISTORICO_BANCARIO").asFloat());
    query.open();
    if (!query.eof()) {
        lblHistoricoBanc->SetCaption(query.fieldByName("DESCRICAO").asString());
        return;
    }
    RejeitaCodigo(kMsgHistoricoBancarioInvalido, "CODIGO_HISTORICO_BANCARIO", dbedtHistoricoBanc,
                  semDescricao);
}

bool TF_FormaPagamentoPDVDetalhe::ValidaCNPJ() {
    const std::string cnpj = dbeCNPJ->Text();
    if (common::TrimBlanks(cnpj).empty()) return true;
    db::Query query(common::kDataBase);
    query.sql().setText(kValidaCnpjSql);
    query.paramByName("cnpj").setAsString(cnpj);
    query.open();
    const bool valido = query.fieldByName("valido").asString() != "N" && cnpj != kCnpjCoringa;
    if (!valido) {
        Application::Instance().MessageDlg(Texto(kMsgCnpjInvalido), TMsgDlgType::Information,
                                           {mrOk});
    }
    return valido;
}

void TF_FormaPagamentoPDVDetalhe::dbeCNPJExit(TComponent*) {
    if (ValidaCNPJ()) return;
    if (dbeCNPJ->CanFocus()) dbeCNPJ->SetFocus();
    Abort();
}

void TF_FormaPagamentoPDVDetalhe::edtCODIGO_PAGAMENTO_SEFAZExit(TComponent*) {
    common::HabilitaCampo(dbeDescricaoMeioPagamento,
                          IsMeioPagamentoOutros(edtCODIGO_PAGAMENTO_SEFAZ->KeyValue()));
}

void TF_FormaPagamentoPDVDetalhe::chkPagamentoIntegradoClick(TComponent*) {
    common::HabilitaCampo(dbeCNPJ, chkPagamentoIntegrado->Checked());
}

}  // namespace virno::payment
