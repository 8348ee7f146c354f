// Figures of the data-access layer, each against a baseline measured in the same run.
//
// ReadEveryField: a query over the payment-method rows (VIRNO_BENCH_ROWS, default 100000),
// opened and every field of every row read; against stepping the same statement through the
// engine and reading each column. Both alternate in every iteration; "ratio" is query time over
// engine time. "cpu_ratio" is the same over the thread's processor time (user and system), which
// other processes on a busy machine disturb far less than the elapsed time.
//
// FirstRowsOfALargeTable: open a query over a table and read its first 100 rows, on a table of
// 10,000 rows and on one of VIRNO_BENCH_LARGE rows (default 1,000,000). "ratio" is the time on
// the large table over the time on the small one; "rows_held" and "heap_kb" show that memory
// follows the rows visited, not the table.
//
// HoldEveryRow: the heap that a query holds once it has read every row of the payment methods
// (VIRNO_BENCH_ROWS, a table of 14 columns: numbers, short and long texts, nulls), per row:
// "bytes_per_row". Beside it, on the same file in the same run, what Qt's own model holds for the
// same rows (a QSqlQueryModel over Qt's SQLite driver, fetched to the end): "qt_bytes_per_row";
// and stepping the same statement through the engine without keeping rows:
// "stepping_bytes_per_row". The bytes are glibc's count of what it handed out (mallinfo2: its
// heap and the blocks it maps apart, room not yet written included): under a sanitizer's
// allocator the counters read 0.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>

#include "bench/bench_support.h"
#include "db/query.h"
#include "suitedb/suitedb.h"

// After the engine's headers: Qt's "emit" keyword would rename one of theirs.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQueryModel>

namespace {

using namespace virno;
using bench::seconds;
using Clock = std::chrono::steady_clock;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::int64_t readQuery(db::Query& q) {
    std::int64_t checksum = 0;
    q.open();
    for (; !q.eof(); q.next()) {
        for (int i = 0; i < q.fieldCount(); ++i) {
            checksum += static_cast<std::int64_t>(q.field(i).value().kind());
        }
    }
    q.close();
    return checksum;
}

std::int64_t readStatement(engine::Connection& c, const char* sql) {
    engine::Statement s = c.prepare(sql);
    std::int64_t checksum = 0;
    // Counted once, as the query counts its fields once.
    const int columns = s.columnCount();
    while (s.step()) {
        for (int i = 0; i < columns; ++i)
            checksum += static_cast<std::int64_t>(s.column(i).kind());
    }
    return checksum;
}

// The layer runs on the handles of its session; the benchmark's database is a file, so that
// the session can connect to it as the host does.
struct Catalogue {
    explicit Catalogue(int rows) : path(bench::TempPath("db_" + std::to_string(rows) + ".db")) {
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
        auto source = bench::catalogue(rows);
        source->execute("VACUUM INTO '" + path + "'");
        handle = session.connect(path, "VIRNO", 1);
        database.adoptHandle(handle);
    }
    ~Catalogue() {
        database.close();
        session.disconnect(handle);
        for (const char* suffix : {"", "-wal", "-shm"})
            std::remove((path + suffix).c_str());
    }
    engine::Connection& connection() { return *static_cast<engine::Connection*>(handle); }

    std::string path;
    db::Session session;
    db::Database database{"Data_Base", session};
    void* handle = nullptr;
};

void ReadEveryField(benchmark::State& state) {
    Catalogue catalogue(bench::rowCount());
    const char* sql = "SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO";
    db::Query q("Data_Base", catalogue.session);
    q.sql().add(sql);
    Clock::duration layer{}, engine{};
    double layerCpu = 0, engineCpu = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const double c0 = threadCpuSeconds();
        benchmark::DoNotOptimize(readStatement(catalogue.connection(), sql));
        const auto t1 = Clock::now();
        const double c1 = threadCpuSeconds();
        benchmark::DoNotOptimize(readQuery(q));
        const auto t2 = Clock::now();
        const double c2 = threadCpuSeconds();
        engine += t1 - t0;
        layer += t2 - t1;
        engineCpu += c1 - c0;
        layerCpu += c2 - c1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["rows"] = bench::rowCount();
    state.counters["ratio"] = seconds(layer) / seconds(engine);
    state.counters["cpu_ratio"] = layerCpu / engineCpu;
}
BENCHMARK(ReadEveryField)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Table {
    explicit Table(int rows) : path(bench::LineTable("db", rows)) {
        handle = session.connect(path, "VIRNO", 1);
        database.adoptHandle(handle);
        query.sql().add("SELECT ID, TEXTO FROM VIRNO.LINHA");
    }
    ~Table() {
        database.close();
        session.disconnect(handle);
        bench::RemoveDatabase(path);
    }

    // Opens, reads the first 100 rows, and says how many rows and heap bytes it held then.
    std::pair<int, double> firstHundred() {
        const size_t before = mallinfo2().uordblks;
        query.open();
        std::int64_t checksum = 0;
        for (int i = 0; i < 100 && !query.eof(); ++i, query.next())
            checksum += query.field(0).asInteger();
        benchmark::DoNotOptimize(checksum);
        const double heap = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
        const int held = query.fetchedRowCount();
        query.close();
        return {held, heap};
    }

    std::string path;
    db::Session session;
    db::Database database{"Data_Base", session};
    void* handle = nullptr;
    db::Query query{"Data_Base", session};
};

void FirstRowsOfALargeTable(benchmark::State& state) {
    const char* large = std::getenv("VIRNO_BENCH_LARGE");
    Table small(10000);
    Table big(large ? std::atoi(large) : 1000000);
    Clock::duration smallTime{}, bigTime{};
    std::pair<int, double> smallHeld, bigHeld;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        smallHeld = small.firstHundred();
        const auto t1 = Clock::now();
        bigHeld = big.firstHundred();
        const auto t2 = Clock::now();
        smallTime += t1 - t0;
        bigTime += t2 - t1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["ratio"] = seconds(bigTime) / seconds(smallTime);
    state.counters["rows_held"] = bigHeld.first;
    state.counters["heap_kb_small"] = smallHeld.second / 1024;
    state.counters["heap_kb_large"] = bigHeld.second / 1024;
}
BENCHMARK(FirstRowsOfALargeTable)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The bytes the allocator has handed out: from its heap, and in blocks of their own (large
// blocks, as the query's row store asks for, come straight from the system).
double bytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

// The bytes in use that `work` leaves behind, per row.
double heapBytesPerRow(const std::function<void()>& work, int rows) {
    const double before = bytesInUse();
    work();
    return (bytesInUse() - before) / rows;
}

// Qt's model over the same file, fetched to the end; its bytes per row while it holds them.
double qtModelBytesPerRow(const std::string& path, int rows) {
    const QString name = "hold_every_row";
    double perRow = 0;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", name);
        database.setDatabaseName(QString::fromStdString(path));
        if (!database.open()) throw std::runtime_error(database.lastError().text().toStdString());
        QSqlQueryModel model;
        perRow = heapBytesPerRow(
            [&] {
                model.setQuery("SELECT * FROM \"VIRNO_PDV.FORMA_PAGAMENTO\"", database);
                while (model.canFetchMore())
                    model.fetchMore();
                if (model.rowCount() != rows) throw std::runtime_error("Qt's model lost rows");
            },
            rows);
    }
    QSqlDatabase::removeDatabase(name);
    return perRow;
}

void HoldEveryRow(benchmark::State& state) {
    int argc = 0;
    QCoreApplication application(argc, nullptr);  // Qt's SQL drivers are plug-ins of an application
    Catalogue catalogue(bench::rowCount());
    const char* sql = "SELECT * FROM VIRNO_PDV.FORMA_PAGAMENTO";
    const int rows = static_cast<int>(
        catalogue.connection().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asDouble());
    double query = 0, qt = 0, stepping = 0;
    for (auto _ : state) {
        db::Query q("Data_Base", catalogue.session);
        q.sql().add(sql);
        query = heapBytesPerRow(
            [&] {
                q.open();
                if (q.recordCount() != rows) throw std::runtime_error("the query lost rows");
            },
            rows);
        q.close();
        stepping = heapBytesPerRow(
            [&] { benchmark::DoNotOptimize(readStatement(catalogue.connection(), sql)); }, rows);
        qt = qtModelBytesPerRow(catalogue.path, rows);
    }
    state.counters["rows"] = rows;
    state.counters["bytes_per_row"] = query;
    state.counters["qt_bytes_per_row"] = qt;
    state.counters["stepping_bytes_per_row"] = stepping;
}
BENCHMARK(HoldEveryRow)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
