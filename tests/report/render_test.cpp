// Painting laid-out pages: on an image (pixels checked), to a PDF file and through a printer
// set to print to a file (pages counted and text read back), and in the preview window.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <QtGui/QImage>
#include <QtGui/QPainter>

#include "report/error.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "report/preview_window.h"
#include "report/printer_output.h"
#include "report/renderer.h"
#include "report/shape.h"
#include "report/units.h"
#include "tests/report/report_fixture.h"

namespace virno::report {
namespace {

namespace fs = std::filesystem;

fs::path outputDir() {
    const fs::path dir = fs::path(VIRNO_REPORT_OUTPUT_DIR);
    fs::create_directories(dir);
    return dir;
}

bool haveTool(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, read);
    pclose(pipe);
    return output;
}

// The page objects of the file: "/Type /Page" not followed by "s" (that is the page tree).
int pageObjectsIn(const fs::path& pdf) {
    std::ifstream file(pdf, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    static const std::regex pageObject(R"(/Type\s*/Page(?![s\w]))");
    return static_cast<int>(std::distance(
        std::sregex_iterator(content.begin(), content.end(), pageObject), std::sregex_iterator()));
}

// pdfinfo's count when poppler is installed, which must agree with the page objects.
int pdfPageCount(const fs::path& pdf) {
    const int objects = pageObjectsIn(pdf);
    if (!haveTool("pdfinfo")) return objects;
    const std::string info = commandOutput("pdfinfo '" + pdf.string() + "'");
    std::smatch match;
    if (!std::regex_search(info, match, std::regex(R"(Pages:\s+(\d+))")))
        ADD_FAILURE() << "pdfinfo read no page count from " << pdf << ": " << info;
    const int pages = match.empty() ? -1 : std::stoi(match[1]);
    EXPECT_EQ(pages, objects) << "pdfinfo and the page objects disagree";
    return pages;
}

class ReportRendering : public ReportFixture {
  protected:
    // Enough rows for two pages.
    Document twoPages() {
        fillRows(detailsPerPage(kHeaderHeight + kColumnHeaderHeight) + 3);
        Document document = layOut(report, QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)));
        EXPECT_EQ(document.pageCount(), 2);
        return document;
    }
    fs::path freshFile(const std::string& name) {
        const fs::path path = outputDir() / name;
        fs::remove(path);
        return path;
    }
};

TEST_F(ReportRendering, APageImageShowsBandFillsRulesAndText) {
    auto& rule = header().add<Shape>("Rule");
    rule.setFrame({0, 60, 718, 3});
    fillRows(2);
    const Document document = layOut(report);
    // One pixel per report pixel.
    QImage image(report.bandWidth(), report.pageSetup().printableHeight(), QImage::Format_RGB32);
    const int dotsPerMetre = static_cast<int>(kScreenDpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PageRenderer(painter).paint(document.pages.at(0));
    }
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

TEST_F(ReportRendering, APdfFileHoldsEveryPageWithItsTexts) {
    const Document document = twoPages();
    const fs::path pdf = freshFile("listing.pdf");
    writePdf(document, QString::fromStdString(pdf.string()));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(pdfPageCount(pdf), 2);

    if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed: texts unread";
    const std::string secondPage =
        commandOutput("pdftotext -f 2 -l 2 -layout '" + pdf.string() + "' -");
    const int lastRow = detailsPerPage(kHeaderHeight + kColumnHeaderHeight) + 3;
    EXPECT_NE(secondPage.find("Linha " + std::to_string(lastRow)), std::string::npos) << secondPage;
    EXPECT_NE(secondPage.find("Listagem de teste"), std::string::npos);
    EXPECT_NE(secondPage.find("Página:"), std::string::npos);
    EXPECT_EQ(secondPage.find("Linha 1\n"), std::string::npos);
    // Where a word stands shows the page was painted at the page's scale, inside its margins:
    // "Página:" starts at its frame's left edge, in points from the paper's edge.
    const std::string words = commandOutput("pdftotext -f 2 -l 2 -bbox '" + pdf.string() + "' -");
    std::smatch word;
    ASSERT_TRUE(std::regex_search(words, word, std::regex(R"re(xMin="([\d.]+)"[^>]*>Página:<)re")))
        << words;
    constexpr double kPointsPerInch = 72.0;
    const double marginPoints =
        report.pageSetup().margins().left / kMillimetresPerInch * kPointsPerInch;
    const int labelLeft = footer().findItem("PageLabel")->frame().left;
    EXPECT_NEAR(std::stod(word[1]), marginPoints + labelLeft * kPointsPerInch / kScreenDpi, 1.5);
    if (haveTool("pdftoppm")) {
        const fs::path prefix = outputDir() / "listing";
        EXPECT_EQ(
            std::system(
                ("pdftoppm -r 60 -png '" + pdf.string() + "' '" + prefix.string() + "'").c_str()),
            0);
    }
}

TEST_F(ReportRendering, LandscapePagesComeOutLandscape) {
    report.pageSetup().setOrientation(Orientation::Landscape);
    fillRows(2);
    const fs::path pdf = freshFile("landscape.pdf");
    writePdf(layOut(report), QString::fromStdString(pdf.string()));
    if (!haveTool("pdfinfo")) GTEST_SKIP() << "poppler-utils is not installed: size unread";
    const std::string info = commandOutput("pdfinfo '" + pdf.string() + "'");
    std::smatch size;
    ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+([\d.]+) x ([\d.]+))")))
        << info;
    EXPECT_GT(std::stod(size[1]), std::stod(size[2]));  // wider than tall
}

TEST_F(ReportRendering, APrinterPrintingToAFileGetsEveryPage) {
    const Document document = twoPages();
    const fs::path pdf = freshFile("printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    print(document, printer);
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_EQ(printer.docName(), document.title);
}

TEST_F(ReportRendering, NothingToPaintOrNowhereToWriteIsAnError) {
    report.setPrintIfEmpty(false);
    const Document empty = layOut(report);
    EXPECT_THROW(writePdf(empty, QString::fromStdString(freshFile("empty.pdf").string())),
                 ReportError);
    report.setPrintIfEmpty(true);
    EXPECT_THROW(writePdf(layOut(report), "/nonexistent-folder/report.pdf"), ReportError);
}

TEST_F(ReportRendering, ThePreviewShowsEveryPage) {
    const Document document = twoPages();
    PreviewWindow window(document);
    window.view().updatePreview();
    EXPECT_EQ(window.view().pageCount(), 2);
    EXPECT_EQ(window.windowTitle(), document.title);
    window.goToPage(5);
    EXPECT_EQ(window.view().currentPage(), 2);
    window.goToPage(0);
    EXPECT_EQ(window.view().currentPage(), 1);
}

}  // namespace
}  // namespace virno::report
