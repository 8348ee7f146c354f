/*
 * Lays out the suite's common report: page settings, a page header with a logo picture, a title
 * and a rule, and a page footer with a rule, the suite's label, the issue date and time and the
 * page number. The header's picture starts as a drawn placeholder. Both the report's and the
 * header band's before-print hooks call CarregaLogotipo, which swaps in the company's logo only
 * once per report object, guarded by the picture's tag.
 */
#include "framework/C_Relatorio_Default5.h"

#include <QtGui/QFont>
#include <QtGui/QPainter>

#include "common/common.h"

namespace virno::framework {

namespace {

constexpr int kLogoWidth = 145;
constexpr int kLogoHeight = 47;
constexpr int kFooterHeight = 33;
constexpr int kTextHeight = 17;

// A text that takes its text's width, starting at `left` (or against the band's edge that the
// alignment names, when aligned to the band).
template <typename T>
T& addText(report::Band& band, const std::string& name, int left, int top) {
    // Width 0 with auto-size lets the text set its own width; the height is fixed at kTextHeight.
    auto& text = band.add<T>(name);
    text.setFrame({left, top, 0, kTextHeight});
    text.setAutoSize(true);
    text.setFont(QFont(QStringLiteral("Arial"), 10));
    return text;
}

report::Label& addLabel(report::Band& band, const std::string& name, const QString& caption,
                        int left, int top) {
    auto& label = addText<report::Label>(band, name, left, top);
    label.setCaption(caption);
    return label;
}

}  // namespace

TF_Relatorio_Default5::TF_Relatorio_Default5() : report::Report("TF_Relatorio_Default5") {
    BuildPage();
    BuildPageHeader();
    BuildPageFooter();
    beforePrint = [this](report::Report&, bool& print) { QuickRepBeforePrint(print); };
}

QImage TF_Relatorio_Default5::LogotipoPadrao() {
    // The suite's colours: a blue band with a white rule across, on a white ground.
    QImage picture(kLogoWidth, kLogoHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    // The blue block covers the left third of the picture: 145 / 3 = 48 pixels wide and the full
    // 47 high.
    painter.fillRect(0, 0, kLogoWidth / 3, kLogoHeight, QColor(0, 51, 153));
    // The white rule starts 4 pixels in at y = 47 / 2 = 23, runs 48 - 8 = 40 pixels, so it ends 4
    // pixels short of the block's edge, and is 2 high.
    painter.fillRect(4, kLogoHeight / 2, kLogoWidth / 3 - 8, 2, Qt::white);
    return picture;
}

void TF_Relatorio_Default5::BuildPage() {
    pageSetup().setOrientation(report::Orientation::Portrait);
    pageSetup().setMargins(report::Margins{10.0, 10.0, 10.0, 10.0});
    setTitle(QStringLiteral("Visualização"));
    setPrintIfEmpty(true);
    setPageHeaderOnFirstPage(true);
    setPageFooterOnLastPage(true);
    setFont(QFont(QStringLiteral("Arial"), 10));
}

void TF_Relatorio_Default5::BuildPageHeader() {
    QRBand2 = &addBand(report::BandKind::PageHeader, "QRBand2", 56);
    QRBand2->beforePrint = [this](report::Band&, bool& print) { QRBand2BeforePrint(print); };

    QRImage1 = &QRBand2->add<report::ImageItem>("QRImage1");
    QRImage1->setFrame({4, 2, kLogoWidth, kLogoHeight});
    QRImage1->setPicture(LogotipoPadrao());

    QRLabel1 = &QRBand2->add<report::Label>("QRLabel1");
    QRLabel1->setCaption(QStringLiteral("Título do Relatório"));
    // Aligned right to the band, the left of 0 does not place it; the text grows left from the
    // band's right edge.
    QRLabel1->setFrame({0, 26, 0, 22});
    QRLabel1->setAlignment(Qt::AlignRight);
    QRLabel1->setAlignToBand(true);
    QRLabel1->setAutoSize(true);
    QRLabel1->setWordWrap(true);
    QRLabel1->setFont(QFont(QStringLiteral("Arial"), 14));

    // The rule at 49 sits just under the picture, which runs from 2 to 2 + 47 = 49 in the 56-high
    // band.
    QRShape2 = &report::addRule(*QRBand2, "QRShape2", 49);
}

void TF_Relatorio_Default5::BuildPageFooter() {
    QRBand4 = &addBand(report::BandKind::PageFooter, "QRBand4", kFooterHeight);
    ShapeRodape = &report::addRule(*QRBand4, "ShapeRodape", 4);

    // Every footer text shares top 8, below the rule at 4 in the 33-high band.
    constexpr int top = 8;
    QRLabel4 =
        &addLabel(*QRBand4, "QRLabel4", QStringLiteral(" VIRNO - Sistemas Corporativos"), 0, top);
    QRLabel4->setAlignToBand(true);
    QRLabel5 = &addLabel(*QRBand4, "QRLabel5", QStringLiteral("Emissão:"), 388, top);
    QRSysData1 = &addText<report::SystemData>(*QRBand4, "QRSysData1", 446, top);
    QRSysData1->setKind(report::SystemDataKind::DateTime);
    QRLabel6 = &addLabel(*QRBand4, "QRLabel6", QStringLiteral("Página:"), 624, top);
    // Left 0 does not place it: aligned right to the band, the page number sits against its right
    // edge.
    QRSysData2 = &addText<report::SystemData>(*QRBand4, "QRSysData2", 0, top);
    QRSysData2->setKind(report::SystemDataKind::PageNumber);
    QRSysData2->setAlignment(Qt::AlignRight);
    QRSysData2->setAlignToBand(true);
}

void TF_Relatorio_Default5::CarregaLogotipo() {
    // A disabled picture is never filled, and keeps its placeholder.
    if (!QRImage1->enabled() || QRImage1->tag() != 0) return;
    QRImage1->setTag(1);
    // A logo that cannot be had comes as none (RetornaLogotipoEmpresa catches the failure): the
    // header without it still serves, and the listing prints all the same.
    const std::optional<QImage> logo = common::RetornaLogotipoEmpresa();
    if (logo)
        QRImage1->setPicture(logo->copy());
    else
        QRImage1->clearPicture();
}

void TF_Relatorio_Default5::QuickRepBeforePrint(bool&) {
    // Whichever of the two hooks fires first loads the logo; the other then returns on the tag.
    CarregaLogotipo();
}

void TF_Relatorio_Default5::QRBand2BeforePrint(bool&) {
    CarregaLogotipo();
}

}  // namespace virno::framework
