/*
 * Builds the benchmarks' database fixtures: per-process temporary paths, deletion of a database
 * with its log files, a two-column line table, and a demo catalogue grown with payment methods.
 * Each filler prepares one insert, then binds and steps it per row inside a single transaction
 * before committing.
 */
#include "bench/bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "suitedb/suitedb.h"
#include "tests/support/unique_folder.h"

namespace virno::bench {

using engine::Value;

std::string TempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so /tmp is used.
    return (testing::processFolder(tmp && *tmp ? tmp : "/tmp", "virno_bench_") / name).string();
}

void RemoveDatabase(const std::string& path) {
    // The empty suffix is the database itself; failed removals are ignored.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

std::string LineTable(const std::string& name, int rows, bool demo) {
    const std::string path = TempPath(name + "_" + std::to_string(rows) + ".db");
    // Cleared first so the table starts without an earlier run's rows.
    RemoveDatabase(path);
    auto c =
        suitedb::open(path, demo ? suitedb::OpenMode::CreateDemo : suitedb::OpenMode::CreateEmpty);
    c->execute("CREATE TABLE VIRNO.LINHA (ID NUMBER, TEXTO VARCHAR2(40))");
    c->begin();
    engine::Statement insert = c->prepare("INSERT INTO VIRNO.LINHA VALUES (:ID, :TEXTO)");
    for (int i = 0; i < rows; ++i) {
        insert.bind("ID", Value(i));
        insert.bind("TEXTO", Value("linha " + std::to_string(i)));
        while (insert.step()) {
        }
    }
    c->commit();
    return path;
}

int rowCount(int fallback) {
    const char* rows = std::getenv("VIRNO_BENCH_ROWS");
    // atoi reads a non-numeric value as 0, giving 0 rows rather than the fallback.
    return rows ? std::atoi(rows) : fallback;
}

std::unique_ptr<engine::Connection> catalogue(int rows, const std::string& database) {
    auto c = suitedb::open(database, suitedb::OpenMode::CreateDemo);
    c->begin();
    engine::Statement insert = c->prepare(
        "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
        "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_TIPO_BAIXA, "
        "CODIGO_FORMA_PGTO_SEFAZ, INCLUIR_NO_FECHAMENTO, DESC_MEIO_PAGAMENTO_SEFAZ, "
        "LIQUIDA_TITULO_DATA_EMISSAO, PAGAMENTO_INTEGRADO_AUTOMACAO) values (:ID, :CODIGO, "
        ":DESCRICAO, 4, 1, :ESPECIE, :BAIXA, '99', 1, 'VALE TROCA', 0, 0)");
    for (int i = 0; i < rows; ++i) {
        // i = 5 gives ID 10005 and code 105.
        insert.bind("ID", Value(10000.0 + i));
        insert.bind("CODIGO", Value(100.0 + i));
        insert.bind("DESCRICAO", Value("Forma de pagamento " + std::to_string(i)));
        // Kinds cycle 1 to 12, so i = 13 gives 2.
        insert.bind("ESPECIE", Value(static_cast<double>(i % 12 + 1)));
        // Rows with i divisible by 3 get a null settlement kind; i = 7 gives 3.
        insert.bind("BAIXA", i % 3 ? Value(static_cast<double>(i % 5 + 1)) : Value());
        while (insert.step()) {
        }
    }
    c->commit();
    return c;
}

}  // namespace virno::bench
