// Reports laid out page by page: each page goes to its sink as soon as it is finished, and the
// PDF written that way is the PDF of the collected document, or no file at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "report/error.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "tests/report/pdf_tools.h"
#include "tests/report/report_fixture.h"

namespace virno::report {
namespace {

namespace fs = std::filesystem;

const QDateTime kPrintedAt(QDate(2024, 3, 7), QTime(9, 5, 2));

std::vector<int> detailRows(const Page& page) {
    std::vector<int> rows;
    for (const PlacedBand& band : page.bandsOf(BandKind::Detail))
        rows.push_back(band.row);
    return rows;
}

// A folder of its own per test, empty at the start.
class StreamedReport : public ReportFixture {
  protected:
    StreamedReport()
        : folder_(fs::path(VIRNO_REPORT_OUTPUT_DIR) / "stream" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }

    int perPage() const { return detailsPerPage(kHeaderHeight + kColumnHeaderHeight); }
    fs::path file(const std::string& name) const { return folder_ / name; }
    std::set<fs::path> filesInFolder() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_))
            files.insert(entry.path().filename());
        return files;
    }
    static QString qPath(const fs::path& path) { return QString::fromStdString(path.string()); }

  private:
    fs::path folder_;
};

TEST_F(StreamedReport, EachPageReachesTheSinkOnceFinishedBeforeTheNextRowIsRead) {
    const int rowCount = perPage() * 3 + 5;
    fillRows(rowCount);
    const Document collected = layOut(report, kPrintedAt);
    ASSERT_EQ(collected.pageCount(), 4);

    std::vector<Page> received;
    const int count = layOut(report, kPrintedAt, [&](const DocumentInfo& document, Page& page) {
        EXPECT_EQ(document.title, report.title());
        EXPECT_EQ(page.number, static_cast<int>(received.size()) + 1);
        // Finished: its footer is on it. Handed over at once: the data set stands on the row
        // that opened the next page, not on a row further on.
        EXPECT_EQ(page.bandsOf(BandKind::PageFooter).size(), 1u) << "page " << page.number;
        const std::vector<int> rowsOnPage = detailRows(page);
        ASSERT_FALSE(rowsOnPage.empty());
        if (rowsOnPage.back() < rowCount) {
            EXPECT_EQ(rows().recNo(), rowsOnPage.back() + 1) << "page " << page.number;
        }
        received.push_back(std::move(page));
    });

    EXPECT_EQ(count, collected.pageCount());
    ASSERT_EQ(received.size(), collected.pages.size());
    for (size_t index = 0; index < received.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(received[index].number, collected.pages[index].number);
        EXPECT_EQ(detailRows(received[index]), detailRows(collected.pages[index]));
        EXPECT_EQ(received[index].items.size(), collected.pages[index].items.size());
    }
}

// A listing of many rows must not read them all before its first page: the data set reads a
// page's rows as the page is laid out, and the one row that opens the next page.
TEST_F(StreamedReport, TheDataSetReadsEachPagesRowsAsThePageIsLaidOut) {
    const int rowCount = perPage() * 3 + 5;
    fillRows(rowCount);
    ASSERT_FALSE(rows().active());
    std::vector<std::pair<int, int>> lastRowAndRead;
    layOut(report, kPrintedAt, [&](const DocumentInfo&, Page& page) {
        lastRowAndRead.emplace_back(detailRows(page).back(), rows().fetchedRowCount());
    });
    ASSERT_EQ(lastRowAndRead.size(), 4u);
    for (const auto& [lastRow, read] : lastRowAndRead) {
        SCOPED_TRACE(lastRow);
        EXPECT_GE(read, lastRow);
        EXPECT_LE(read, lastRow + 1);
    }
}

TEST_F(StreamedReport, ThePageIsTheSinksAndNotKeptByTheLayout) {
    fillRows(perPage() * 2 + 1);
    // A sink that empties each page and one that leaves it: the pages that follow are whole
    // either way, and nothing of one page shows on the next.
    for (const bool moveOut : {true, false}) {
        SCOPED_TRACE(moveOut ? "moved out" : "left");
        std::vector<size_t> itemCounts;
        std::vector<int> firstRows;
        layOut(report, kPrintedAt, [&](const DocumentInfo&, Page& page) {
            itemCounts.push_back(page.items.size());
            firstRows.push_back(detailRows(page).at(0));
            if (moveOut) Page taken = std::move(page);
        });
        const Document collected = layOut(report, kPrintedAt);
        ASSERT_EQ(itemCounts.size(), collected.pages.size());
        for (size_t index = 0; index < itemCounts.size(); ++index) {
            EXPECT_EQ(itemCounts[index], collected.pages[index].items.size());
            EXPECT_EQ(firstRows[index], detailRows(collected.pages[index]).at(0));
        }
    }
}

TEST_F(StreamedReport, NoPagesReachTheSinkWhenTheReportDoesNotPrint) {
    report.setPrintIfEmpty(false);
    int calls = 0;
    const PageSink count = [&](const DocumentInfo&, Page&) { ++calls; };
    EXPECT_EQ(layOut(report, kPrintedAt, count), 0);
    report.setPrintIfEmpty(true);
    report.beforePrint = [](Report&, bool& print) { print = false; };
    EXPECT_EQ(layOut(report, kPrintedAt, count), 0);
    EXPECT_EQ(calls, 0);
}

TEST_F(StreamedReport, AStreamedPdfIsThePdfOfTheCollectedDocument) {
    const int rowCount = perPage() * 2 + perPage() / 2;
    fillRows(rowCount);
    const fs::path collected = file("collected.pdf");
    const fs::path streamed = file("streamed.pdf");
    writePdf(layOut(report, kPrintedAt), qPath(collected));
    EXPECT_EQ(writePdf(report, qPath(streamed), kPrintedAt), 3);

    EXPECT_EQ(pdfPageCount(streamed), 3);
    EXPECT_EQ(pdfPageCount(collected), 3);
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils is not installed: texts unread";
    const std::string text = pdfText(streamed);
    EXPECT_EQ(text, pdfText(collected));
    EXPECT_NE(text.find("Linha 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Linha " + std::to_string(rowCount) + "\n"), std::string::npos);
    EXPECT_NE(pdfText(streamed, 3, 3).find("Página:"), std::string::npos);
    EXPECT_EQ(filesInFolder(), (std::set<fs::path>{"collected.pdf", "streamed.pdf"}));
}

TEST_F(StreamedReport, AFailureLeavesNoFileBehind) {
    fillRows(perPage() * 3);
    std::ofstream(file("not-a-folder")) << "a file, not a folder";
    struct Case {
        const char* name;
        fs::path path;
        std::function<void()> setUp;
    };
    const std::vector<Case> cases = {
        {"unwritable path", file("not-a-folder") / "report.pdf", [] {}},
        {"no folder", file("missing") / "report.pdf", [] {}},
        {"no pages", file("empty.pdf"),
         [&] {
             report.setDataSet(nullptr);
             report.setPrintIfEmpty(false);
         }},
        {"failing on the second page", file("broken.pdf"),
         [&] {
             detail().beforePrint = [&](Band&, bool&) {
                 if (rows().recNo() > perPage() + 1) throw ReportError("row out of reach");
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        EXPECT_THROW(writePdf(report, qPath(c.path), kPrintedAt), ReportError);
        EXPECT_FALSE(fs::exists(c.path));
        EXPECT_EQ(filesInFolder(), std::set<fs::path>{"not-a-folder"});  // no temporary either
    }
}

TEST_F(StreamedReport, AFailedReportLeavesTheEarlierFileOfThatNameAsItWas) {
    fillRows(perPage() * 2);
    const fs::path pdf = file("report.pdf");
    ASSERT_EQ(writePdf(report, qPath(pdf), kPrintedAt), 2);
    const auto size = fs::file_size(pdf);
    detail().beforePrint = [&](Band&, bool&) {
        if (rows().recNo() > perPage() + 1) throw ReportError("row out of reach");
    };
    EXPECT_THROW(writePdf(report, qPath(pdf), kPrintedAt), ReportError);
    EXPECT_EQ(fs::file_size(pdf), size);
    EXPECT_EQ(pdfPageCount(pdf), 2);
    EXPECT_EQ(filesInFolder(), std::set<fs::path>{"report.pdf"});
}

}  // namespace
}  // namespace virno::report
