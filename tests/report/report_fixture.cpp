/*
 * Builds the listing report the rendering tests share, over a table the constructor creates, and
 * gives the row filler and page arithmetic the tests size their data by. The constructor creates
 * the table, points the query and the report at it, then adds four bands: a page header, a column
 * header, a detail band whose two texts read the same query, and a page footer. Tests call
 * fillRows before layOut so the rows are in the table when the report is laid out. detailsPerPage
 * uses the same band heights the constructor gives.
 */
#include "tests/report/report_fixture.h"

namespace virno::report {

ReportFixture::ReportFixture() {
    demo.host().execute("CREATE TABLE VIRNO.TESTE_RELATORIO (N NUMBER, NOME VARCHAR2(2000))");
    rows_.sql().add("SELECT N, NOME FROM VIRNO.TESTE_RELATORIO ORDER BY N");
    report.setTitle(QStringLiteral("Relatório de teste"));
    report.setDataSet(&rows_);

    auto& title = report.addBand(BandKind::PageHeader, "Header", kHeaderHeight).add<Label>("Title");
    title.setCaption(QStringLiteral("Listagem de teste"));
    title.setFrame({0, 40, 200, 20});
    title.setAutoSize(true);
    title.setAlignment(Qt::AlignRight);
    title.setAlignToBand(true);

    Band& columns = report.addBand(BandKind::ColumnHeader, "Columns", kColumnHeaderHeight);
    columns.setBackground(QColor(Qt::lightGray));
    auto& heading = columns.add<Label>("NameHeading");
    heading.setCaption(QStringLiteral("Nome"));
    heading.setFrame({60, 2, 300, 16});
    heading.setTransparent(true);

    Band& rowBand = report.addBand(BandKind::Detail, "Detail", kDetailHeight);
    auto& number = rowBand.add<DataText>("NumberText");
    number.setDataSet(&rows_);
    number.setDataField("N");
    number.setFrame({1, 1, 50, 15});
    number.setAlignment(Qt::AlignRight);
    auto& name = rowBand.add<DataText>("NameText");
    name.setDataSet(&rows_);
    name.setDataField("NOME");
    name.setFrame({60, 1, 300, 15});

    Band& pageFooter = report.addBand(BandKind::PageFooter, "Footer", kFooterHeight);
    // This top frame line is the black line render_test finds on the footer's first pixel row.
    pageFooter.frame().top = true;
    auto& pageLabel = pageFooter.add<Label>("PageLabel");
    pageLabel.setCaption(QStringLiteral("Página:"));
    // render_test reads this left edge of 624 pixels to predict where "Página:" stands in the PDF,
    // so moving the label moves that expectation too.
    pageLabel.setFrame({624, 4, 50, 16});
    auto& pageNumber = pageFooter.add<SystemData>("PageNumber");
    pageNumber.setKind(SystemDataKind::PageNumber);
    pageNumber.setFrame({680, 4, 30, 16});
    pageNumber.setAutoSize(true);
    pageNumber.setAlignment(Qt::AlignRight);
    pageNumber.setAlignToBand(true);
}

// The statement is prepared once and rebound for each row, and all inserts share one transaction
// committed at the end. N runs from 1 to count: with count 0 nothing is inserted. Without `name`,
// row 7 is named "Linha 7".
void ReportFixture::fillRows(int count, const std::function<std::string(int)>& name) {
    engine::Connection& host = demo.host();
    host.begin();
    engine::Statement insert =
        host.prepare("INSERT INTO VIRNO.TESTE_RELATORIO (N, NOME) VALUES (:N, :NOME)");
    for (int n = 1; n <= count; ++n) {
        insert.bind("N", engine::Value(n));
        insert.bind("NOME", engine::Value(name ? name(n) : "Linha " + std::to_string(n)));
        insert.step();
    }
    host.commit();
}

// The body is what remains of the printable height after the bands above and the footer, divided
// down to whole details. Tests pass header plus column header (66 + 20 = 86) because both print
// above the details on each page. With a printable height of 1000: 1000 − 86 − 33 = 881, and 881 /
// 17 = 51 details, the 14 pixels left over unused.
int ReportFixture::detailsPerPage(int headerHeight) const {
    const int body = report.pageSetup().printableHeight() - headerHeight - kFooterHeight;
    return body / kDetailHeight;
}

}  // namespace virno::report
