#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include <QDate>
#include <QEvent>

#include "common/common.h"
#include "common/sql_text.h"
#include "engine/cleanup.h"
#include "report/paginator.h"
#include "resources/language_tables.h"
#include "toolkit/application.h"

namespace virno::framework {

using namespace toolkit;

namespace {

// The date part of a date-time in the library's short date format ("dd/mm/yyyy").
std::string shortDate(const engine::DateTime& when) {
    // The format's "m" is the month, Qt's "M".
    QString format = qs(Application::Instance().ShortDateFormat());
    format.replace('m', 'M');
    return ss(QDate(when.year, when.month, when.day).toString(format));
}

// Gives a column the width that the view's other columns leave, whenever the view changes size.
class RestOfTheWidth : public QObject {
  public:
    explicit RestOfTheWidth(TcxGridDBColumn* column)
        : QObject(column->View()->TableView()), column_(column) {
        column->View()->TableView()->viewport()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Resize) return false;
        int others = 0;
        for (const TcxGridDBColumn* c : column_->View()->Columns()) {
            if (c != column_ && c->Visible()) others += c->Width();
        }
        const int rest = column_->View()->TableView()->viewport()->width() - others;
        if (rest > 0 && rest != column_->Width()) column_->SetWidth(rest);
        return false;
    }

  private:
    TcxGridDBColumn* column_;
};

// The report's layout, in report pixels (96 dpi) on an A4 portrait page.
constexpr report::Margins kMargens{.left = 6.35, .top = 6.35, .right = 6.35, .bottom = 19.05};
constexpr const char* kFonte = "Arial";
constexpr int kTamanhoTitulo = 14;
constexpr int kTamanhoCabecalho = 9;
constexpr int kTamanhoColunas = 8;
constexpr int kTamanhoRodape = 9;

constexpr const char* kRotuloEmpresa = "Empresa:";
constexpr const char* kRotuloPeriodo = "Período:";
constexpr const char* kSistema = "Virno - Sistemas Corporativos - RB";
constexpr const char* kRotuloEmissao = "Emissão:";
constexpr const char* kRotuloPagina = "Pag.:";

// Page header: the title, a rule, the company and the period, the headings between two rules.
constexpr int kAlturaCabecalho = 93;
constexpr int kTituloTopo = 2;
constexpr int kTituloAltura = 24;
constexpr int kLinhaTitulo = 30;
constexpr int kEmpresaTopo = 36;
constexpr int kPeriodoTopo = 52;
constexpr int kFiltroAltura = 15;
constexpr int kFiltroValorEsquerda = 60;  // past the wider of "Empresa:" and "Período:"
constexpr int kLinhaColunasAcima = 71;
constexpr int kColunasTopo = 75;
constexpr int kLinhaColunasAbaixo = 90;

// Detail: one line per row, taller where a text wraps.
constexpr int kAlturaDetalhe = 16;
constexpr int kDetalheTopo = 2;
constexpr int kLinhaAltura = 13;

// Page footer: the suite's label, a rule, the issue and the page number.
constexpr int kAlturaRodape = 42;
constexpr int kSistemaTopo = 2;
constexpr int kLinhaRodape = 19;
constexpr int kEmissaoTopo = 23;
constexpr int kRodapeAltura = 15;
constexpr int kEmissaoValorEsquerda = 52;
// "Pag.:" ends this far from the band's right edge, leaving room for a page number of 4 digits.
constexpr int kRotuloPaginaRecuo = 28;
constexpr int kRotuloPaginaLargura = 40;

// One column: its heading and the field its values come from, across the 745 pixels of the
// page. The texts that may run long wrap rather than run into the next column.
struct Coluna {
    const char* titulo;
    const char* campo;
    int esquerda;
    int largura;
    Qt::Alignment alinhamento;
    bool quebraLinhas;
};
constexpr Coluna kColunaEmpresa{"Empresa", "CODIGO_EMPRESA", 0, 46, Qt::AlignRight, false};
// Wide enough for a date with its time.
constexpr Coluna kColunaData{"Data", "DATA", 54, 106, Qt::AlignLeft, false};
// Wide enough for the 15 digits of the key.
constexpr Coluna kColunaChave{"Chave", "CHAVE", 168, 96, Qt::AlignRight, false};
constexpr Coluna kColunaEspecie{"Espécie", "ESPECIE", 272, 110, Qt::AlignLeft, true};
constexpr Coluna kColunaDocumento{"Documento", "DOCUMENTO", 390, 140, Qt::AlignLeft, true};
constexpr Coluna kColunaDescricao{"Descrição", "DESCRICAO_ERRO", 538, 207, Qt::AlignLeft, true};

QFont fonte(int points, bool bold = false, bool italic = false) {
    QFont font(QString::fromLatin1(kFonte), points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

template <typename T>
T& addText(report::Band& band, const std::string& name, const report::Frame& frame,
           const QFont& font) {
    auto& text = band.add<T>(name);
    text.setFrame(frame);
    text.setFont(font);
    text.setTransparent(true);
    return text;
}

report::Label& addLabel(report::Band& band, const std::string& name, const char* caption,
                        const report::Frame& frame, const QFont& font) {
    auto& label = addText<report::Label>(band, name, frame, font);
    label.setCaption(QString::fromUtf8(caption));
    return label;
}

// A label as wide as its caption.
report::Label& addCaption(report::Band& band, const std::string& name, const char* caption,
                          int left, int top, int height, const QFont& font) {
    auto& label = addLabel(band, name, caption, {left, top, 0, height}, font);
    label.setAutoSize(true);
    return label;
}

report::Label& addHeading(report::Band& band, const std::string& name, const Coluna& coluna) {
    auto& heading = addLabel(band, name, coluna.titulo,
                             {coluna.esquerda, kColunasTopo, coluna.largura, kLinhaAltura},
                             fonte(kTamanhoColunas));
    heading.setAlignment(coluna.alinhamento);
    return heading;
}

report::DataText& addField(report::Band& band, const std::string& name, db::Query* rows,
                           const Coluna& coluna) {
    auto& field = addText<report::DataText>(
        band, name, {coluna.esquerda, kDetalheTopo, coluna.largura, kLinhaAltura},
        fonte(kTamanhoColunas));
    field.setDataSet(rows);
    field.setDataField(coluna.campo);
    field.setAlignment(coluna.alinhamento);
    field.setWordWrap(coluna.quebraLinhas);
    field.setAutoStretch(coluna.quebraLinhas);
    return field;
}

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(
    TComponent* owner, std::string name)
    : TF_Single_Form5(owner, std::move(name), Inherited{}) {
    SetCaption("Inconsistências Contábeis");
    SetBorderIcons(true, true, true);
    SetClientSize(655, 393);  // outer 663 x 420, the frame taken off as for every window

    Panel_Separator_2 = Strip().AddDivider("Panel_Separator_2", 8);
    B_Imprime = Strip().AddButton("B_Imprime", "&Imprime", "Imprimir o relatório");
    B_Imprime->OnClick = [this](TComponent* sender) { B_ImprimeClick(sender); };

    Q_Inconsistencia = std::make_unique<db::Query>(common::kDataBase);
    Q_Inconsistencia->sql().setText(kInconsistenciasSql);
    DS_Inconsistencia = std::make_unique<db::DataSource>(Q_Inconsistencia.get());

    // The read-only list fills the rest of the window.
    cxGrd = new TcxGrid(this, this, "cxGrd");
    cxGrd->SetAlign(TAlign::Client);
    cxGrdDBTableView1 = new TcxGridDBTableView(this, cxGrd, "cxGrdDBTableView1");
    cxGrdLevel1 = new TcxGridLevel(this, cxGrd, "cxGrdLevel1");
    cxGrdLevel1->SetGridView(cxGrdDBTableView1);
    cxGrdDBTableView1->SetDataSource(DS_Inconsistencia.get());
    cxGrdDBTableView1->SetOptionsData(
        {.editing = false, .inserting = false, .deleting = false, .deletingConfirmation = false});
    cxGrdDBTableView1->SetOptionsView({.groupByBox = false, .footer = true});
    auto column = [this](const std::string& field, const std::string& caption, int width) {
        auto* c = new TcxGridDBColumn(this, cxGrdDBTableView1, "cxGrdDBTableView1" + field);
        c->SetCaption(caption);
        c->SetFieldName(field);
        c->SetWidth(width);
        c->SetHeaderAlignmentHorz(Qt::AlignHCenter);
        return c;
    };
    cxGrdDBTableView1CODIGO_EMPRESA = column("CODIGO_EMPRESA", "Empresa", 76);
    cxGrdDBTableView1DATA = column("DATA", "Data", 74);
    cxGrdDBTableView1CHAVE = column("CHAVE", "Chave", 69);
    cxGrdDBTableView1ESPECIE = column("ESPECIE", "Espécie", 126);
    cxGrdDBTableView1DOCUMENTO = column("DOCUMENTO", "Documento", 146);
    // The description takes the rest of the width.
    cxGrdDBTableView1DESCRICAO = column("DESCRICAO", "Descrição", 172);
    new RestOfTheWidth(cxGrdDBTableView1DESCRICAO);
    cxGrdDBTableView1->AddFooterSummary(cxGrdDBTableView1CODIGO_EMPRESA, TcxSummaryKind::Count,
                                        "Total:,0");

    MontaRelatorio();

    siLang = AttachLanguage(this, resources::ProcessarContabilizacaoInconsistenciaLanguage());
    // Loading the window opens its list. Should that fail, the view lets go of the data source
    // before the window's parts go.
    engine::onFailure([this] { Q_Inconsistencia->open(); },
                      [this] { cxGrdDBTableView1->SetDataSource(nullptr); });
}

TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() {
    // The view lets go of the data source before the query and the source go.
    cxGrdDBTableView1->SetDataSource(nullptr);
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate(TComponent* sender) {
    TF_Single_Form5::FormCreate(sender);
    textoEmpresa_ =
        common::RetornaNomeEmpresa(static_cast<double>(common::RetornaEmpresaAtual().asInteger()));
    textoPeriodo_ = shortDate(common::RetornaDataHoraServidor()) + " a " +
                    shortDate(common::RetornaDataHoraServidor());
}

void TF_ProcessarContabilizacaoInconsistencia::MontaRelatorio() {
    Q_Relatorio = Q_Inconsistencia.get();
    Relatorio.setDataSet(Q_Relatorio);
    Relatorio.setTitle(QString::fromUtf8(kTituloRelatorio));
    Relatorio.pageSetup().setOrientation(report::Orientation::Portrait);
    Relatorio.pageSetup().setMargins(kMargens);
    Relatorio.setFont(fonte(kTamanhoColunas));
    Relatorio.beforePrint = [this](report::Report&, bool& print) { RelatorioBeforePrint(print); };
    MontaCabecalho();
    MontaDetalhe();
    MontaRodape();
}

void TF_ProcessarContabilizacaoInconsistencia::MontaCabecalho() {
    ppHeaderBand1 =
        &Relatorio.addBand(report::BandKind::PageHeader, "ppHeaderBand1", kAlturaCabecalho);
    report::Band& band = *ppHeaderBand1;
    // Right-aligned in the right half of the page.
    const int metade = band.width() / 2;
    pplbTitulo = &addLabel(band, "pplbTitulo", kTituloRelatorio,
                           {metade, kTituloTopo, band.width() - metade, kTituloAltura},
                           fonte(kTamanhoTitulo, true));
    pplbTitulo->setAlignment(Qt::AlignRight);
    ppLinhaTitulo = &report::addRule(band, "ppLinhaTitulo", kLinhaTitulo);

    const QFont rotulo = fonte(kTamanhoCabecalho, false, true);
    const QFont valor = fonte(kTamanhoCabecalho);
    const int largura = band.width() - kFiltroValorEsquerda;
    pplbEmpresaRotulo = &addCaption(band, "pplbEmpresaRotulo", kRotuloEmpresa, 0, kEmpresaTopo,
                                    kFiltroAltura, rotulo);
    pplbEmpresa = &addLabel(band, "pplbEmpresa", "",
                            {kFiltroValorEsquerda, kEmpresaTopo, largura, kFiltroAltura}, valor);
    pplbPeriodoRotulo = &addCaption(band, "pplbPeriodoRotulo", kRotuloPeriodo, 0, kPeriodoTopo,
                                    kFiltroAltura, rotulo);
    pplbPeriodo = &addLabel(band, "pplbPeriodo", "",
                            {kFiltroValorEsquerda, kPeriodoTopo, largura, kFiltroAltura}, valor);

    ppLinhaColunasAcima = &report::addRule(band, "ppLinhaColunasAcima", kLinhaColunasAcima);
    pplbColunaEmpresa = &addHeading(band, "pplbColunaEmpresa", kColunaEmpresa);
    pplbColunaData = &addHeading(band, "pplbColunaData", kColunaData);
    pplbColunaChave = &addHeading(band, "pplbColunaChave", kColunaChave);
    pplbColunaEspecie = &addHeading(band, "pplbColunaEspecie", kColunaEspecie);
    pplbColunaDocumento = &addHeading(band, "pplbColunaDocumento", kColunaDocumento);
    pplbColunaDescricao = &addHeading(band, "pplbColunaDescricao", kColunaDescricao);
    ppLinhaColunasAbaixo = &report::addRule(band, "ppLinhaColunasAbaixo", kLinhaColunasAbaixo);
}

void TF_ProcessarContabilizacaoInconsistencia::MontaDetalhe() {
    ppDetailBand1 = &Relatorio.addBand(report::BandKind::Detail, "ppDetailBand1", kAlturaDetalhe);
    report::Band& band = *ppDetailBand1;
    ppdbCodigoEmpresa = &addField(band, "ppdbCodigoEmpresa", Q_Relatorio, kColunaEmpresa);
    ppdbData = &addField(band, "ppdbData", Q_Relatorio, kColunaData);
    ppdbChave = &addField(band, "ppdbChave", Q_Relatorio, kColunaChave);
    ppdbEspecie = &addField(band, "ppdbEspecie", Q_Relatorio, kColunaEspecie);
    ppdbDocumento = &addField(band, "ppdbDocumento", Q_Relatorio, kColunaDocumento);
    // The error text in full: the grid shows only its first 250 characters.
    ppdbDescricaoErro = &addField(band, "ppdbDescricaoErro", Q_Relatorio, kColunaDescricao);
}

void TF_ProcessarContabilizacaoInconsistencia::MontaRodape() {
    ppFooterBand1 =
        &Relatorio.addBand(report::BandKind::PageFooter, "ppFooterBand1", kAlturaRodape);
    report::Band& band = *ppFooterBand1;
    const QFont font = fonte(kTamanhoRodape);
    pplbSistema = &addCaption(band, "pplbSistema", kSistema, 0, kSistemaTopo, kRodapeAltura, font);
    ppLinhaRodape = &report::addRule(band, "ppLinhaRodape", kLinhaRodape);
    pplbEmissao =
        &addCaption(band, "pplbEmissao", kRotuloEmissao, 0, kEmissaoTopo, kRodapeAltura, font);
    ppsdEmissao = &addText<report::SystemData>(
        band, "ppsdEmissao", {kEmissaoValorEsquerda, kEmissaoTopo, 0, kRodapeAltura}, font);
    ppsdEmissao->setKind(report::SystemDataKind::DateTime);
    ppsdEmissao->setAutoSize(true);
    const int fimRotuloPagina = band.width() - kRotuloPaginaRecuo;
    pplbPagina = &addLabel(
        band, "pplbPagina", kRotuloPagina,
        {fimRotuloPagina - kRotuloPaginaLargura, kEmissaoTopo, kRotuloPaginaLargura, kRodapeAltura},
        font);
    pplbPagina->setAlignment(Qt::AlignRight);
    ppsdPagina =
        &addText<report::SystemData>(band, "ppsdPagina", {0, kEmissaoTopo, 0, kRodapeAltura}, font);
    ppsdPagina->setKind(report::SystemDataKind::PageNumber);
    ppsdPagina->setAutoSize(true);
    ppsdPagina->setAlignment(Qt::AlignRight);
    ppsdPagina->setAlignToBand(true);
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(bool&) {
    pplbEmpresa->setCaption(qs(textoEmpresa_));
    pplbPeriodo->setCaption(qs(textoPeriodo_));
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TComponent*) {
    const report::PrintedTo printed = [this] {
        WaitCursor wait(TScreenCursor::HourGlass);
        return report::printOrSaveAsPdf(report::layOut(Relatorio), Impressao);
    }();
    if (printed.kind == report::PrintedTo::Kind::PdfFile)
        Application::Instance().MessageDlg(kRelatorioSalvoEmPdf + ss(printed.where),
                                           TMsgDlgType::Information, {mrOk});
}

}  // namespace virno::framework
