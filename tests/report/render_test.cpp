// Painting laid-out pages: on an image (pixels checked), to a PDF file and through a printer
// set to print to a file (pages counted and text read back), and in the preview window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <vector>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "report/error.h"
#include "report/label.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "report/printer_output.h"
#include "report/renderer.h"
#include "report/shape.h"
#include "report/units.h"
#include "tests/report/pdf_tools.h"
#include "tests/report/report_fixture.h"

namespace virno::report {
namespace {

namespace fs = std::filesystem;

// create_directories does nothing when the folder is there, so this is called before each write;
// the files written are left after the test for a person to look at.
fs::path outputDir() {
    const fs::path dir = fs::path(VIRNO_REPORT_OUTPUT_DIR);
    fs::create_directories(dir);
    return dir;
}

class ReportRendering : public ReportFixture {
  protected:
    // Enough rows for two pages.
    Document twoPages() {
        // One full page plus three rows puts three rows on a second page, hence the count of 2
        // checked below.
        fillRows(detailsPerPage(kHeaderHeight + kColumnHeaderHeight) + 3);
        // A fixed date and time is passed so the laid-out document does not depend on when the
        // test runs.
        Document document = layOut(report, QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)));
        EXPECT_EQ(document.pageCount(), 2);
        return document;
    }
    // Any file left by an earlier run is removed first, so an existence check proves this run
    // wrote it.
    fs::path freshFile(const std::string& name) {
        const fs::path path = outputDir() / name;
        fs::remove(path);
        return path;
    }
};

TEST_F(ReportRendering, APageImageShowsBandFillsRulesAndText) {
    auto& rule = header().add<Shape>("Rule");
    // A rule 3 pixels high covering y 60 to 62 across the header.
    rule.setFrame({0, 60, 718, 3});
    fillRows(2);
    const Document document = layOut(report);
    // One pixel per report pixel.
    QImage image(report.bandWidth(), report.pageSetup().printableHeight(), QImage::Format_RGB32);
    // Dots per inch over 0.0254 gives dots per metre, rounded: at 96 dpi, 3779.53 + 0.5 truncates
    // to 3780. This makes the painter see the image at the report's resolution.
    const int dotsPerMetre = static_cast<int>(kScreenDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter).paint(document.pages.at(0));
    }
    // x 700 lies right of the heading text (60 to 359), so only the column header's light grey
    // fill shows there. y 61 is inside the rule; y 58 is just above it.
    EXPECT_EQ(image.pixelColor(700, kHeaderHeight + 10), QColor(Qt::lightGray));  // heading band
    EXPECT_EQ(image.pixelColor(300, 61), QColor(Qt::black));                      // the rule
    EXPECT_EQ(image.pixelColor(300, 58), QColor(Qt::white));
    const int footerTop = report.pageSetup().printableHeight() - kFooterHeight;
    EXPECT_EQ(image.pixelColor(100, footerTop), QColor(Qt::black));  // the footer's frame line
    // Some ink inside the first row's name, none beyond its text.
    const PlacedItem* name = document.pages[0].findItem("NameText");
    int dark = 0;
    for (int x = name->rect.left(); x <= name->rect.right(); ++x)
        for (int y = name->rect.top(); y <= name->rect.bottom(); ++y)
            dark += image.pixelColor(x, y).lightness() < 128;
    EXPECT_GT(dark, 10);
    EXPECT_EQ(image.pixelColor(name->rect.right() - 2, name->rect.center().y()), QColor(Qt::white));
    image.save(QString::fromStdString((outputDir() / "page_image.png").string()));
}

// Items painted straight from a page, one report pixel to an image pixel, on white.
class PagePainting : public ::testing::Test {
  protected:
    static constexpr int kSide = 200;

    // The same dots-per-metre setup as the page image, so one report pixel maps to one image
    // pixel.
    PagePainting() : image(kSide, kSide, QImage::Format_RGB32) {
        const int dotsPerMetre = static_cast<int>(kScreenDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
        image.fill(Qt::white);
    }

    void paint(const std::vector<PlacedItem>& items) {
        Page page;
        page.items = items;
        QPainter painter(&image);
        PageRenderer(painter).paint(page);
    }

    // QRect's right() and bottom() are inclusive (left + width − 1), so the <= loops cover exactly
    // width × height pixels.
    int darkPixels(const QRect& area) const {
        int dark = 0;
        for (int x = area.left(); x <= area.right(); ++x)
            for (int y = area.top(); y <= area.bottom(); ++y)
                dark += image.pixelColor(x, y).lightness() < 128;
        return dark;
    }

    // The rows of `area` that hold ink.
    int inkHeight(const QRect& area) const {
        int rows = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            rows += darkPixels(QRect(area.left(), y, area.width(), 1)) > 0;
        return rows;
    }

    static PlacedItem fill(const QRect& rect, const QColor& colour) {
        PlacedItem item;
        item.kind = PlacedKind::Fill;
        item.rect = rect;
        item.background = colour;
        return item;
    }
    static PlacedItem text(const QRect& rect, const QString& caption, int pixelSize,
                           std::optional<QColor> background = std::nullopt) {
        PlacedItem item;
        item.kind = PlacedKind::Text;
        item.rect = rect;
        item.text = caption;
        item.font = QFont(QStringLiteral("Arial"));
        item.font.setPixelSize(pixelSize);
        item.background = background;
        return item;
    }
    // The line runs along the rect's top edge with a 2-pixel pen; a Box uses the rect itself.
    static PlacedItem stroke(PlacedKind kind, const QRect& rect, const QColor& colour) {
        PlacedItem item;
        item.kind = kind;
        item.rect = rect;
        item.line = QLine(rect.topLeft(), rect.topRight());
        item.color = colour;
        item.penWidth = 2;
        return item;
    }

    QImage image;
};

// A page sets its pen, brush and font once and again only where an item needs others, and
// leaves out a text's background where it would only paint its band's fill again: every item
// must still come out with its own colours and font, over and under the right things.
TEST_F(PagePainting, EveryItemTakesItsOwnPenBrushAndFontWhateverCameBefore) {
    const QRect band(0, 0, kSide, 60);
    const QRect wide(0, 5, kSide, 40);
    const QString ink = QStringLiteral("MMMMMMMMMMMM");
    struct Case {
        const char* name;
        std::vector<PlacedItem> items;
        std::function<void()> check;
    };
    // Each case starts from a white image, is painted from scratch and checked under its own trace
    // name, so a failure names the case.
    const std::vector<Case> cases = {
        {"a background hides the text painted before it on the band",
         {fill(band, Qt::white), text(wide, ink, 30), text({40, 5, 60, 40}, " ", 12, Qt::white)},
         [&] {
             EXPECT_GT(darkPixels({0, 5, 40, 40}), 20);
             EXPECT_EQ(darkPixels({40, 5, 60, 40}), 0);
         }},
        {"a background of another colour than the band's is painted",
         {fill(band, Qt::white), text({10, 10, 50, 20}, " ", 12, Qt::yellow)},
         [&] { EXPECT_EQ(image.pixelColor(30, 20), QColor(Qt::yellow)); }},
        {"a text after a fill has a pen",
         {fill(band, Qt::white), text(wide, ink, 30, Qt::white)},
         [&] { EXPECT_GT(darkPixels(wide), 50); }},
        {"a line after a fill has its own pen",
         {fill(band, Qt::white), stroke(PlacedKind::Line, {10, 100, 100, 0}, Qt::blue)},
         [&] { EXPECT_EQ(image.pixelColor(50, 100), QColor(Qt::blue)); }},
        {"a box after a fill is not filled with the fill's colour",
         {fill({0, 0, 50, 50}, Qt::red), stroke(PlacedKind::Box, {100, 100, 60, 60}, Qt::blue)},
         [&] {
             EXPECT_EQ(image.pixelColor(100, 130), QColor(Qt::blue));
             EXPECT_EQ(image.pixelColor(130, 130), QColor(Qt::white));
         }},
        {"texts in two fonts keep their own",
         {text({0, 0, kSide, 20}, ink, 10), text({0, 40, kSide, 60}, ink, 40)},
         [&] {
             EXPECT_GT(inkHeight({0, 40, kSide, 60}), 2 * inkHeight({0, 0, kSide, 20}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        image.fill(Qt::white);
        paint(c.items);
        c.check();
    }
}

TEST_F(PagePainting, ThePainterIsLeftAsItWas) {
    QPainter painter(&image);
    const QPen pen(Qt::green, 3);
    // A green pen and a red brush are set beforehand; after paint the transform, pen and brush
    // must be back as they were.
    painter.setPen(pen);
    painter.setBrush(Qt::red);
    Page page;
    page.items = {fill({0, 0, 20, 20}, Qt::white), text({0, 0, 100, 20}, "Texto", 12)};
    PageRenderer(painter).paint(page);
    EXPECT_TRUE(painter.transform().isIdentity());
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_EQ(painter.brush(), QBrush(Qt::red));
}

TEST_F(ReportRendering, APdfFileHoldsEveryPageWithItsTexts) {
    const Document document = twoPages();
    const fs::path pdf = freshFile("listing.pdf");
    writePdf(document, QString::fromStdString(pdf.string()));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(pdfPageCount(pdf), 2);

    if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed: texts unread";
    const std::string secondPage =
        commandOutput("pdftotext -f 2 -l 2 -layout '" + pdf.string() + "' -");
    // perPage + 3 is the last row, which twoPages puts on the second page.
    const int lastRow = detailsPerPage(kHeaderHeight + kColumnHeaderHeight) + 3;
    EXPECT_NE(secondPage.find("Linha " + std::to_string(lastRow)), std::string::npos) << secondPage;
    EXPECT_NE(secondPage.find("Listagem de teste"), std::string::npos);
    EXPECT_NE(secondPage.find("Página:"), std::string::npos);
    EXPECT_EQ(secondPage.find("Linha 1\n"), std::string::npos);
    // Where a word stands shows the page was painted at the page's scale, inside its margins:
    // "Página:" starts at its frame's left edge, in points from the paper's edge.
    const std::string words = commandOutput("pdftotext -f 2 -l 2 -bbox '" + pdf.string() + "' -");
    std::smatch word;
    // -bbox writes each word as an element with xMin in points; the group captures the xMin of
    // "Página:".
    ASSERT_TRUE(std::regex_search(words, word, std::regex(R"re(xMin="([\d.]+)"[^>]*>Página:<)re")))
        << words;
    constexpr double kPointsPerInch = 72.0;
    // Millimetres to inches to points: a 10 mm margin is 10 / 25.4 × 72 ≈ 28.35 pt. The label's
    // 624 report pixels convert at 72 / kScreenDpi, 468 pt at 96 dpi, giving about 496.35 pt
    // within 1.5 pt.
    const double marginPoints =
        report.pageSetup().margins().left / kMillimetresPerInch * kPointsPerInch;
    const int labelLeft = footer().findItem("PageLabel")->frame().left;
    EXPECT_NEAR(std::stod(word[1]), marginPoints + labelLeft * kPointsPerInch / kScreenDpi, 1.5);
    // PNGs at 60 dpi, only when pdftoppm is there, for a person to look at; the check is just that
    // the tool exited with 0.
    if (haveTool("pdftoppm")) {
        const fs::path prefix = outputDir() / "listing";
        EXPECT_EQ(
            std::system(
                ("pdftoppm -r 60 -png '" + pdf.string() + "' '" + prefix.string() + "'").c_str()),
            0);
    }
}

// Texts are laid out with their widths measured at 96 dpi; painted on a page of another
// resolution they must keep those widths, or a text sized to fit its frame is cut off at its
// right edge and a wrapped text wraps elsewhere.
TEST_F(ReportRendering, TextsSizedToFitKeepInsideTheirFramesOnThePdfPage) {
    const std::vector<QString> captions = {
        QStringLiteral("VIRNO - Sistemas Corporativos"),
        QStringLiteral("Relação das formas de pagamento cadastradas para os caixas da empresa"),
        QStringLiteral("Emissão: 07/03/2024 09:05:02")};
    constexpr int kLineHeight = 30;
    // The title is removed so the three fitted labels have the header to themselves, 30 pixels
    // apart, in fonts of 10, 12 and 14 points.
    header().remove(*header().findItem("Title"));
    for (size_t index = 0; index < captions.size(); ++index) {
        auto& label = header().add<Label>("Fitted" + std::to_string(index));
        label.setCaption(captions[index]);
        // A width of 0 with auto-size on leaves the width to the layout, which measures the
        // caption.
        label.setFrame({10, static_cast<int>(index) * kLineHeight, 0, 17});
        label.setAutoSize(true);
        label.setFont(QFont(QStringLiteral("Arial"), 10 + static_cast<int>(index) * 2));
    }
    header().setHeight(static_cast<int>(captions.size()) * kLineHeight);
    const Document document = layOut(report);
    const fs::path pdf = freshFile("fitted.pdf");
    writePdf(document, QString::fromStdString(pdf.string()));
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed: words unread";

    constexpr double kPointsPerPixel = 72.0 / kScreenDpi;
    const double left = millimetresToPixels(report.pageSetup().margins().left);
    const double top = millimetresToPixels(report.pageSetup().margins().top);
    const std::vector<PdfWord> words = pdfWords(pdf, 1);
    // Each placed frame is turned into points from the paper's edge: margin plus placed position,
    // times points per pixel. A word belongs to a caption when its vertical centre lies inside
    // that frame.
    for (size_t index = 0; index < captions.size(); ++index) {
        SCOPED_TRACE(captions[index].toStdString());
        const PlacedItem* item = document.pages[0].findItem("Fitted" + std::to_string(index));
        ASSERT_NE(item, nullptr);
        const QRectF frame(
            (left + item->rect.x()) * kPointsPerPixel, (top + item->rect.y()) * kPointsPerPixel,
            item->rect.width() * kPointsPerPixel, item->rect.height() * kPointsPerPixel);
        // Starting from opposite edges lets the first word found set both bounds; with none found
        // the width goes negative and the word count fails.
        double firstLeft = frame.right(), lastRight = frame.left();
        int found = 0;
        for (const PdfWord& word : words) {
            const double middle = (word.yMin + word.yMax) / 2;
            if (middle < frame.top() || middle > frame.bottom()) continue;
            ++found;
            firstLeft = std::min(firstLeft, word.xMin);
            lastRight = std::max(lastRight, word.xMax);
        }
        EXPECT_EQ(found, captions[index].split(' ', Qt::SkipEmptyParts).size());
        // As wide as measured: the frame's width is the measured width rounded up to a pixel.
        const double width = lastRight - firstLeft;
        // The frame is the measured width rounded up to a pixel, so the printed words may reach
        // it, allowing 0.05 pt, but must stay within one pixel of it.
        EXPECT_LE(width, frame.width() + 0.05);
        EXPECT_GT(width, frame.width() - kPointsPerPixel);
        EXPECT_NEAR(firstLeft, frame.left(), kPointsPerPixel);
    }
}

TEST_F(ReportRendering, LandscapePagesComeOutLandscape) {
    report.pageSetup().setOrientation(Orientation::Landscape);
    fillRows(2);
    const fs::path pdf = freshFile("landscape.pdf");
    writePdf(layOut(report), QString::fromStdString(pdf.string()));
    if (!haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed: size unread";
    EXPECT_TRUE(pdfIsLandscape(pdf));
}

TEST_F(ReportRendering, APrinterPrintingToAFileGetsEveryPage) {
    const Document document = twoPages();
    const fs::path pdf = freshFile("printed.pdf");
    // A printer set to write a PDF file, so the pages printed can be counted as for writePdf.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    print(document, printer);
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_EQ(printer.docName(), document.title);
}

TEST_F(ReportRendering, NothingToPaintOrNowhereToWriteIsAnError) {
    // No rows are filled here, so with printIfEmpty off the document is empty and writePdf must
    // refuse it; with it on, a path under a folder that does not exist must fail instead.
    report.setPrintIfEmpty(false);
    const Document empty = layOut(report);
    EXPECT_THROW(writePdf(empty, QString::fromStdString(freshFile("empty.pdf").string())),
                 ReportError);
    report.setPrintIfEmpty(true);
    EXPECT_THROW(writePdf(layOut(report), "/nonexistent-folder/report.pdf"), ReportError);
}

}  // namespace
}  // namespace virno::report
