// Laying a report out into pages, without painting: where bands fall, how rows split over
// pages, what items print and with which texts.
#include <gtest/gtest.h>

#include <QtCore/QDateTime>
#include <QtGui/QFontMetrics>

#include "report/error.h"
#include "report/image_item.h"
#include "report/paginator.h"
#include "report/shape.h"
#include "report/text_metrics.h"
#include "report/units.h"
#include "tests/report/report_fixture.h"

namespace virno::report {
namespace {

// Row numbers of the page's detail bands, in the order they were placed.
std::vector<int> detailRows(const Page& page) {
    std::vector<int> rows;
    for (const PlacedBand& band : page.bandsOf(BandKind::Detail))
        rows.push_back(band.row);
    return rows;
}

// 25.4 mm is one inch, which is 96 screen pixels.
TEST(PageUnits, MillimetresBecomeWholeScreenPixels) {
    EXPECT_DOUBLE_EQ(millimetresToPixels(25.4), 96.0);
    EXPECT_DOUBLE_EQ(pixelsToMillimetres(96.0), 25.4);
    EXPECT_EQ(wholePixels(25.4), 96);
    EXPECT_EQ(wholePixels(26.0), 98);  // 98.27 pixels: the part pixel does not fit
}

// A4 minus two 10 mm margins leaves 190 mm. 190 / 25.4 × 96 = 718.1, which becomes 718. The 277 mm
// height gives 1046.9, which becomes 1046.
TEST(PageUnits, A4WithTenMillimetreMarginsPrintsTheBandWidthsOfTheLayouts) {
    PageSetup page;
    EXPECT_EQ(page.printableWidth(), 718);  // 190 mm
    EXPECT_EQ(page.printableHeight(), 1046);
    page.setOrientation(Orientation::Landscape);
    // Landscape swaps the two printable sizes: 1046 − 718 = 328.
    EXPECT_EQ(page.printableWidth(), 1046);  // 328 pixels wider
    EXPECT_EQ(page.printableHeight(), 718);
    const QPageLayout layout = page.pageLayout();
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    EXPECT_EQ(layout.pageSize().id(), QPageSize::A4);
    EXPECT_DOUBLE_EQ(layout.margins(QPageLayout::Millimeter).left(), 10.0);
}

// Sizes measured are kept for the next layout of the same text: a text measured in another
// font or at another width is measured anew.
TEST(TextMeasure, EachFontWidthAndTextHasItsOwnSize) {
    const QString text = QStringLiteral("Relação das formas de pagamento");
    const QFont regular(QStringLiteral("Arial"), 10);
    QFont bold = regular;
    bold.setBold(true);
    // Measuring the same font and text again must give the very same size.
    const QSize plain = measureText(regular, text);
    EXPECT_EQ(measureText(regular, text), plain);
    EXPECT_GT(measureText(QFont(QStringLiteral("Arial"), 14), text).width(), plain.width());
    EXPECT_GT(measureText(bold, text).width(), plain.width());
    EXPECT_LT(measureText(regular, text.left(10)).width(), plain.width());
    // With a width limit the text wraps, so it must fit within half the width and take at least
    // two lines.
    const QSize wrapped = measureText(regular, text, plain.width() / 2);
    EXPECT_LE(wrapped.width(), plain.width() / 2);
    EXPECT_GE(wrapped.height(), 2 * plain.height());
}

TEST(PageUnits, MarginsThatLeaveNoRoomAreRefused) {
    PageSetup page;
    // A negative margin is refused.
    EXPECT_THROW(page.setMargins({-1, 10, 10, 10}), ReportError);
    // Left and right margins of 105 mm each use up all 210 mm of A4 width.
    EXPECT_THROW(page.setMargins({105, 10, 105, 10}), ReportError);
    page.setMargins({6.35, 6.35, 6.35, 19.05});
    // The left and right margins of 6.35 mm each leave 210 − 12.7 mm.
    EXPECT_EQ(page.printableWidth(), wholePixels(210 - 12.7));
}

using ReportLayout = ReportFixture;

TEST_F(ReportLayout, RowsSplitOverPagesEachOnceInOrderAboveTheFooter) {
    const int rowCount = 200;
    fillRows(rowCount);
    const Document document = layOut(report);

    // The fixture helper gives how many plain detail rows fit below the given height above them.
    const int perPage = detailsPerPage(kHeaderHeight + kColumnHeaderHeight);
    ASSERT_GT(perPage, 0);
    // Ceiling division: with, say, 50 rows per page, (200 + 49) / 50 gives 4 pages.
    EXPECT_EQ(document.pageCount(), (rowCount + perPage - 1) / perPage);
    int expectedRow = 0;
    for (const Page& page : document.pages) {
        const std::vector<int> rowsOnPage = detailRows(page);
        const bool lastPage = page.number == document.pageCount();
        // Every page but the last is full, and the last takes whatever rows remain.
        EXPECT_EQ(static_cast<int>(rowsOnPage.size()), lastPage ? rowCount - expectedRow : perPage)
            << "page " << page.number;
        // Rows are numbered from 1. The pre-increment makes the first expected row 1 and checks
        // that no row repeats or is skipped.
        for (int row : rowsOnPage)
            EXPECT_EQ(row, ++expectedRow);
        // Each page's footer top is the limit that no detail band may pass.
        const PlacedBand footerBand = page.bandsOf(BandKind::PageFooter).at(0);
        for (const PlacedBand& band : page.bandsOf(BandKind::Detail))
            EXPECT_LE(band.top + band.height, footerBand.top) << "row " << band.row;
    }
    // Every row was placed somewhere.
    EXPECT_EQ(expectedRow, rowCount);
}

TEST_F(ReportLayout, EveryPageHasItsHeadersAtTheTopAndItsFooterAtTheBottom) {
    fillRows(120);
    const Document document = layOut(report);
    ASSERT_GE(document.pageCount(), 3);
    const int pageHeight = report.pageSetup().printableHeight();
    for (const Page& page : document.pages) {
        // Apart from details, a page holds exactly three bands: the page header, the column header
        // and the footer.
        ASSERT_EQ(page.bands.size() - page.bandsOf(BandKind::Detail).size(), 3u);
        EXPECT_EQ(page.bands.at(0).kind, BandKind::PageHeader);
        EXPECT_EQ(page.bands.at(0).top, 0);
        EXPECT_EQ(page.bands.at(1).kind, BandKind::ColumnHeader);
        EXPECT_EQ(page.bands.at(1).top, kHeaderHeight);
        // The third band, the first detail, starts right below the column header.
        EXPECT_EQ(page.bands.at(2).top, kHeaderHeight + kColumnHeaderHeight);
        EXPECT_EQ(page.bands.back().kind, BandKind::PageFooter);
        // The footer sits flush with the bottom of the printable area.
        EXPECT_EQ(page.bands.back().top, pageHeight - kFooterHeight);
    }
}

// One combination of the two page options under test.
struct FirstAndLastPageCase {
    bool headerOnFirst;
    bool footerOnLast;
};

class FirstAndLastPage : public ReportFixture,
                         public ::testing::WithParamInterface<FirstAndLastPageCase> {};

TEST_P(FirstAndLastPage, HeaderAndFooterFollowTheirOptionsThere) {
    // Turning both options off drops the header from the first page and the footer from the last.
    const auto [headerOnFirst, footerOnLast] = GetParam();
    report.setPageHeaderOnFirstPage(headerOnFirst);
    report.setPageFooterOnLastPage(footerOnLast);
    fillRows(150);
    const Document document = layOut(report);
    ASSERT_GE(document.pageCount(), 3);
    for (const Page& page : document.pages) {
        const bool first = page.number == 1;
        const bool last = page.number == document.pageCount();
        // The conditional applies to the whole "or": a header is expected on every page after the
        // first, and on the first only when the option is on.
        EXPECT_EQ(page.bandsOf(BandKind::PageHeader).size(), !first || headerOnFirst ? 1u : 0u)
            << "page " << page.number;
        EXPECT_EQ(page.bandsOf(BandKind::PageFooter).size(), !last || footerOnLast ? 1u : 0u)
            << "page " << page.number;
        // The column header is printed on every page whatever the options are.
        EXPECT_EQ(page.bandsOf(BandKind::ColumnHeader).size(), 1u);
    }
    // Without the header the first page holds more rows, right below the column header.
    const Page& first = document.pages.front();
    EXPECT_EQ(first.bandsOf(BandKind::ColumnHeader).at(0).top, headerOnFirst ? kHeaderHeight : 0);
    const int above = kColumnHeaderHeight + (headerOnFirst ? kHeaderHeight : 0);
    EXPECT_EQ(static_cast<int>(detailRows(first).size()), detailsPerPage(above));
}

// All four combinations of the two options.
INSTANTIATE_TEST_SUITE_P(Options, FirstAndLastPage,
                         ::testing::Values(FirstAndLastPageCase{true, true},
                                           FirstAndLastPageCase{false, true},
                                           FirstAndLastPageCase{true, false},
                                           FirstAndLastPageCase{false, false}));

TEST_F(ReportLayout, PageNumbersCountThePagesAndStandAgainstTheBandsRightEdge) {
    fillRows(200);
    const Document document = layOut(report);
    ASSERT_GE(document.pageCount(), 2);
    for (const Page& page : document.pages) {
        // The fixture's page-number item must be on every page.
        const PlacedItem* number = page.findItem("PageNumber");
        ASSERT_NE(number, nullptr);
        EXPECT_EQ(number->text, QString::number(page.number));
        // The item's right edge, left plus width, lines up with the band's right edge.
        EXPECT_EQ(number->rect.left() + number->rect.width(), report.bandWidth());
    }
}

TEST_F(ReportLayout, DataTextsPrintTheirRowsValues) {
    // Row n is named "Nome n×10", except row 2, whose name is empty. An empty value must still
    // give an item, with empty text.
    fillRows(3, [](int n) { return n == 2 ? std::string() : "Nome " + std::to_string(n * 10); });
    const Document document = layOut(report);
    ASSERT_EQ(document.pageCount(), 1);
    QStringList names;
    QStringList numbers;
    // Items come in page order, so the lists follow row order.
    for (const PlacedItem& item : document.pages[0].items) {
        if (item.name == "NameText") names << item.text;
        if (item.name == "NumberText") numbers << item.text;
    }
    EXPECT_EQ(names, QStringList({"Nome 10", "", "Nome 30"}));
    EXPECT_EQ(numbers, QStringList({"1", "2", "3"}));
}

TEST_F(ReportLayout, DisabledItemsAndBandsAreNotLaidOut) {
    fillRows(2);
    // Disabling one item of a band leaves that band's other items in place.
    nameText().setEnabled(false);
    columnHeader().setEnabled(false);
    const Page page = layOut(report).pages.at(0);
    EXPECT_EQ(page.findItem("NameText"), nullptr);
    EXPECT_NE(page.findItem("NumberText"), nullptr);
    EXPECT_TRUE(page.bandsOf(BandKind::ColumnHeader).empty());
    // The heading belongs to the column header, so it disappears with its band.
    EXPECT_EQ(page.findItem("NameHeading"), nullptr);
    // With no column header, the first detail moves up to right below the page header.
    EXPECT_EQ(page.bandsOf(BandKind::Detail).at(0).top, kHeaderHeight);
}

TEST_F(ReportLayout, AnAutoSizedTitleKeepsItsAlignedEdge) {
    // The fixture's Title is a Label, and the cast relies on that.
    Label& title = static_cast<Label&>(*header().findItem("Title"));
    title.setAlignToBand(false);
    // Frame is x, y, width, height, so the right edge is at 100 + 400.
    title.setFrame({100, 40, 400, 20});  // right edge at 500
    const QRect rect = layOut(report).pages.at(0).findItem("Title")->rect;
    const QSize textSize = measureText(report.font(), title.caption());
    // Auto-sizing makes the rectangle exactly the caption's measured size in the report font. It
    // shrinks from the left, so the right edge stays at 500.
    EXPECT_EQ(rect.size(), textSize);
    EXPECT_LT(rect.width(), 400);
    EXPECT_EQ(rect.left() + rect.width(), 500);
    EXPECT_EQ(rect.top(), 40);
}

// A long name wrapped in its 300-pixel frame.
std::string longName(int n) {
    // "Linha n:" followed by forty words is far longer than 300 pixels, so it must wrap.
    std::string name = "Linha " + std::to_string(n) + ":";
    for (int word = 0; word < 40; ++word)
        name += " palavra";
    return name;
}

TEST_F(ReportLayout, WrappedTextGrowsItsBandWhenTheItemStretches) {
    fillRows(3, [](int n) { return n == 2 ? longName(n) : "Curta"; });
    nameText().setWordWrap(true);
    nameText().setAutoStretch(true);
    const Page page = layOut(report).pages.at(0);
    const std::vector<PlacedBand> details = page.bandsOf(BandKind::Detail);
    ASSERT_EQ(details.size(), 3u);
    // Rows with short text keep the band's designed height.
    EXPECT_EQ(details[0].height, kDetailHeight);
    EXPECT_EQ(details[2].height, kDetailHeight);
    const QFontMetrics metrics(report.font());
    // The wrapped row needs well over three lines of the report font.
    EXPECT_GT(details[1].height, 3 * metrics.height());
    // The band after the grown one starts where that one ends, with no overlap.
    EXPECT_EQ(details[2].top, details[1].top + details[1].height);

    std::vector<QRect> nameRects;
    for (const PlacedItem& item : page.items) {
        if (item.name != "NameText") continue;
        nameRects.push_back(item.rect);
        EXPECT_TRUE(item.wordWrap);
    }
    ASSERT_EQ(nameRects.size(), 3u);
    // Wrapping keeps the 300-pixel width and grows only the height.
    EXPECT_TRUE(nameRects[1].height() > 15 && nameRects[1].width() == 300);
    // The item grew as much as its band: the space below it stays.
    const int spaceBelow = kDetailHeight - nameText().frame().bottom();
    // bottom() is the last pixel row of a rectangle, so adding one gives the first row below it.
    // The designed gap under the item is kept below the grown item.
    EXPECT_EQ(nameRects[1].bottom() + 1 + spaceBelow, details[1].top + details[1].height);
}

TEST_F(ReportLayout, WrappedTextKeepsItsBandWhenTheItemDoesNotStretch) {
    fillRows(2, longName);
    nameText().setWordWrap(true);
    // Word wrap without auto-stretch does not change any band's height.
    for (const PlacedBand& band : layOut(report).pages.at(0).bandsOf(BandKind::Detail))
        EXPECT_EQ(band.height, kDetailHeight);
}

TEST_F(ReportLayout, ATallRowMovesToTheNextPageWhole) {
    const int perPage = detailsPerPage(kHeaderHeight + kColumnHeaderHeight);
    // Rows are numbered from 1, so row perPage is the last one that fits on page 1 at normal
    // height.
    const int tallRow = perPage;  // would have been the last row of page 1
    fillRows(perPage + 5, [&](int n) { return n == tallRow ? longName(n) : "Curta"; });
    nameText().setWordWrap(true);
    nameText().setAutoStretch(true);
    const Document document = layOut(report);
    ASSERT_EQ(document.pageCount(), 2);
    // Page 1 ends one row early rather than splitting the tall row.
    EXPECT_EQ(detailRows(document.pages[0]).back(), tallRow - 1);
    EXPECT_EQ(detailRows(document.pages[1]).front(), tallRow);
}

// A first row taller than a whole page fits on no page: it prints on the first page, cut off,
// with no blank page before it, and the rows after it go on.
TEST_F(ReportLayout, AFirstRowTallerThanAPagePrintsCutOffWithoutABlankPageBefore) {
    std::string lines;
    // Builds 1000 "a" lines, 2000 characters in all, which make a row taller than a page.
    while (lines.size() + 2 <= 2000)
        lines += "a\n";
    fillRows(3, [&](int n) { return n == 1 ? lines : "Curta"; });
    nameText().setWordWrap(true);
    nameText().setAutoStretch(true);
    const Document document = layOut(report);
    ASSERT_GE(document.pageCount(), 2);
    // The oversized row takes page 1 alone; no empty page is emitted before it.
    EXPECT_EQ(detailRows(document.pages[0]), std::vector<int>{1});
    EXPECT_EQ(detailRows(document.pages[1]).front(), 2);
}

TEST_F(ReportLayout, BandEventsMayChangeItemsOrSkipTheBand) {
    fillRows(6);
    int calls = 0;
    // The detail event runs once per row, before that row is placed. Setting print to false skips
    // the row, here every odd N.
    detail().beforePrint = [&](Band& band, bool& print) {
        ++calls;
        const auto n = rows().fieldByName("N").asInteger();
        print = n % 2 == 0;
        // The alignment is set on every call, because a change made to the item would otherwise
        // carry over to the rows that follow.
        static_cast<DataText&>(*band.findItem("NumberText"))
            .setAlignment(n == 4 ? Qt::AlignLeft : Qt::AlignRight);
    };
    const Page page = layOut(report).pages.at(0);
    // The event also runs for skipped rows: six calls for six rows.
    EXPECT_EQ(calls, 6);
    EXPECT_EQ(detailRows(page), std::vector<int>({2, 4, 6}));
    std::vector<Qt::Alignment> alignments;
    for (const PlacedItem& item : page.items)
        if (item.name == "NumberText") alignments.push_back(item.alignment);
    EXPECT_EQ(alignments,
              std::vector<Qt::Alignment>({Qt::AlignRight, Qt::AlignLeft, Qt::AlignRight}));
    // Skipped rows take no room.
    const std::vector<PlacedBand> details = page.bandsOf(BandKind::Detail);
    // Row 4 starts right where row 2 ends.
    EXPECT_EQ(details[1].top, details[0].top + kDetailHeight);
}

TEST_F(ReportLayout, TheReportEventRunsFirstAndMayStopOrReshapeTheReport) {
    fillRows(3);
    // The fixture's report is named "TestReport", so print becomes false and no page is laid out.
    report.beforePrint = [](Report& self, bool& print) { print = self.name() != "TestReport"; };
    EXPECT_EQ(layOut(report).pageCount(), 0);

    // This handler leaves print as it came, so layout goes on, but with the orientation changed
    // before any band is placed.
    report.beforePrint = [](Report& self, bool&) {
        self.pageSetup().setOrientation(Orientation::Landscape);
    };
    const Document document = layOut(report);
    EXPECT_EQ(document.pageSetup.orientation(), Orientation::Landscape);
    const PlacedItem* number = document.pages.at(0).findItem("PageNumber");
    // The page number's right edge follows the landscape printable width of 1046.
    EXPECT_EQ(number->rect.left() + number->rect.width(), 1046);
    EXPECT_EQ(document.pages.at(0).bandsOf(BandKind::PageFooter).at(0).top,
              report.pageSetup().printableHeight() - kFooterHeight);
}

TEST_F(ReportLayout, AnEmptyDataSetGivesOnePageOfHeadersUnlessTold) {
    // With no rows and the default options, one page still prints.
    Document document = layOut(report);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_TRUE(document.pages[0].bandsOf(BandKind::Detail).empty());
    // Only the page header, column header and footer.
    EXPECT_EQ(document.pages[0].bands.size(), 3u);
    report.setPrintIfEmpty(false);
    // With printing-if-empty off, no page at all.
    EXPECT_EQ(layOut(report).pageCount(), 0);
}

// Told not to print when empty, a report that has rows prints them all the same.
TEST_F(ReportLayout, NotPrintingWhenEmptyStillPrintsTheRows) {
    fillRows(3);
    report.setPrintIfEmpty(false);
    const Document document = layOut(report);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_EQ(detailRows(document.pages[0]), (std::vector<int>{1, 2, 3}));
}

TEST_F(ReportLayout, WithoutADataSetNoDetailPrints) {
    fillRows(3);
    // Detaching the data set suppresses the details even though the rows exist, while the header
    // bands still give one page.
    report.setDataSet(nullptr);
    const Document document = layOut(report);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_TRUE(document.pages[0].bandsOf(BandKind::Detail).empty());
}

TEST_F(ReportLayout, TheDataSetIsOpenedAndLeftOnItsRow) {
    fillRows(10);
    layOut(report);
    // Layout leaves the data set open.
    EXPECT_TRUE(rows().active());
    // first() plus four next() calls put the cursor on record 5. After layout it is still there,
    // so layout restores the caller's position.
    rows().first();
    for (int i = 0; i < 4; ++i)
        rows().next();
    layOut(report);
    EXPECT_EQ(rows().recNo(), 5);
}

TEST_F(ReportLayout, ADataTextThatCannotBeFilledSaysWhy) {
    fillRows(1);
    nameText().setDataField("NAO_EXISTE");
    try {
        layOut(report);
        FAIL() << "no error";
    } catch (const ReportError& error) {
        // The error message names both the missing field and the item that asked for it.
        EXPECT_NE(std::string(error.what()).find("NAO_EXISTE"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("NameText"), std::string::npos);
    }
    nameText().setDataField("NOME");
    // A data text with no data set is also an error.
    nameText().setDataSet(nullptr);
    EXPECT_THROW(layOut(report), ReportError);
}

TEST_F(ReportLayout, SystemDataPrintsTheMomentOfPrinting) {
    // Without setKind, the item prints both date and time, as the first expectation shows.
    auto& when = header().add<SystemData>("When");
    when.setFrame({0, 0, 200, 16});
    auto& date = header().add<SystemData>("Date");
    date.setKind(SystemDataKind::Date);
    auto& time = header().add<SystemData>("Time");
    time.setKind(SystemDataKind::Time);
    const QDateTime printedAt(QDate(2024, 3, 7), QTime(9, 5, 2));
    // Passing the printing moment makes the texts fixed: day/month/year and 24-hour time.
    const Page page = layOut(report, printedAt).pages.at(0);
    EXPECT_EQ(page.findItem("When")->text, "07/03/2024 09:05:02");
    EXPECT_EQ(page.findItem("Date")->text, "07/03/2024");
    EXPECT_EQ(page.findItem("Time")->text, "09:05:02");
}

TEST_F(ReportLayout, ImagesShapesAndBandDecorationsArePlacedInTheirBands) {
    fillRows(1);
    auto& logo = header().add<ImageItem>("Logo");
    logo.setFrame({4, 2, 145, 61});
    auto& rule = header().add<Shape>("Rule");
    rule.setFrame({0, 61, 718, 5});
    auto& box = detail().add<Shape>("Box");
    box.setKind(ShapeKind::Rectangle);
    box.setFrame({0, 0, 718, 17});
    Page page = layOut(report).pages.at(0);
    // An image item with no picture is left out of the page.
    EXPECT_EQ(page.findItem("Logo"), nullptr);  // no picture, nothing printed

    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    logo.setPicture(picture);
    page = layOut(report).pages.at(0);
    ASSERT_NE(page.findItem("Logo"), nullptr);
    EXPECT_EQ(page.findItem("Logo")->rect, QRect(4, 2, 145, 61));
    // The 5-pixel-high line shape is drawn as one horizontal line through its middle: 61 + 5 / 2 =
    // 63.
    EXPECT_EQ(page.findItem("Rule")->line, QLine(0, 63, 718, 63));
    const int detailTop = kHeaderHeight + kColumnHeaderHeight;
    EXPECT_EQ(page.findItem("Box")->kind, PlacedKind::Box);
    // Detail item frames are relative to their band, so the box lands at the detail band's top.
    EXPECT_EQ(page.findItem("Box")->rect, QRect(0, detailTop, 718, 17));
    // "Columns" and "Footer" are not added in this test and come with the fixture's bands: a fill
    // over the column header and a line along the top of the footer.
    const PlacedItem* fill = page.findItem("Columns");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->kind, PlacedKind::Fill);
    EXPECT_EQ(fill->rect, QRect(0, kHeaderHeight, 718, kColumnHeaderHeight));
    const PlacedItem* footerLine = page.findItem("Footer");
    ASSERT_NE(footerLine, nullptr);
    const int footerTop = report.pageSetup().printableHeight() - kFooterHeight;
    EXPECT_EQ(footerLine->line, QLine(0, footerTop, 718, footerTop));
}

TEST_F(ReportLayout, ItemsAndBandsAreFoundAndRemovedByName) {
    // Lookup ignores case but not spaces: "nametext" finds NameText, while "namet ext" finds
    // nothing.
    EXPECT_EQ(report.findItem("namet ext"), nullptr);
    Item* name = report.findItem("nametext");
    ASSERT_EQ(name, &nameText());
    // Adding a detail band named "DETAIL" is refused.
    EXPECT_THROW(report.addBand(BandKind::Detail, "DETAIL", 10), ReportError);
    // An item can only be removed through the band that holds it.
    EXPECT_THROW(header().remove(*name), ReportError);
    detail().remove(*name);
    EXPECT_EQ(report.findItem("NameText"), nullptr);
    // Asking for a band that does not exist throws rather than returning null.
    EXPECT_THROW(report.band("Nenhuma"), ReportError);
}

}  // namespace
}  // namespace virno::report
