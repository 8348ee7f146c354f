// The shared connection on a PostgreSQL server: a server that goes away while a window is open,
// and a user whose role may read the catalogue but not change it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "db/error.h"
#include "db/query.h"
#include "db/session.h"
#include "db/transaction.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "payment/U_FormaPagamentoPDV_sql.h"
#include "suitedb/suitedb.h"
#include "tests/support/pg_cluster.h"

namespace virno::db {
namespace {

constexpr const char* kInsertCard =
    "insert into VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
    "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
    "values (VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL, :CODIGO, 'CARTAO NOVO', 4, 1, 1, '01')";
constexpr const char* kCountCode =
    "SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = :CODIGO";

// A host logged in to a demo database on the server, its connection shared as "Data_Base".
class ServerSession {
  public:
    explicit ServerSession(const std::string& uri, const std::string& password = {})
        : handle_(session_.connect(uri, "VIRNO", 1, password)) {
        database_.adoptHandle(handle_);
    }
    ~ServerSession() {
        database_.close();
        session_.disconnect(handle_);
    }

    Session& session() { return session_; }
    Database& database() { return database_; }

    // Saves a payment method as the detail window does: in a transaction, rolled back on failure.
    void saveCard(std::int64_t code) {
        runInTransaction(
            database_,
            [&] {
                Query insert("Data_Base", session_);
                insert.sql().setText(kInsertCard);
                insert.paramByName("CODIGO").setAsInteger(code);
                insert.execSql();
            },
            [] {});
    }

  private:
    Session session_;
    void* handle_;
    Database database_{"Data_Base", session_};
};

std::int64_t countOfCode(const std::string& uri, std::int64_t code) {
    auto other = suitedb::open(uri, suitedb::OpenMode::Existing);
    return other->scalar(kCountCode, {{"CODIGO", engine::Value(code)}}).asInteger();
}

TEST(ServerGoneAway, ASaveAfterTheServerCameBackIsWrittenAndTheListRefreshes) {
    testing::PgCluster cluster;  // of its own: it is restarted
    const std::string uri = cluster.freshDatabase();
    suitedb::open(uri, suitedb::OpenMode::CreateDemo);
    ServerSession host(uri);
    Query list("Data_Base", host.session());
    list.sql().setText(payment::kMainTableSql);
    list.open();
    const int shown = list.recordCount();

    cluster.restart();

    ASSERT_NO_THROW(host.saveCard(901));
    EXPECT_EQ(countOfCode(uri, 901), 1);
    ASSERT_NO_THROW(list.refresh());
    EXPECT_EQ(list.recordCount(), shown + 1);
}

TEST(ServerGoneAway, ASaveWhileTheServerIsDownFailsWithTheLostConnectionAndWritesNothing) {
    testing::PgCluster cluster;
    const std::string uri = cluster.freshDatabase();
    suitedb::open(uri, suitedb::OpenMode::CreateDemo);
    ServerSession host(uri);
    host.database().startTransaction();
    Query insert("Data_Base", host.session());
    insert.sql().setText(kInsertCard);
    insert.paramByName("CODIGO").setAsInteger(902);
    insert.execSql();

    cluster.restart();  // the transaction in progress is gone with the server's session

    try {
        host.database().commit();
        FAIL() << "the commit of a transaction the server lost reported success";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.code(), engine::kEndOfFileOnChannel.code) << e.what();
    }
    EXPECT_FALSE(host.database().inTransaction());
    EXPECT_EQ(countOfCode(uri, 902), 0);
    ASSERT_NO_THROW(host.saveCard(903));
    EXPECT_EQ(countOfCode(uri, 903), 1);
}

// Another user's change or delete of the row between the read and the save, on the server: the
// save writes nothing and says which, as on the file.
TEST(ServerChangedMeanwhile, AnEditOverAnotherUsersChangeOrDeleteWritesNothing) {
    using Reason = RowChangedError::Reason;
    const struct {
        const char* otherUser;
        Reason reason;
    } cases[] = {
        {"UPDATE VIRNO_PDV.FORMA_PAGAMENTO SET ATIVO = 0 WHERE CODIGO_FORMA_PAGAMENTO = 8",
         Reason::Changed},
        {"DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 8", Reason::Deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherUser);
        const std::string uri = testing::processPgCluster().freshDatabase();
        suitedb::open(uri, suitedb::OpenMode::CreateDemo);
        ServerSession host(uri);
        UpdateSql updates;
        updates.modifySql.setText(payment::kModifySql);
        updates.insertSql.setText(payment::kInsertSql);
        updates.deleteSql.setText(payment::kDeleteSql);
        Query list("Data_Base", host.session());
        list.sql().setText(payment::kMainTableSql);
        list.setCachedUpdates(true);
        list.setUpdateObject(&updates);
        list.open();
        for (list.first(); list.fieldByName("CODIGO_FORMA_PAGAMENTO").asInteger() != 8;)
            list.next();
        list.edit();
        list.fieldByName("DESCRICAO").setAsString("Alterada aqui");
        list.post();

        suitedb::open(uri, suitedb::OpenMode::Existing)->execute(c.otherUser);

        try {
            runInTransaction(
                host.database(), [&] { list.applyUpdates(); }, [] {});
            ADD_FAILURE() << "the save went over the other user's work";
        } catch (const RowChangedError& e) {
            EXPECT_EQ(e.reason(), c.reason);
        }
        EXPECT_TRUE(list.updatesPending());
        EXPECT_EQ(suitedb::open(uri, suitedb::OpenMode::Existing)
                      ->scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE DESCRICAO = "
                               "'Alterada aqui'")
                      .asInteger(),
                  0);
        list.cancelUpdates();
    }
}

}  // namespace
}  // namespace virno::db
