// Figures of the listing report, each against a baseline measured in the same run.
//
// ListingToPdf: the listing of a grid's columns (number, text, amount, date) over a demo
// database table of VIRNO_BENCH_ROWS (default 10,000) rows, written to a PDF file page by page,
// against the same rows read from the same query and written as plain text lines to a file.
// The rows are fetched before either clock starts, so both read them from memory. "ratio" is
// PDF time over text time, "pages_per_s" the PDF's pages per second, "pdf_ms" and "text_ms"
// one of each, "pages" the PDF's page count.
//
// The floor: the same texts at the same places in the same fonts, drawn by about the least a
// program can do with Qt's PDF writer. The texts, fonts and rectangles that our layout gives
// are recorded once, outside the clock; the floor then opens a QPdfWriter on the same page
// layout and resolution, scales the painter once, sets each font only where it changes and
// calls drawText for each text, newPage for each page. It reads no rows, lays nothing out and
// draws no fills, rules or logo, which our listing does. "pdf_vs_floor" is our PDF time over the
// floor's in the same iteration, the median of the iterations ("_min", "_max" beside it);
// "floor_ms" is one floor. "pdf_vs_floor_cpu" is the same median in this thread's processor
// time, which a busy machine disturbs less.
//
// Memory: the heap in use (glibc's mallinfo2, its large mapped blocks included) is sampled as
// each page footer is laid out, and its peak above the level before the PDF was started (the
// rows already fetched) is the memory the PDF output holds. "mem_ratio" sets that peak for the
// full rows against VIRNO_BENCH_SMALL (default a tenth of them): near 1 when no page is kept,
// near the row ratio when every page is. "collected_mem_ratio" is the same ratio for the layout
// that keeps every page in a document, which shows what the page-by-page output saves.
// "pdf_peak_kb" is the peak for the full rows.
//
// Rows read as pages are laid out: the listing of the full rows and of the small count, each
// from a query that is opened but not fetched, written to PDF. "rows_mem_ratio" sets the heap's
// peak of the one against the other, the data set's rows as it reads them included;
// "first_page_rows" is how many rows the data set had read when the first page was finished
// (a page's rows and the one that opens the next, when no row is read ahead of the pages), and
// "rows_peak_kb" the peak for the full rows.
// The sampling needs glibc's allocator: under a sanitizer's the memory counters read 0.
//
// Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "db/query.h"
#include "framework/C_Listagem5.h"
#include "report/paginator.h"
#include "report/pdf_output.h"
#include "report/renderer.h"
#include "report/units.h"
#include "suitedb/suitedb.h"
#include "toolkit/application.h"

namespace {

using namespace virno;
using bench::seconds;
using Clock = std::chrono::steady_clock;
using engine::Value;

int smallRowCount(int rows) {
    const char* small = std::getenv("VIRNO_BENCH_SMALL");
    return small ? std::atoi(small) : std::max(1, rows / 10);
}

const QDateTime kPrintedAt(QDate(2026, 12, 13), QTime(10, 0, 0));

// The processor time of this thread, in seconds: unlike the time on the wall, it leaves out
// what the other programs of a busy machine take.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How long a piece of work took, on the wall and in this thread's processor time.
struct Took {
    Clock::duration wall{};
    double cpu = 0;
};

template <typename Work>
Took timed(Work&& work) {
    const Clock::time_point wall = Clock::now();
    const double cpu = threadSeconds();
    work();
    return {Clock::now() - wall, threadSeconds() - cpu};
}

// A demo database file of this process with a table of `rows` customers, logged in as the host
// does and adopted as "Data_Base".
struct Customers {
    explicit Customers(int rows) : path(bench::TempPath("report.db")) {
        bench::RemoveDatabase(path);
        fill(*suitedb::open(path, suitedb::OpenMode::CreateDemo), rows);
        handle = db::Session::defaultSession().connect(path, "VIRNO", 1);
        database.adoptHandle(handle);
    }
    ~Customers() {
        database.close();
        db::Session::defaultSession().disconnect(handle);
        bench::RemoveDatabase(path);
    }
    Customers(const Customers&) = delete;
    Customers& operator=(const Customers&) = delete;

    static void fill(engine::Connection& c, int rows) {
        c.execute(
            "CREATE TABLE VIRNO.CLIENTE_BENCH (CODIGO NUMBER(8), NOME VARCHAR2(60), "
            "LIMITE NUMBER(12,2), CADASTRO DATE)");
        c.begin();
        engine::Statement insert = c.prepare(
            "INSERT INTO VIRNO.CLIENTE_BENCH VALUES (:CODIGO, :NOME, :LIMITE, "
            "TO_DATE(:CADASTRO, 'DD/MM/YYYY'))");
        for (int i = 1; i <= rows; ++i) {
            insert.bind("CODIGO", Value(i));
            insert.bind("NOME", Value("Cliente " + std::to_string(i) + " Comércio Ltda"));
            insert.bind("LIMITE", Value(1000.0 + (i % 97) * 12.5));
            insert.bind("CADASTRO", Value(std::to_string(i % 28 + 1) + "/" +
                                          std::to_string(i % 12 + 1) + "/2024"));
            while (insert.step()) {
            }
        }
        c.commit();
    }

    std::string path;
    void* handle = nullptr;
    db::Database database{"Data_Base"};
};

// The heap in use, and its highest level seen above a starting level. Blocks that malloc maps
// on its own (the data set's large blocks of rows among them) count too.
class HeapPeak {
  public:
    HeapPeak() : base_(inUse()), peak_(base_) {}
    void sample() { peak_ = std::max(peak_, inUse()); }
    double kilobytes() const { return static_cast<double>(peak_ - base_) / 1024.0; }

  private:
    static std::size_t inUse() {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
    std::size_t base_;
    std::size_t peak_;
};

// Whether the listing's query reads all its rows before the listing is laid out.
enum class Rows { Fetched, AsRead };

// The first `rows` customers and their listing as the browse window builds it.
struct Listing {
    Listing(int rows, Rows read) {
        query.sql().add(
            "SELECT CODIGO, NOME, LIMITE, CADASTRO FROM VIRNO.CLIENTE_BENCH WHERE CODIGO <= " +
            std::to_string(rows) + " ORDER BY CODIGO");
        query.open();
        if (read == Rows::Fetched) query.fetchAll();
        const std::vector<std::pair<const char*, int>> columns = {
            {"CODIGO", 70}, {"NOME", 300}, {"LIMITE", 100}, {"CADASTRO", 90}};
        std::vector<framework::ListingColumn> listed;
        for (const auto& [field, width] : columns)
            listed.push_back({field, field, width, true, query.fieldByName(field).kind()});
        listagem.MontaListagem(framework::GridKind::Classic, &query, listed);
        listagem.QRLabel1->setCaption(QStringLiteral("Clientes"));
    }

    // Runs `onFooter` as each page's footer is laid out: the page is then at its fullest.
    void atEachFooter(std::function<void()> onFooter) {
        listagem.QRBand4->beforePrint = [onFooter](report::Band&, bool&) { onFooter(); };
    }
    void sampleEachPage(HeapPeak& peak) {
        atEachFooter([&peak] { peak.sample(); });
    }

    db::Query query{"Data_Base"};
    framework::TF_Listagem5 listagem;
};

std::string outputFile(const char* extension) {
    return bench::TempPath(std::string("report.") + extension);
}

// The baseline: every row as a line of text, its fields apart by semicolons.
Clock::duration writeText(db::Query& rows) {
    const Clock::time_point t0 = Clock::now();
    {
        std::ofstream out(outputFile("txt"));
        for (rows.first(); !rows.eof(); rows.next()) {
            for (int field = 0; field < rows.fieldCount(); ++field)
                out << (field ? ";" : "") << rows.field(field).asString();
            out << '\n';
        }
    }
    return Clock::now() - t0;
}

struct PdfRun {
    Took took;
    int pages = 0;
    double peakKb = 0;
};

PdfRun writePdf(Listing& listing) {
    HeapPeak peak;
    listing.sampleEachPage(peak);
    PdfRun run;
    run.took = timed([&] {
        run.pages = report::writePdf(listing.listagem, QString::fromStdString(outputFile("pdf")),
                                     kPrintedAt);
    });
    run.peakKb = peak.kilobytes();
    return run;
}

// The peak of the layout that keeps every page, for the comparison.
double collectedPeakKb(Listing& listing) {
    HeapPeak peak;
    listing.sampleEachPage(peak);
    const report::Document document = report::layOut(listing.listagem, kPrintedAt);
    benchmark::DoNotOptimize(document.pageCount());
    return peak.kilobytes();
}

// One text of a laid-out page as the floor draws it: in report pixels, under the page's scale,
// with the font our renderer sets for it.
struct FloorText {
    QFont font;
    QRectF rect;
    int flags = 0;
    QString text;
};

// The texts of every page of the listing, as our layout places them.
struct FloorDocument {
    QString title;
    QPageLayout pageLayout;
    std::vector<std::vector<FloorText>> pages;
};

FloorDocument recordTexts(Listing& listing) {
    FloorDocument floor;
    const double deviceDpi = report::kPdfResolution;
    report::layOut(listing.listagem, kPrintedAt,
                   [&](const report::DocumentInfo& document, report::Page& page) {
                       floor.title = document.title;
                       floor.pageLayout = document.pageSetup.pageLayout();
                       std::vector<FloorText>& texts = floor.pages.emplace_back();
                       for (const report::PlacedItem& item : page.items) {
                           if (item.kind != report::PlacedKind::Text) continue;
                           texts.push_back({report::fontInReportPixels(item.font, deviceDpi),
                                            QRectF(item.rect), report::textFlags(item), item.text});
                       }
                   });
    return floor;
}

// The floor: the recorded texts drawn with a plain QPdfWriter and QPainter.
Took drawFloor(const FloorDocument& floor) {
    return timed([&] {
        QPdfWriter writer(QString::fromStdString(outputFile("floor.pdf")));
        writer.setResolution(report::kPdfResolution);
        writer.setCreator(QStringLiteral("VIRNO"));
        writer.setTitle(floor.title);
        writer.setPageLayout(floor.pageLayout);
        QPainter painter(&writer);
        painter.scale(writer.logicalDpiX() / report::kScreenDpi,
                      writer.logicalDpiY() / report::kScreenDpi);
        painter.setPen(Qt::black);
        const QFont* font = nullptr;
        for (const std::vector<FloorText>& page : floor.pages) {
            if (&page != &floor.pages.front()) writer.newPage();
            for (const FloorText& text : page) {
                if (!font || !(*font == text.font)) painter.setFont(*(font = &text.font));
                painter.drawText(text.rect, text.flags, text.text);
            }
        }
    });
}

// The listing of `rows` customers from a query opened but not fetched, written to PDF.
struct AsReadRun {
    double peakKb = 0;
    int firstPageRows = 0;
};

AsReadRun listAsRead(int rows) {
    HeapPeak peak;
    AsReadRun run;
    {
        Listing listing(rows, Rows::AsRead);
        listing.atEachFooter([&] {
            peak.sample();
            if (run.firstPageRows == 0) run.firstPageRows = listing.query.fetchedRowCount();
        });
        report::writePdf(listing.listagem, QString::fromStdString(outputFile("pdf")), kPrintedAt);
        peak.sample();
    }
    run.peakKb = peak.kilobytes();
    return run;
}

double ratio(double over, double under) {
    return under > 0 ? over / under : 0;
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void ListingToPdf(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    toolkit::Application::Instance();
    const int rows = bench::rowCount(10000);
    Customers customers(rows);
    Listing large(rows, Rows::Fetched);
    Listing small(smallRowCount(rows), Rows::Fetched);
    // Outside the figures, what is made once and kept settles: fonts and the PDF writer's own
    // caches on a first PDF, and the data set's index of its rows on a first walk through them.
    writePdf(small);
    report::layOut(large.listagem, kPrintedAt, [](const report::DocumentInfo&, report::Page&) {});
    const FloorDocument floor = recordTexts(large);
    drawFloor(recordTexts(small));
    Clock::duration pdfTime{}, textTime{}, floorTime{};
    std::vector<double> overFloor, overFloorCpu;
    int pages = 0, runs = 0;
    double largePeak = 0, smallPeak = 0;
    for (auto _ : state) {
        try {
            textTime += writeText(large.query);
            // Each goes first in every other iteration, so that neither always finds the
            // caches the other left.
            Took floorRun;
            if (runs % 2) floorRun = drawFloor(floor);
            const PdfRun run = writePdf(large);
            if (runs % 2 == 0) floorRun = drawFloor(floor);
            pdfTime += run.took.wall;
            floorTime += floorRun.wall;
            overFloor.push_back(seconds(run.took.wall) / seconds(floorRun.wall));
            overFloorCpu.push_back(run.took.cpu / floorRun.cpu);
            pages += run.pages;
            largePeak = std::max(largePeak, run.peakKb);
            smallPeak = std::max(smallPeak, writePdf(small).peakKb);
            state.SetIterationTime(seconds(run.took.wall));
            ++runs;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    if (state.error_occurred()) return;
    const double largeCollected = collectedPeakKb(large);
    const double smallCollected = collectedPeakKb(small);
    const AsReadRun largeAsRead = listAsRead(rows);
    const AsReadRun smallAsRead = listAsRead(smallRowCount(rows));
    for (const char* extension : {"pdf", "floor.pdf", "txt"})
        std::remove(outputFile(extension).c_str());

    state.counters["ratio"] = seconds(pdfTime) / seconds(textTime);
    state.counters["pages_per_s"] = pages / seconds(pdfTime);
    state.counters["pdf_ms"] = seconds(pdfTime) * 1000.0 / runs;
    state.counters["text_ms"] = seconds(textTime) * 1000.0 / runs;
    state.counters["floor_ms"] = seconds(floorTime) * 1000.0 / runs;
    state.counters["pdf_vs_floor"] = median(overFloor);
    state.counters["pdf_vs_floor_min"] = *std::min_element(overFloor.begin(), overFloor.end());
    state.counters["pdf_vs_floor_max"] = *std::max_element(overFloor.begin(), overFloor.end());
    state.counters["pdf_vs_floor_cpu"] = median(overFloorCpu);
    state.counters["pages"] = static_cast<double>(pages) / runs;
    state.counters["mem_ratio"] = ratio(largePeak, smallPeak);
    state.counters["collected_mem_ratio"] = ratio(largeCollected, smallCollected);
    state.counters["pdf_peak_kb"] = largePeak;
    state.counters["rows_mem_ratio"] = ratio(largeAsRead.peakKb, smallAsRead.peakKb);
    state.counters["first_page_rows"] = largeAsRead.firstPageRows;
    state.counters["rows_peak_kb"] = largeAsRead.peakKb;
}
BENCHMARK(ListingToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
