// The transaction of a save: started when none is in progress, committed when the work is done,
// rolled back before the caller's undo when the work fails.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "db/transaction.h"
#include "engine/error.h"
#include "tests/support/demo_session.h"

namespace virno::db {
namespace {

class RunInTransaction : public ::testing::Test {
  protected:
    testing::DemoSession session;
    Database& database = session.database();
    const std::int64_t before = paymentMethods();
    std::string steps;

    std::int64_t paymentMethods() {
        return session.host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger();
    }

    void insertPaymentMethod(int id) {
        session.host().execute(
            "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
            "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
            "VALUES (:ID, :ID, 'CARTAO', 4, 1, 1, '01')",
            {{"ID", engine::Value(static_cast<std::int64_t>(id))}});
    }

    // The undo notes whether the transaction was still in progress when it ran.
    auto undo() {
        return [this] { steps += database.inTransaction() ? "undo in transaction;" : "undo;"; };
    }
};

TEST_F(RunInTransaction, StartsOneWhenNoneIsInProgressAndCommitsIt) {
    runInTransaction(
        database,
        [&] {
            steps += database.inTransaction() ? "work in transaction;" : "work;";
            insertPaymentMethod(9001);
        },
        undo());
    EXPECT_EQ(steps, "work in transaction;");
    EXPECT_FALSE(database.inTransaction());
    database.rollback();  // nothing left to undo: the row was committed
    EXPECT_EQ(paymentMethods(), before + 1);
}

TEST_F(RunInTransaction, CommitsTheTransactionAlreadyInProgressWithTheWork) {
    database.startTransaction();
    insertPaymentMethod(9001);
    runInTransaction(
        database, [&] { insertPaymentMethod(9002); }, undo());
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(paymentMethods(), before + 2);
}

TEST_F(RunInTransaction, FailedWorkIsRolledBackBeforeTheUndoAndItsErrorGoesOn) {
    try {
        runInTransaction(
            database,
            [&] {
                insertPaymentMethod(9001);
                insertPaymentMethod(9001);  // the same key again
            },
            undo());
        FAIL() << "the failed work's error did not go on";
    } catch (const engine::DatabaseError& error) {
        EXPECT_EQ(error.code(), 1);  // ORA-00001: unique constraint violated
    }
    EXPECT_EQ(steps, "undo;");
    EXPECT_FALSE(database.inTransaction());
    EXPECT_EQ(paymentMethods(), before);
}

// An error of the caller's undo is the one that goes on, after the rollback.
TEST_F(RunInTransaction, AFailingUndoRunsAfterTheRollbackAndItsErrorGoesOn) {
    EXPECT_THROW(runInTransaction(
                     database,
                     [&] {
                         insertPaymentMethod(9001);
                         throw std::runtime_error("work failed");
                     },
                     [&] {
                         undo()();
                         throw std::logic_error("undo failed");
                     }),
                 std::logic_error);
    EXPECT_EQ(steps, "undo;");
    EXPECT_EQ(paymentMethods(), before);
}

}  // namespace
}  // namespace virno::db
