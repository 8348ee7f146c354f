// Figures of the embedded engine, each against a baseline measured in the same run.
//
// ListStatement: the payment-method list statement, written in the server's dialect with its
// outer joins, opened and read to the end through the engine; against the same query written by
// hand for plain SQLite and read with SQLite's own calls. Both run alternately in every iteration
// on the same database; the counter "ratio" is engine time over plain time.
//
// RepeatedStatement: one statement text run many times; the counters give the rewrites and
// compilations it cost (1 each when the caches work).
//
// RewriteScaling: the rewrite of one statement of N items and of the same statement of 2N items,
// alternately in every iteration, for a numeric IN list, a chain of "+1" and an ORDER BY list of
// items by position, half of them DESC; the counter "ratio" is the time for 2N over the time for
// N, about 2 when rewriting is linear in the length. Times are the thread's own processor time in
// user mode, and the allocator keeps the memory it frees, so that neither other work on the
// machine nor the kernel's cost of handing back fresh pages (large and far from linear on virtual
// machines) stands in for the rewrite's own cost.
//
// VIRNO_BENCH_ROWS sets the number of payment methods (default 100000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "bench/bench_support.h"
#include "engine/connection.h"
#include "engine/translator.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "suitedb/suitedb.h"

namespace {

using virno::bench::catalogue;
using virno::bench::rowCount;
using virno::engine::Connection;
using virno::engine::Value;
using virno::payment::kMainTableSql;

std::int64_t readThroughEngine(Connection& c) {
    virno::engine::Statement s = c.prepare(kMainTableSql);
    std::int64_t checksum = 0;
    while (s.step()) {
        for (int i = 0; i < s.columnCount(); ++i) {
            const Value v = s.column(i);
            checksum += static_cast<std::int64_t>(v.kind());
        }
    }
    return checksum;
}

std::int64_t readThroughSqlite(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, virno::bench::kListStatementForSqlite, -1, &s, nullptr);
    std::int64_t checksum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            switch (sqlite3_column_type(s, i)) {
                case SQLITE_INTEGER:
                    checksum += sqlite3_column_int64(s, i) != 0;
                    break;
                case SQLITE_FLOAT:
                    checksum += sqlite3_column_double(s, i) != 0;
                    break;
                case SQLITE_TEXT: {
                    const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                           static_cast<size_t>(sqlite3_column_bytes(s, i)));
                    checksum += static_cast<std::int64_t>(text.size() != 0);
                    break;
                }
                default:
                    break;
            }
        }
    }
    sqlite3_finalize(s);
    return checksum;
}

void ListStatement(benchmark::State& state) {
    auto c = catalogue(rowCount());
    using Clock = std::chrono::steady_clock;
    Clock::duration engine{}, plain{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(readThroughSqlite(c->native()));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(readThroughEngine(*c));
        auto t2 = Clock::now();
        plain += t1 - t0;
        engine += t2 - t1;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
    }
    state.counters["rows"] = rowCount();
    state.counters["ratio"] = std::chrono::duration<double>(engine).count() /
                              std::chrono::duration<double>(plain).count();
}
BENCHMARK(ListStatement)->UseManualTime()->Unit(benchmark::kMillisecond);

void RepeatedStatement(benchmark::State& state) {
    auto c = virno::suitedb::open(":memory:", virno::suitedb::OpenMode::CreateDemo);
    const std::string sql =
        "SELECT FP.DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO FP, VIRNO_FIN.ESPECIE_COBRANCA EC "
        "WHERE "
        "FP.ID_ESPECIE_COBRANCA = EC.ID_ESPECIE_COBRANCA(+) AND FP.CODIGO_FORMA_PAGAMENTO = :C";
    const auto before = c->stats();
    std::int64_t runs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            c->scalar(sql, {{"C", Value(static_cast<double>(runs % 11 + 1))}}));
        ++runs;
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["rewrites"] = static_cast<double>(c->stats().translations - before.translations);
    state.counters["compilations"] = static_cast<double>(c->stats().prepares - before.prepares);
}
BENCHMARK(RepeatedStatement);

enum class RewriteShape { NumericInList, PlusChain, OrderByList };

std::string statementOf(RewriteShape shape, int items) {
    switch (shape) {
        case RewriteShape::NumericInList: {
            std::string sql =
                "SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO IN (";
            for (int i = 0; i < items; ++i)
                sql += (i ? "," : "") + std::to_string(i);
            return sql + ")";
        }
        case RewriteShape::PlusChain: {
            std::string sql = "SELECT 0";
            for (int i = 0; i < items; ++i)
                sql += "+1";
            return sql + " FROM DUAL";
        }
        case RewriteShape::OrderByList: {
            std::string sql = "SELECT DESCRICAO FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY ";
            for (int i = 0; i < items; ++i)
                sql += (i ? ",1" : "1") + std::string(i % 2 ? " DESC" : "");
            return sql;
        }
    }
    return {};
}

const char* labelOf(RewriteShape shape) {
    switch (shape) {
        case RewriteShape::NumericInList:
            return "numeric IN list";
        case RewriteShape::PlusChain:
            return "+1 chain";
        case RewriteShape::OrderByList:
            return "ORDER BY list";
    }
    return "";
}

double threadSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

void RewriteScaling(benchmark::State& state) {
    const auto shape = static_cast<RewriteShape>(state.range(0));
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    constexpr int kItems = 75000;  // 2N items stay within the longest statement the engine takes
    const std::string single = statementOf(shape, kItems);
    const std::string twice = statementOf(shape, 2 * kItems);
    const virno::engine::CatalogLookup catalog{[](const std::string&) { return false; },
                                               [](const std::string&) { return true; }};
    double small = 0, large = 0;
    for (auto _ : state) {
        const double t0 = threadSeconds();
        benchmark::DoNotOptimize(virno::engine::translate(single, catalog));
        const double t1 = threadSeconds();
        benchmark::DoNotOptimize(virno::engine::translate(twice, catalog));
        const double t2 = threadSeconds();
        small += t1 - t0;
        large += t2 - t1;
        state.SetIterationTime(t2 - t1);
    }
    state.SetLabel(labelOf(shape));
    state.counters["items"] = kItems;
    state.counters["ratio"] = large / small;
}
BENCHMARK(RewriteScaling)
    ->Arg(static_cast<int>(RewriteShape::NumericInList))
    ->Arg(static_cast<int>(RewriteShape::PlusChain))
    ->Arg(static_cast<int>(RewriteShape::OrderByList))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
