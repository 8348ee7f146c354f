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
// VIRNO_BENCH_ROWS sets the number of payment methods (default 100000).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <string>

#include "bench/bench_support.h"
#include "engine/connection.h"
#include "suitedb/suitedb.h"

namespace {

using virno::bench::catalogue;
using virno::bench::kListStatement;
using virno::bench::rowCount;
using virno::engine::Connection;
using virno::engine::Value;

constexpr const char* kHandWritten =
    "SELECT * FROM (SELECT FP.*, EC.DESCRICAO AS ESPECIE_COBRANCA, TB.DESCRICAO AS TIPO_BAIXA "
    "FROM \"VIRNO_PDV.FORMA_PAGAMENTO\" FP "
    "LEFT JOIN \"VIRNO_FIN.ESPECIE_COBRANCA\" EC ON FP.ID_ESPECIE_COBRANCA = "
    "EC.ID_ESPECIE_COBRANCA "
    "LEFT JOIN \"VIRNO_FIN.TIPO_BAIXA\" TB ON FP.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA "
    "ORDER BY FP.CODIGO_FORMA_PAGAMENTO)";

std::int64_t readThroughEngine(Connection& c) {
    virno::engine::Statement s = c.prepare(kListStatement);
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
    sqlite3_prepare_v2(db, kHandWritten, -1, &s, nullptr);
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

}  // namespace

BENCHMARK_MAIN();
