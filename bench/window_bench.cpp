// Figures of the browse window, each against a baseline measured in the same run.
//
// OpenBrowseWindow: a browse window with a classic grid over a table of N rows, shown until the
// grid holds its first rows, against opening the same query alone through the data-access layer
// and reading its first row. "ratio" is window time over query time, for 10,000 and for
// VIRNO_BENCH_ROWS (default 100,000) rows; "large_over_small" compares the two window times.
//
// Runs on Qt's offscreen platform unless a display is set.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "framework/C_EntryGrid5.h"
#include "suitedb/suitedb.h"
#include "toolkit/application.h"
#include "toolkit/grids.h"

namespace {

using namespace virno;
using bench::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kStatement = "SELECT * FROM (SELECT ID, TEXTO FROM VIRNO.LINHA)";

class TF_Lista : public framework::TF_EntryGrid5 {
  public:
    explicit TF_Lista(toolkit::TComponent* owner) : TF_EntryGrid5(owner, "F_Lista") {
        MainTable.sql().add(kStatement);
        grid = new toolkit::TDBGrid(this, this, "DBGrid1");
        grid->SetAlign(toolkit::TAlign::Client);
        grid->SetDataSource(&DS_MainTable);
    }
    toolkit::TDBGrid* grid;
};

// A database file with a table of `rows` rows, connected as "Data_Base" in the default session.
struct Table {
    explicit Table(int rows) : path(bench::LineTable("window", rows, true)) {
        handle = db::Session::defaultSession().connect(path, "VIRNO", 1);
    }
    ~Table() {
        db::Session::defaultSession().disconnect(handle);
        bench::RemoveDatabase(path);
    }
    std::string path;
    void* handle = nullptr;
};

struct Timings {
    Clock::duration window{}, query{};
};

void measure(Table& table, Timings& t) {
    db::Database database("Data_Base");
    database.adoptHandle(table.handle);
    const auto t0 = Clock::now();
    {
        db::Query q("Data_Base");
        q.sql().add(kStatement);
        q.open();
        benchmark::DoNotOptimize(q.field(0).value());
    }
    // The window exists already, as the catalogue's does before it is shown.
    auto* window = toolkit::Create<TF_Lista>(&toolkit::Application::Instance());
    const auto t1 = Clock::now();
    window->Show();
    QApplication::processEvents();
    benchmark::DoNotOptimize(window->grid->TableView());
    const auto t2 = Clock::now();
    toolkit::Free(window);
    t.query += t1 - t0;
    t.window += t2 - t1;
}

void OpenBrowseWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    toolkit::Application::Instance();
    Table small(10000);
    Table large(bench::rowCount());
    Timings smallTimes, largeTimes;
    for (auto _ : state) {
        const Clock::duration before = largeTimes.window;
        measure(small, smallTimes);
        measure(large, largeTimes);
        state.SetIterationTime(seconds(largeTimes.window - before));
    }
    state.counters["ratio_small"] = seconds(smallTimes.window) / seconds(smallTimes.query);
    state.counters["ratio"] = seconds(largeTimes.window) / seconds(largeTimes.query);
    state.counters["large_over_small"] = seconds(largeTimes.window) / seconds(smallTimes.window);
}
BENCHMARK(OpenBrowseWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
