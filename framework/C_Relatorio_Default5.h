#pragma once

// The suite's common report layout: an A4 portrait page whose header carries the company's logo
// and a title, and whose footer carries the suite's label, the date and time of issue and the
// page number. Listings derive from it and add their own bands.

#include <QtGui/QImage>

#include "report/band.h"
#include "report/image_item.h"
#include "report/label.h"
#include "report/report.h"
#include "report/shape.h"
#include "report/system_data.h"

namespace virno::framework {

class TF_Relatorio_Default5 : public report::Report {
  public:
    TF_Relatorio_Default5();

    // The picture the logo frame holds as designed, until the company's logo replaces it.
    static QImage LogotipoPadrao();

    // Puts the current company's logo into the header's picture, once per report object: the
    // picture's tag marks it loaded before the company's logo is read, so the header printing on
    // every page reads the database once. A company without a logo (or whose logo cannot be
    // read) leaves the picture empty, and nothing prints there.
    void CarregaLogotipo();

    // The report is about to be produced; a page header is about to print.
    void QuickRepBeforePrint(bool& print);
    void QRBand2BeforePrint(bool& print);

    report::Band* QRBand2;  // page header
    report::ImageItem* QRImage1;
    report::Label* QRLabel1;  // the title
    report::Shape* QRShape2;
    report::Band* QRBand4;  // page footer
    report::Label* QRLabel4;
    report::Label* QRLabel5;
    report::SystemData* QRSysData1;
    report::Label* QRLabel6;
    report::SystemData* QRSysData2;
    report::Shape* ShapeRodape;

  private:
    void BuildPage();
    void BuildPageHeader();
    void BuildPageFooter();
};

}  // namespace virno::framework
