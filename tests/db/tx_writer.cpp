// A second user of one database file, for the tests of concurrent saves: it logs in as the host
// does and saves new payment methods one after the other, each as the detail window saves one
// (the next code read as the largest code plus 1, the insert, the commit, all in one transaction
// on the shared connection).
//
//   db_tx_writer DATABASE COUNT inside|before
//
// "inside" reads the next code and the identifier inside the save's transaction; "before" reads
// them first, as a new record does when it is started, and then saves. Each save prints one
// line: "saved CODE" or "failed ORA-CODE ...". Logged in, it prints "ready" and waits for a line
// on the standard input before the first save, so that a test can start several writers at
// once. The exit code is 0 when every save was tried.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "db/query.h"
#include "db/session.h"
#include "db/transaction.h"
#include "engine/connection.h"
#include "engine/error.h"

namespace {

using virno::db::Database;
using virno::db::Query;
using virno::engine::Value;

struct NewRecord {
    std::int64_t id = 0;
    std::int64_t code = 0;
};

std::int64_t scalarOf(const std::string& sql) {
    Query q("Data_Base");
    q.sql().add(sql);
    q.open();
    return q.field(0).asInteger();
}

NewRecord readNewRecord() {
    NewRecord record;
    record.code = scalarOf(
        "SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 SEQUENCIAL FROM "
        "VIRNO_PDV.FORMA_PAGAMENTO");
    record.id = scalarOf("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL SEQUENCIAL FROM DUAL");
    return record;
}

void insert(const NewRecord& record) {
    Query q("Data_Base");
    q.sql().add(
        "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
        "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ)");
    q.sql().add("values (:ID, :CODIGO, :DESCRICAO, 4, 1, 1, '01')");
    q.paramByName("ID").setAsInteger(record.id);
    q.paramByName("CODIGO").setAsInteger(record.code);
    q.paramByName("DESCRICAO").setAsString("CARTAO " + std::to_string(record.code));
    q.execSql();
}

// One save as the detail window makes it: a transaction is started when none is in progress,
// rolled back on any failure, committed otherwise.
void save(Database& database, bool readInside, NewRecord record) {
    virno::db::runInTransaction(
        database,
        [&] {
            if (readInside) record = readNewRecord();
            insert(record);
        },
        [] {});
    std::printf("saved %lld\n", static_cast<long long>(record.code));
}

int run(const std::string& path, int count, bool readInside) {
    virno::db::Session& session = virno::db::Session::defaultSession();
    Database database("Data_Base");
    void* handle = session.connect(path, "VIRNO", 1);
    // A busy machine (sanitizers, parallel tests) can keep a writer waiting longer than the
    // default busy time while the other one saves; the test is about waiting, not about how long.
    static_cast<virno::engine::Connection*>(handle)->setBusyTimeout(std::chrono::seconds(60));
    database.adoptHandle(handle);
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8];
    if (!std::fgets(go, sizeof go, stdin)) return 1;
    for (int i = 0; i < count; ++i) {
        try {
            save(database, readInside, readInside ? NewRecord{} : readNewRecord());
        } catch (const virno::engine::DatabaseError& e) {
            // One line a save: the server's text may run over several.
            std::string why = e.technical();
            std::replace(why.begin(), why.end(), '\n', ' ');
            std::printf("failed ORA-%05d %s\n", e.code(), why.c_str());
        }
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s DATABASE COUNT inside|before\n", argv[0]);
        return 2;
    }
    try {
        return run(argv[1], std::atoi(argv[2]), std::string(argv[3]) == "inside");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
