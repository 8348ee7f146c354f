#include "payment/U_FormaPagamentoPDV.h"

#include <array>

#include "common/common.h"
#include "common/sql_text.h"
#include "engine/cleanup.h"
#include "payment/U_CaixaPDV.h"
#include "payment/U_FormaPagamentoPDVDetalhe.h"
#include "payment/payment_kinds.h"
#include "toolkit/application.h"

namespace virno::payment {

using namespace toolkit;

namespace {

// The three ways a rule of the record tells the user why it refuses a save.
enum class Aviso {
    AdvertenciaSim,  // warning dialog with a single Yes button
    AdvertenciaOk,   // warning dialog with a single OK button
    Caixa,           // the " Atenção " box with the exclamation icon and OK
};

// Shows why the save is refused, moves the focus to `foco` when it can take it, and aborts the
// post silently: nothing is written and the detail window keeps the row.
[[noreturn]] void Recusa(Aviso aviso, std::string_view texto, TControl* foco = nullptr) {
    Application& application = Application::Instance();
    const std::string text(texto);
    switch (aviso) {
        case Aviso::AdvertenciaSim:
            application.MessageDlg(text, TMsgDlgType::Warning, {mrYes});
            break;
        case Aviso::AdvertenciaOk:
            application.MessageDlg(text, TMsgDlgType::Warning, {mrOk});
            break;
        case Aviso::Caixa:
            application.MessageBox(text, std::string(kCaptionAtencao), TMsgDlgType::Warning,
                                   {mrOk});
            break;
    }
    if (foco && foco->CanFocus()) foco->SetFocus();
    Abort();
}

// Whether nothing is left of a text once leading and trailing blanks and control characters
// are removed.
bool SemTexto(const std::string& text) {
    for (unsigned char c : text) {
        if (c > ' ') return false;
    }
    return true;
}

// The characters of a UTF-8 text (continuation bytes are not counted).
size_t Caracteres(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++count;
    }
    return count;
}

// A field holding nothing: null or an empty text.
bool SemValor(const db::Field& field) {
    return field.isNull() || field.asString().empty();
}

bool TipoUnico(db::Query& row) {
    return TipoDeUmaSoForma(row.fieldByName("TIPO_PAGAMENTO").asInteger());
}

// The cash-register histories of a company, in the order they are checked.
struct HistoricoCaixa {
    std::string_view condicao;
    std::string_view palavra;
};
constexpr std::array<HistoricoCaixa, 4> kHistoricosCaixa{{
    {kCondicaoHistoricoAbertura, "ABERTURA"},
    {kCondicaoHistoricoFechamento, "FECHAMENTO"},
    {kCondicaoHistoricoSangria, "SANGRIA"},
    {kCondicaoHistoricoSuprimentos, "SUPRIMENTO"},
}};

// The lowest company whose history of one kind is `codigo`; 0 when none.
std::int64_t EmpresaComHistorico(const HistoricoCaixa& historico, double codigo) {
    db::Query query(common::kDataBase);
    query.sql().setText(std::string(kHistoricoCaixaInicio) + "\n" +
                        std::string(historico.condicao) + "\n" + std::string(kHistoricoCaixaFim));
    query.paramByName("PCODIGO_HISTORICO").setAsFloat(codigo);
    query.open();
    return query.fieldByName("CODIGO_EMPRESA").asInteger();
}

bool ExisteOutroDoMesmoTipo(db::Query& row) {
    db::Query query(common::kDataBase);
    query.sql().setText(kMesmoTipoSql);
    query.paramByName("TIPO_PAGAMENTO").setAsFloat(row.fieldByName("TIPO_PAGAMENTO").asFloat());
    query.paramByName("ID_FORMA_PAGAMENTO")
        .setAsFloat(row.fieldByName("ID_FORMA_PAGAMENTO").asFloat());
    query.open();
    return !query.isEmpty();
}

// The keys and defaults of a new payment method, in this order.
void PreencheChavesEPadroes(db::Query& row) {
    row.fieldByName("ID_FORMA_PAGAMENTO")
        .setAsFloat(common::RetornaProximaSequence(std::string(kSequenciaFormaPagamento)));
    row.fieldByName("CODIGO_FORMA_PAGAMENTO")
        .setAsFloat(common::RetornaProximoCodigo("CODIGO_FORMA_PAGAMENTO",
                                                 std::string(kTabelaFormaPagamento)));
    row.fieldByName("ATIVO").setAsInteger(1);
    row.fieldByName("INCLUIR_NO_FECHAMENTO").setAsFloat(1.0);
    row.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").setAsString("99");
    row.fieldByName("LIQUIDA_TITULO_DATA_EMISSAO").setAsInteger(0);
    row.fieldByName("PAGAMENTO_INTEGRADO_AUTOMACAO").setAsInteger(0);
}

}  // namespace

std::string MensagemHistoricoCaixa(std::string_view tipo, std::int64_t empresa) {
    std::string text(kMsgHistoricoCaixa);
    const std::string_view placeholder = "ABERTURA";
    text.replace(text.find(placeholder), placeholder.size(), tipo);
    return text + std::to_string(empresa);
}

// ---------------------------------------------------------------------------------------------

TF_FormaPagamentoPDV::TF_FormaPagamentoPDV(TComponent* owner, std::string name)
    : framework::TF_EntryGrid5(owner, std::move(name)) {
    SetCaption("Forma de Pagamento");
    SetClientSize(541, 292);  // outer size 549 x 319
    B_Novo->OnClick = [this](TComponent* s) { B_NovoClick(s); };
    B_Localiza->OnClick = [this](TComponent* s) { B_LocalizaClick(s); };
    B_Localiza->SetVisible(false);
    B_Print->SetVisible(false);

    MainTable.sql().setText(kMainTableSql);
    UPD_MainTable.modifySql.setText(kModifySql);
    UPD_MainTable.insertSql.setText(kInsertSql);
    UPD_MainTable.deleteSql.setText(kDeleteSql);
    MainTable.afterInsert = [this](db::Query& q) { MainTableAfterInsert(q); };
    MainTable.beforePost = [this](db::Query& q) { MainTableBeforePost(q); };
    MainTable.beforeDelete = [this](db::Query& q) { MainTableBeforeDelete(q); };

    BuildStyles();
    BuildGrid();
}

TF_FormaPagamentoPDV::~TF_FormaPagamentoPDV() {
    ReleaseDetalhe();
}

void TF_FormaPagamentoPDV::BuildGrid() {
    cxGrdFormaPgto = new TcxGrid(this, this, "cxGrdFormaPgto");
    cxGrdFormaPgto->SetAlign(TAlign::Client);
    cxGrdFormaPgto->SetFont("MS Sans Serif", 8);
    cxGrdFormaPgto->SetFontColor(colors::kBlack);
    cxGrdFormaPgtoLevel1 = new TcxGridLevel(this, cxGrdFormaPgto, "cxGrdFormaPgtoLevel1");
    cxGrdFormaPgtoDBTV1 = new TcxGridDBTableView(this, cxGrdFormaPgto, "cxGrdFormaPgtoDBTV1");
    cxGrdFormaPgtoLevel1->SetGridView(cxGrdFormaPgtoDBTV1);
    cxGrdFormaPgtoDBTV1->SetOptionsData(
        {.editing = false, .inserting = false, .deleting = false, .deletingConfirmation = false});
    TcxGridOptionsView view = cxGrdFormaPgtoDBTV1->OptionsView();
    view.groupByBox = false;
    cxGrdFormaPgtoDBTV1->SetOptionsView(view);
    cxGrdFormaPgtoDBTV1->OnDblClick = [this](TComponent* s) { cxGrdFormaPgtoDBTV1DblClick(s); };

    auto column = [this](const char* name, const char* caption, const char* field, int width) {
        auto* c = new TcxGridDBColumn(this, cxGrdFormaPgtoDBTV1, name);
        c->SetCaption(caption);
        c->SetFieldName(field);
        c->SetWidth(width);
        c->SetHeaderAlignmentHorz(Qt::AlignHCenter);
        return c;
    };
    cxGrdFormaPgtoDBTVCodigo =
        column("cxGrdFormaPgtoDBTVCodigo", "Código", "CODIGO_FORMA_PAGAMENTO", 90);
    cxGrdFormaPgtoDBTVDescricao =
        column("cxGrdFormaPgtoDBTVDescricao", "Descrição", "DESCRICAO", 433);
    cxGrdFormaPgtoDBTV1->SetDataSource(&DS_MainTable);
}

// The "Windows Standard" looks; colours are the toolkit's numbers (blue, green, red).
void TF_FormaPagamentoPDV::BuildStyles() {
    Main_StyleRepository = new TcxStyleRepository(this, "Main_StyleRepository");
    const auto verdana = [](unsigned background, unsigned text) {
        return TcxStyle{background, text, "Verdana", 8, false};
    };
    TcxGridTableViewStyles styles;
    styles.content = styles.contentOdd = verdana(colors::kWhite, colors::kBlack);
    styles.contentEven = verdana(0xEDF0F1, colors::kBlack);
    styles.selection = styles.inactive = verdana(0x6A240A, colors::kWhite);
    styles.header = verdana(0xBCDEDE, colors::kWindowText);
    styles.footer = styles.indicator = verdana(0xC8D0D4, colors::kBlack);
    styles.group = verdana(colors::kGray, 0xC8D0D4);
    styles.groupByBox = verdana(0xA56E3A, colors::kWhite);
    styles.preview = verdana(colors::kWhite, 0x6A240A);
    const auto sheet = [&](const char* name) {
        auto* made = new TcxGridTableViewStyleSheet(Main_StyleRepository, name);
        made->SetCaption("Windows Standard");
        made->Styles() = styles;
        return made;
    };
    Default = sheet("Default");
    Default2 = sheet("Default2");
}

void TF_FormaPagamentoPDV::FormCreate(TComponent* sender) {
    framework::TF_EntryGrid5::FormCreate(sender);
    Detalhe = Create<TF_FormaPagamentoPDVDetalhe>(&Application::Instance(), &DS_MainTable);
    F_FormaPagamentoPDVDetalhe = Detalhe;
    cxGrdFormaPgtoDBTV1->SetStyleSheet(Default);
}

void TF_FormaPagamentoPDV::FormShow(TComponent* sender) {
    ReadMascaraCNPJ();
    framework::TF_EntryGrid5::FormShow(sender);
}

void TF_FormaPagamentoPDV::FormDestroy(TComponent* sender) {
    framework::TF_EntryGrid5::FormDestroy(sender);
    ReleaseDetalhe();
}

// The detail window goes once control is back in the message loop; the library-wide reference
// forgets it when it is this window's.
void TF_FormaPagamentoPDV::ReleaseDetalhe() {
    if (!Detalhe) return;
    if (F_FormaPagamentoPDVDetalhe == Detalhe) F_FormaPagamentoPDVDetalhe = nullptr;
    Detalhe->Release();
    Detalhe = nullptr;
}

void TF_FormaPagamentoPDV::ReadMascaraCNPJ() {
    db::Query query(common::kDataBase);
    query.sql().setText(kMascaraCnpjSql);
    query.open();
    MascaraCNPJ = query.fieldByName("mascara_cnpj").asString();
}

void TF_FormaPagamentoPDV::MainTableAfterOpen(db::Query& dataSet) {
    framework::TF_EntryGrid5::MainTableAfterOpen(dataSet);
    dataSet.fieldByName("CNPJ_PAGAMENTO").setEditMask(MascaraCNPJ);
}

bool TF_FormaPagamentoPDV::ChangeAllowed() {
    return !ExisteCaixaAbertoPDV(0);
}

void TF_FormaPagamentoPDV::B_NovoClick(TComponent*) {
    if (!ChangeAllowed()) return;
    Detalhe->NovoRegistro(MainTable);
}

void TF_FormaPagamentoPDV::B_AlteraClick(TComponent* sender) {
    framework::TF_EntryGrid5::B_AlteraClick(sender);
    if (!ChangeAllowed()) return;
    Detalhe->AlteraRegistro(MainTable);
}

void TF_FormaPagamentoPDV::B_ExcluiClick(TComponent* sender) {
    framework::TF_EntryGrid5::B_ExcluiClick(sender);
    if (!ChangeAllowed()) return;
    Detalhe->ExcluiRegistro(MainTable, true, 0);
}

void TF_FormaPagamentoPDV::B_LocalizaClick(TComponent*) {
    MainTable.close();
    MainTable.open();
}

void TF_FormaPagamentoPDV::cxGrdFormaPgtoDBTV1DblClick(TComponent*) {
    B_Altera->Click();
}

// A new row whose keys cannot be taken (a missing sequence, say) is no record: it leaves the list
// again, and the failure goes on to stop the command.
void TF_FormaPagamentoPDV::MainTableAfterInsert(db::Query& row) {
    engine::onFailure([&row] { PreencheChavesEPadroes(row); }, [&row] { row.cancel(); });
}

void TF_FormaPagamentoPDV::MainTableBeforePost(db::Query& row) {
    if (SemTexto(row.fieldByName("DESCRICAO").asString()))
        Recusa(Aviso::AdvertenciaSim, kMsgDescricao);
    if (row.fieldByName("TIPO_PAGAMENTO").isNull())
        Recusa(Aviso::AdvertenciaSim, kMsgTipoPagamento);
    if (row.fieldByName("ID_ESPECIE_COBRANCA").asFloat() == 0)
        Recusa(Aviso::AdvertenciaSim, kMsgEspecieCobranca);
    const db::Field& sefaz = row.fieldByName("CODIGO_FORMA_PGTO_SEFAZ");
    if (sefaz.isNull()) Recusa(Aviso::AdvertenciaSim, kMsgCodigoSefaz);
    if (TipoUnico(row) && sefaz.asFloat() < 5) Recusa(Aviso::AdvertenciaSim, kMsgSefazMenorQue5);
    CheckDescricaoMeioPagamento(row);
    CheckHistoricoCaixa(row);
    if (TipoUnico(row) && ExisteOutroDoMesmoTipo(row)) Recusa(Aviso::Caixa, kMsgMesmoTipo);
    // Applies whichever control has the focus: a record that settles on its issue date always
    // names its settlement kind.
    if (row.fieldByName("LIQUIDA_TITULO_DATA_EMISSAO").asFloat() == 1 &&
        row.fieldByName("CODIGO_TIPO_BAIXA").isNull()) {
        Recusa(Aviso::AdvertenciaSim, kMsgTipoBaixa, Detalhe ? Detalhe->dbedtTipoBaixa : nullptr);
    }
    if (row.fieldByName("PAGAMENTO_INTEGRADO_AUTOMACAO").asFloat() == 1 &&
        SemValor(row.fieldByName("CNPJ_PAGAMENTO"))) {
        Recusa(Aviso::AdvertenciaSim, kMsgCnpj, Detalhe ? Detalhe->dbeCNPJ : nullptr);
    }
}

// Means 99 ("Outros") needs a description of its own; any other means drops it.
void TF_FormaPagamentoPDV::CheckDescricaoMeioPagamento(db::Query& row) {
    db::Field& descricao = row.fieldByName("DESC_MEIO_PAGAMENTO_SEFAZ");
    if (row.fieldByName("CODIGO_FORMA_PGTO_SEFAZ").asInteger() != 99) {
        descricao.clear();
        return;
    }
    const std::string text = descricao.asString();
    if (text.empty()) Recusa(Aviso::AdvertenciaOk, kMsgDescricaoMeioVazia);
    if (Caracteres(text) < 2) Recusa(Aviso::AdvertenciaOk, kMsgDescricaoMeioCurta);
    const std::string upper = common::TextUpper(text);
    if (upper == "OUTROS" || upper == "OUTRAS")
        Recusa(Aviso::AdvertenciaOk, kMsgDescricaoMeioOutros);
}

// The bank history must not be one of the cash-register histories of any company.
void TF_FormaPagamentoPDV::CheckHistoricoCaixa(db::Query& row) {
    const double codigo = row.fieldByName("CODIGO_HISTORICO_BANCARIO").asFloat();
    for (const HistoricoCaixa& historico : kHistoricosCaixa) {
        const std::int64_t empresa = EmpresaComHistorico(historico, codigo);
        if (empresa > 0) {
            Recusa(Aviso::Caixa, MensagemHistoricoCaixa(historico.palavra, empresa),
                   Detalhe ? Detalhe->dbedtHistoricoBanc : nullptr);
        }
    }
}

void TF_FormaPagamentoPDV::MainTableBeforeDelete(db::Query& row) {
    if (row.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() <= kUltimoCodigoPadrao)
        Recusa(Aviso::Caixa, kMsgExclusaoPadrao);
}

}  // namespace virno::payment
