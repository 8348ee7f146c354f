#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "engine/connection.h"

// What the benchmarks in bench/ share: demo catalogues grown to a given size, database files of the
// process's own, and durations in seconds as the counters take them. Only the benchmarks link it.

namespace virno::bench {

// A steady clock's duration in seconds, as the benchmarks' counters take it.
inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// VIRNO_BENCH_ROWS, or the default.
int rowCount(int fallback = 100000);

// A demo database (in memory, or the file or server given) with the catalogue grown to `rows`
// payment methods; some have a collection kind that no longer exists and some no settlement
// kind.
std::unique_ptr<engine::Connection> catalogue(int rows, const std::string& database = ":memory:");

// The catalogue's list statement (payment/U_FormaPagamentoPDV_sql.h, kMainTableSql) as a
// developer would write it by hand for plain SQLite: the same rows, columns and order.
inline constexpr const char* kListStatementForSqlite =
    "SELECT * FROM (SELECT FP.*, EC.DESCRICAO AS ESPECIE_COBRANCA, TB.DESCRICAO AS TIPO_BAIXA "
    "FROM \"VIRNO_PDV.FORMA_PAGAMENTO\" FP "
    "LEFT JOIN \"VIRNO_FIN.ESPECIE_COBRANCA\" EC ON FP.ID_ESPECIE_COBRANCA = "
    "EC.ID_ESPECIE_COBRANCA "
    "LEFT JOIN \"VIRNO_FIN.TIPO_BAIXA\" TB ON FP.CODIGO_TIPO_BAIXA = TB.CODIGO_TIPO_BAIXA "
    "ORDER BY FP.CODIGO_FORMA_PAGAMENTO)";

// A path for a file of this process: in a folder of its own under the temporary folder, made
// on first use and removed with its files when the process ends, so that benchmarks of two
// checkouts (or two runs) never share a file.
std::string TempPath(const std::string& name);

// A suite database file (demo data when `demo`) with a table VIRNO.LINHA (ID, TEXTO) of `rows`
// rows; returns its path. RemoveDatabase deletes it with its log files.
std::string LineTable(const std::string& name, int rows, bool demo = false);
void RemoveDatabase(const std::string& path);

}  // namespace virno::bench
