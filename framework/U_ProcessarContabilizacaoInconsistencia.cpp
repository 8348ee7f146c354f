#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include <QDate>
#include <QEvent>

#include "common/common.h"
#include "engine/cleanup.h"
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

}  // namespace

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(
    TComponent* owner, std::string name)
    : TF_Single_Form5(owner, std::move(name), Inherited{}) {
    SetCaption("Inconsistências Contábeis");
    SetBorderIcons(true, true, true);
    // The window's outer size is 663 x 420. Qt sizes the area inside the frame, which the window
    // manager adds; where there is none (the offscreen platform) both sizes are one.
    SetClientSize(663, 420);

    Panel_Separator_2 = Strip().AddDivider("Panel_Separator_2", 8);
    B_Imprime = Strip().AddButton("B_Imprime", "&Imprime", "Imprimir o relatório");
    B_Imprime->OnClick = [this](TComponent* sender) { B_ImprimeClick(sender); };

    Q_Inconsistencia = std::make_unique<db::Query>("Data_Base");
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

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick(TComponent*) {}

}  // namespace virno::framework
