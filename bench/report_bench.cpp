// Figures of the listing report, each against a baseline measured in the same run.
//
// ListingToPdf: the listing of a grid's columns (number, text, amount, date) over a demo
// database table of VIRNO_BENCH_ROWS (default 10,000) rows, written to a PDF file page by page,
// against the same rows read from the same query and written as plain text lines to a file.
// The rows are fetched before either clock starts, so both read them from memory. "ratio" is
// PDF time over text time, "pages_per_s" the PDF's pages per second, "pdf_ms" and "text_ms"
// one of each, "pages" the PDF's page count.
//
// Memory: the heap in use (glibc's mallinfo2) is sampled as each page footer is laid out, and its
// peak above the level before the PDF was started (the rows already fetched) is the memory the
// PDF output holds. "mem_ratio" sets that peak for the full rows against VIRNO_BENCH_SMALL
// (default a tenth of them): near 1 when no page is kept, near the row ratio when every page is.
// "collected_mem_ratio" is the same ratio for the layout that keeps every page in a document,
// which shows what the page-by-page output saves. "pdf_peak_kb" is the peak for the full rows.
// The sampling needs glibc's allocator: under a sanitizer's the memory counters read 0.
//
// Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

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

// The heap in use, and its highest level seen above a starting level.
class HeapPeak {
  public:
    HeapPeak() : base_(inUse()), peak_(base_) {}
    void sample() { peak_ = std::max(peak_, inUse()); }
    double kilobytes() const { return static_cast<double>(peak_ - base_) / 1024.0; }

  private:
    static std::size_t inUse() { return mallinfo2().uordblks; }
    std::size_t base_;
    std::size_t peak_;
};

// The first `rows` customers, fetched, and their listing as the browse window builds it.
struct Listing {
    explicit Listing(int rows) {
        query.sql().add(
            "SELECT CODIGO, NOME, LIMITE, CADASTRO FROM VIRNO.CLIENTE_BENCH WHERE CODIGO <= " +
            std::to_string(rows) + " ORDER BY CODIGO");
        query.open();
        query.fetchAll();
        const std::vector<std::pair<const char*, int>> columns = {
            {"CODIGO", 70}, {"NOME", 300}, {"LIMITE", 100}, {"CADASTRO", 90}};
        std::vector<framework::ListingColumn> listed;
        for (const auto& [field, width] : columns)
            listed.push_back({field, field, width, true, query.fieldByName(field).kind()});
        listagem.MontaListagem(framework::GridKind::Classic, &query, listed);
        listagem.QRLabel1->setCaption(QStringLiteral("Clientes"));
    }

    // Samples the heap as each page's footer is laid out: the page is then at its fullest.
    void sampleEachPage(HeapPeak& peak) {
        listagem.QRBand4->beforePrint = [&peak](report::Band&, bool&) { peak.sample(); };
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
    Clock::duration time{};
    int pages = 0;
    double peakKb = 0;
};

PdfRun writePdf(Listing& listing) {
    HeapPeak peak;
    listing.sampleEachPage(peak);
    PdfRun run;
    const Clock::time_point t0 = Clock::now();
    run.pages =
        report::writePdf(listing.listagem, QString::fromStdString(outputFile("pdf")), kPrintedAt);
    run.time = Clock::now() - t0;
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

double ratio(double over, double under) {
    return under > 0 ? over / under : 0;
}

void ListingToPdf(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    toolkit::Application::Instance();
    const int rows = bench::rowCount(10000);
    Customers customers(rows);
    Listing large(rows);
    Listing small(smallRowCount(rows));
    // Outside the figures, what is made once and kept settles: fonts and the PDF writer's own
    // caches on a first PDF, and the data set's index of its rows on a first walk through them.
    writePdf(small);
    report::layOut(large.listagem, kPrintedAt, [](const report::DocumentInfo&, report::Page&) {});
    Clock::duration pdfTime{}, textTime{};
    int pages = 0, runs = 0;
    double largePeak = 0, smallPeak = 0, largeCollected = 0, smallCollected = 0;
    for (auto _ : state) {
        try {
            textTime += writeText(large.query);
            const PdfRun run = writePdf(large);
            pdfTime += run.time;
            pages += run.pages;
            largePeak = std::max(largePeak, run.peakKb);
            smallPeak = std::max(smallPeak, writePdf(small).peakKb);
            state.SetIterationTime(seconds(run.time));
            ++runs;
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    if (state.error_occurred()) return;
    largeCollected = collectedPeakKb(large);
    smallCollected = collectedPeakKb(small);
    std::remove(outputFile("pdf").c_str());
    std::remove(outputFile("txt").c_str());

    state.counters["ratio"] = seconds(pdfTime) / seconds(textTime);
    state.counters["pages_per_s"] = pages / seconds(pdfTime);
    state.counters["pdf_ms"] = seconds(pdfTime) * 1000.0 / runs;
    state.counters["text_ms"] = seconds(textTime) * 1000.0 / runs;
    state.counters["pages"] = static_cast<double>(pages) / runs;
    state.counters["mem_ratio"] = ratio(largePeak, smallPeak);
    state.counters["collected_mem_ratio"] = ratio(largeCollected, smallCollected);
    state.counters["pdf_peak_kb"] = largePeak;
}
BENCHMARK(ListingToPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
