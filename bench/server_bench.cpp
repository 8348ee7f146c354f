// Figures of the catalogue on a PostgreSQL server (a throw-away cluster of this process), each
// against a baseline measured in the same run.
//
// ListToFirstScreen / ListToEnd: the payment-method list statement in the suite's dialect, run
// through the engine on the server and read to its first 65 rows (the grid's first screen) or
// to its end, against the same query written by hand for libpq and read with libpq's own calls
// (row by row for the first screen, whole for the end). Both run alternately in every
// iteration; "ratio" is engine time over libpq time.
//
// SaveWithStatementSavepoints: a save as the detail window makes it (the next code, the next
// identifier, the insert, the commit), with every statement of the transaction in a savepoint
// of its own, against the same save without them; "ratio" is the cost with over without.
//
// TwentySavers: 20 users (threads, each on a connection of its own) saving new payment methods
// at once, on the server and then on the embedded engine's file; counters give saves per second,
// the 99th percentile of a save's time in milliseconds and the saves refused by the unique key
// (two users that took the same code) for each.
//
// VIRNO_BENCH_ROWS sets the number of payment methods (default 100000), VIRNO_BENCH_SAVES the
// saves of each of the 20 users (default 50).
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/postgres_driver.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "suitedb/suitedb.h"
#include "tests/support/pg_cluster.h"

namespace {

using Clock = std::chrono::steady_clock;
using virno::bench::rowCount;
using virno::bench::seconds;
using virno::engine::Connection;
using virno::engine::Value;

constexpr int kFirstScreen = 65;
constexpr int kSavers = 20;

constexpr const char* kHandWritten =
    "SELECT fp.*, ec.descricao AS especie_cobranca, tb.descricao AS tipo_baixa "
    "FROM virno_pdv.forma_pagamento fp "
    "LEFT JOIN virno_fin.especie_cobranca ec ON fp.id_especie_cobranca = ec.id_especie_cobranca "
    "LEFT JOIN virno_fin.tipo_baixa tb ON fp.codigo_tipo_baixa = tb.codigo_tipo_baixa "
    "ORDER BY fp.codigo_forma_pagamento";

constexpr const char* kNextCode =
    "SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL FROM VIRNO_PDV.FORMA_PAGAMENTO";
constexpr const char* kNextId = "SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL";
constexpr const char* kInsert =
    "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
    "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
    "values (:ID, :CODIGO, 'CARTAO', 4, 1, 1, '01')";

int savesPerUser() {
    const char* saves = std::getenv("VIRNO_BENCH_SAVES");
    return saves ? std::atoi(saves) : 50;
}

// The server's catalogue, grown once for the process.
const std::string& serverCatalogue() {
    static const std::string uri = [] {
        const std::string database = virno::testing::processPgCluster().freshDatabase("bench");
        virno::bench::catalogue(rowCount(), database);
        return database;
    }();
    return uri;
}

// Reads `limit` rows (0: all) of the list statement through the engine.
std::int64_t readThroughEngine(Connection& c, int limit) {
    virno::engine::Statement s = c.prepare(virno::payment::kMainTableSql);
    std::int64_t checksum = 0;
    for (int row = 0; (limit == 0 || row < limit) && s.step(); ++row) {
        for (int i = 0; i < s.columnCount(); ++i)
            checksum += static_cast<std::int64_t>(s.column(i).kind());
    }
    s.reset();
    return checksum;
}

std::int64_t checksumOf(const PGresult* result, int row) {
    std::int64_t checksum = 0;
    for (int i = 0; i < PQnfields(result); ++i) {
        if (PQgetisnull(result, row, i)) continue;
        const char* text = PQgetvalue(result, row, i);
        checksum += PQftype(result, i) == 1700 ? std::strtod(text, nullptr) != 0 : text[0] != 0;
    }
    return checksum;
}

// Reads `limit` rows (0: all) of the hand-written query with libpq.
std::int64_t readThroughLibpq(PGconn* conn, int limit) {
    std::int64_t checksum = 0;
    if (limit == 0) {
        PGresult* all = PQexec(conn, kHandWritten);
        for (int row = 0; row < PQntuples(all); ++row)
            checksum += checksumOf(all, row);
        PQclear(all);
        return checksum;
    }
    PQsendQuery(conn, kHandWritten);
    PQsetSingleRowMode(conn);
    int read = 0;
    while (PGresult* result = PQgetResult(conn)) {
        if (PQresultStatus(result) == PGRES_SINGLE_TUPLE && read < limit) {
            checksum += checksumOf(result, 0);
            if (++read == limit) PQrequestCancel(conn);
        }
        PQclear(result);
    }
    return checksum;
}

void List(benchmark::State& state, int limit) {
    auto c = Connection::open(serverCatalogue());
    std::unique_ptr<PGconn, decltype(&PQfinish)> plain(PQconnectdb(serverCatalogue().c_str()),
                                                       &PQfinish);
    Clock::duration engine{}, libpq{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(readThroughLibpq(plain.get(), limit));
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(readThroughEngine(*c, limit));
        const auto t2 = Clock::now();
        libpq += t1 - t0;
        engine += t2 - t1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["rows"] = rowCount();
    state.counters["ratio"] = seconds(engine) / seconds(libpq);
}

void ListToFirstScreen(benchmark::State& state) {
    List(state, kFirstScreen);
}
void ListToEnd(benchmark::State& state) {
    List(state, 0);
}
BENCHMARK(ListToFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ListToEnd)->UseManualTime()->Unit(benchmark::kMillisecond);

// One save as the detail window makes it. Returns false when the unique key refused it.
bool save(Connection& c) {
    c.begin();
    try {
        const Value code = c.scalar(kNextCode);
        const Value id = c.scalar(kNextId);
        c.execute(kInsert, {{"ID", id}, {"CODIGO", code}});
        c.commit();
        return true;
    } catch (const virno::engine::DatabaseError& e) {
        c.rollback();
        if (e.code() != virno::engine::kUniqueConstraintViolated.code) throw;
        return false;
    }
}

void SaveWithStatementSavepoints(benchmark::State& state) {
    auto with = Connection::open(serverCatalogue());
    auto without = Connection::open(serverCatalogue());
    static_cast<virno::engine::PostgresDriver&>(without->driver()).setStatementSavepoints(false);
    Clock::duration withTime{}, withoutTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        save(*without);
        const auto t1 = Clock::now();
        save(*with);
        const auto t2 = Clock::now();
        withoutTime += t1 - t0;
        withTime += t2 - t1;
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.counters["ratio"] = seconds(withTime) / seconds(withoutTime);
}
BENCHMARK(SaveWithStatementSavepoints)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct SaverFigures {
    double savesPerSecond = 0;
    double p99Milliseconds = 0;
    double refused = 0;
};

// kSavers threads, each on a connection of its own to `database`, saving at once.
SaverFigures saveAtOnce(const std::string& database) {
    const int saves = savesPerUser();
    std::vector<std::vector<double>> latencies(kSavers);
    std::vector<int> refused(kSavers, 0);
    std::vector<std::unique_ptr<Connection>> users;
    for (int i = 0; i < kSavers; ++i) {
        users.push_back(Connection::open(database, true));
        users.back()->setBusyTimeout(std::chrono::seconds(60));
    }
    const auto start = Clock::now();
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < kSavers; ++i) {
            threads.emplace_back([&, i] {
                for (int n = 0; n < saves; ++n) {
                    const auto t0 = Clock::now();
                    if (!save(*users[static_cast<size_t>(i)])) ++refused[static_cast<size_t>(i)];
                    latencies[static_cast<size_t>(i)].push_back(seconds(Clock::now() - t0) * 1e3);
                }
            });
        }
    }
    const double elapsed = seconds(Clock::now() - start);
    std::vector<double> all;
    for (const auto& own : latencies)
        all.insert(all.end(), own.begin(), own.end());
    std::sort(all.begin(), all.end());
    SaverFigures figures;
    figures.savesPerSecond = static_cast<double>(all.size()) / elapsed;
    figures.p99Milliseconds = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    for (int r : refused)
        figures.refused += r;
    return figures;
}

void TwentySavers(benchmark::State& state) {
    const std::string file = virno::bench::TempPath("savers.db");
    virno::bench::RemoveDatabase(file);
    virno::suitedb::open(file, virno::suitedb::OpenMode::CreateDemo);
    const std::string server = virno::testing::processPgCluster().freshDatabase("savers");
    virno::suitedb::open(server, virno::suitedb::OpenMode::CreateDemo);
    SaverFigures onServer, onFile;
    for (auto _ : state) {
        onServer = saveAtOnce(server);
        onFile = saveAtOnce(file);
    }
    state.counters["server_saves_per_s"] = onServer.savesPerSecond;
    state.counters["server_p99_ms"] = onServer.p99Milliseconds;
    state.counters["server_refused"] = onServer.refused;
    state.counters["file_saves_per_s"] = onFile.savesPerSecond;
    state.counters["file_p99_ms"] = onFile.p99Milliseconds;
    state.counters["file_refused"] = onFile.refused;
    virno::bench::RemoveDatabase(file);
}
BENCHMARK(TwentySavers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
