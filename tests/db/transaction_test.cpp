// Transactions of the shared connection when other users write to the same database: a save
// waits for the other writer within the busy time instead of failing at once, and the loser of
// a race for the same code gets the unique-key error, never a lost row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "db/query.h"
#include "engine/error.h"
#include "suitedb/suitedb.h"
#include "tests/support/demo_session.h"
#include "tests/support/pg_cluster.h"

extern char** environ;

namespace virno::db {
namespace {

using namespace std::chrono_literals;

constexpr auto kGenerousBusyTime = 20s;
constexpr auto kShortBusyTime = 100ms;

// Another user of the session's database file, on a connection of its own.
std::unique_ptr<engine::Connection> otherUser(const std::string& path) {
    return suitedb::open(path, suitedb::OpenMode::Existing);
}

void insertPaymentMethod(engine::Connection& connection, int id, int code) {
    connection.execute(
        "INSERT INTO VIRNO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_FORMA_PAGAMENTO, "
        "DESCRICAO, TIPO_PAGAMENTO, ATIVO, ID_ESPECIE_COBRANCA, CODIGO_FORMA_PGTO_SEFAZ) "
        "VALUES (:ID, :CODIGO, 'CARTAO', 4, 1, 1, '01')",
        {{"ID", Value(static_cast<std::int64_t>(id))},
         {"CODIGO", Value(static_cast<std::int64_t>(code))}});
}

class WriteLock : public ::testing::Test {
  protected:
    testing::DemoSession session;
    std::unique_ptr<engine::Connection> other = otherUser(session.path());
    std::int64_t otherUsersIdentifier = 0;

    // Runs `action` while the other user is saving a payment method (code 501), and has the
    // other user commit shortly after the action began. True when the action ended after that
    // commit, that is, when it waited for the other writer.
    bool endsAfterTheOtherUserCommits(const std::function<void()>& action) {
        other->begin();
        otherUsersIdentifier = other->nextValue("VIRNO_PDV.SQ_FORMA_PAGAMENTO");
        insertPaymentMethod(*other, static_cast<int>(otherUsersIdentifier), 501);
        std::atomic<bool> started = false;
        std::atomic<bool> committed = false;
        std::jthread otherUserFinishes([&] {
            while (!started)
                std::this_thread::yield();
            std::this_thread::sleep_for(50ms);  // lets the action start waiting
            committed = true;
            other->commit();
        });
        started = true;
        action();
        return committed;
    }

    std::int64_t paymentMethods() {
        return session.host().scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger();
    }
};

TEST_F(WriteLock, ATransactionWaitsForTheOtherWriterToCommit) {
    session.host().setBusyTimeout(kGenerousBusyTime);
    EXPECT_TRUE(endsAfterTheOtherUserCommits([&] { session.database().startTransaction(); }));
    // The transaction holds the write lock from its start, so its read of the next code sees the
    // other user's row and its insert cannot race with another writer.
    EXPECT_EQ(session.host()
                  .scalar("SELECT NVL(MAX(CODIGO_FORMA_PAGAMENTO),0)+1 FROM "
                          "VIRNO_PDV.FORMA_PAGAMENTO")
                  .asInteger(),
              502);
    insertPaymentMethod(session.host(), 5002, 502);
    session.database().commit();
    EXPECT_EQ(paymentMethods(), 13);
}

// A new record takes its identifier before the save, by a query, while others may be saving.
TEST_F(WriteLock, ASequenceValueReadByAQueryWaitsForTheOtherWriterToCommit) {
    session.host().setBusyTimeout(kGenerousBusyTime);
    std::int64_t taken = 0;
    EXPECT_TRUE(endsAfterTheOtherUserCommits([&] {
        taken = session.host()
                    .scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL FROM DUAL")
                    .asInteger();
    }));
    EXPECT_EQ(taken, otherUsersIdentifier + 1);
    EXPECT_EQ(session.host().scalar("SELECT VIRNO_PDV.SQ_FORMA_PAGAMENTO.CURRVAL FROM DUAL"),
              Value(taken));
}

TEST_F(WriteLock, ATransactionThatCannotGetTheLockWithinTheBusyTimeFailsWithOra00054) {
    session.host().setBusyTimeout(kShortBusyTime);
    other->begin();
    insertPaymentMethod(*other, 5001, 501);
    try {
        session.database().startTransaction();
        FAIL() << "a transaction started while another user held the write lock";
    } catch (const engine::DatabaseError& e) {
        EXPECT_EQ(e.code(), 54);
        EXPECT_EQ(e.serverText(),
                  "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    }
    EXPECT_FALSE(session.database().inTransaction());
    other->rollback();
    session.database().startTransaction();
    insertPaymentMethod(session.host(), 5002, 502);
    session.database().commit();
    EXPECT_EQ(paymentMethods(), 12);
}

// A block outside a transaction is a transaction of its own; a sequence value taken by its
// first step, which reads the database, must not keep its later steps from writing.
TEST_F(WriteLock, ABlockThatTakesASequenceValueBeforeItWritesRunsWhole) {
    Value noted;
    session.host().registerRoutine("VIRNO.PKG_TESTE.ANOTA", engine::RoutineKind::Procedure,
                                   [&](engine::Connection&, const std::vector<Value>& arguments) {
                                       noted = arguments.at(0);
                                       return Value();
                                   });
    session.host().execute(
        "BEGIN VIRNO.PKG_TESTE.ANOTA(VIRNO_PDV.SQ_FORMA_PAGAMENTO.NEXTVAL, (SELECT COUNT(*) "
        "FROM VIRNO_PDV.FORMA_PAGAMENTO)); "
        "DELETE VIRNO_PDV.FORMA_PAGAMENTO WHERE CODIGO_FORMA_PAGAMENTO = 11; END;");
    EXPECT_FALSE(noted.isNull());
    EXPECT_FALSE(session.host().inTransaction());
    EXPECT_EQ(paymentMethods(), 10);
}

// The browse window reads its rows as they are shown, so its cursor may be unfinished when the
// detail window saves; that cursor must not keep the save from waiting for the write lock.
TEST_F(WriteLock, AnUnfinishedReadDoesNotKeepASaveFromWaiting) {
    session.host().setBusyTimeout(kGenerousBusyTime);
    Query list("Data_Base");
    list.sql().add("SELECT CODIGO_FORMA_PAGAMENTO FROM VIRNO_PDV.FORMA_PAGAMENTO ORDER BY 1");
    list.open();
    ASSERT_FALSE(list.allFetched());
    insertPaymentMethod(*other, 5001, 501);  // committed after the list began to read

    session.database().startTransaction();
    insertPaymentMethod(session.host(), 5002, 502);
    session.database().commit();

    EXPECT_EQ(list.recordCount(), 11);  // the list still shows the rows as they were read
    EXPECT_EQ(paymentMethods(), 13);
}

// Logging in and reading write nothing, so another user's save in progress keeps no one out.
TEST_F(WriteLock, ALoginAndAReadWhileAnotherUserSavesWaitForNothing) {
    other->begin();
    insertPaymentMethod(*other, 5001, 501);
    Session second;
    void* handle = nullptr;
    ASSERT_NO_THROW(handle = second.connect(session.path(), "VIRNO", 1));
    auto& connection = *static_cast<engine::Connection*>(handle);
    connection.setBusyTimeout(kShortBusyTime);
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger(), 11);
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM DUAL").asInteger(), 1);
    other->commit();
    second.disconnect(handle);
}

// ---------------------------------------------------------------------------------------------
// Two processes saving new payment methods into one database file at the same time.

struct Saves {
    std::vector<std::int64_t> saved;  // codes
    std::vector<std::string> failures;
};

// A writer process (tests/db/tx_writer.cpp), started and stopped with the test; it saves when
// told to start, once logged in.
class Writer {
  public:
    Writer(const std::string& database, int saves, const std::string& mode) {
        int go[2];
        int out[2];
        if (pipe(go) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, go[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        for (int unused : {go[0], go[1], out[0], out[1]})
            posix_spawn_file_actions_addclose(&actions, unused);
        const std::string count = std::to_string(saves);
        const char* argv[] = {VIRNO_TX_WRITER, database.c_str(), count.c_str(), mode.c_str(),
                              nullptr};
        const int rc = posix_spawn(&pid_, VIRNO_TX_WRITER, &actions, nullptr,
                                   const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(go[0]);
        close(out[1]);
        go_ = go[1];
        out_ = fdopen(out[0], "r");
        if (rc != 0) throw std::runtime_error("cannot start " + std::string(VIRNO_TX_WRITER));
    }
    ~Writer() {
        if (go_ >= 0) close(go_);
        if (out_) std::fclose(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

    bool loggedIn() { return readLine() == "ready"; }
    void start() {
        const ssize_t written = write(go_, "go\n", 3);
        close(go_);
        go_ = -1;
        if (written != 3) throw std::runtime_error("the writer did not take its start");
    }
    // Every save's outcome, once the writer has ended well.
    Saves outcome() {
        Saves saves;
        for (std::string line = readLine(); !line.empty(); line = readLine()) {
            if (line.starts_with("saved "))
                saves.saved.push_back(std::stoll(line.substr(6)));
            else
                saves.failures.push_back(line);
        }
        int status = 0;
        waitpid(std::exchange(pid_, -1), &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error("the writer ended badly");
        return saves;
    }

  private:
    std::string readLine() {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, out_)) return {};
        std::string line(buffer);
        if (line.ends_with('\n')) line.pop_back();
        return line;
    }

    pid_t pid_ = -1;
    int go_ = -1;
    FILE* out_ = nullptr;
};

struct RaceCase {
    const char* mode;
    // Read inside the save's transaction, the next code is always free; read before it, two
    // users may take the same code, and the second save is refused by the unique key.
    bool everySaveSucceeds;
};

void PrintTo(const RaceCase& race, std::ostream* out) {
    *out << "next code read " << race.mode << " the transaction";
}

class TwoUsersSaving : public ::testing::TestWithParam<RaceCase> {};

// Lets the writers go at once and checks what they saved: every code once, every saved row in
// the table, and no failure but the unique key's refusal of a code another writer took.
void expectNoRowLostOrDoubled(std::vector<std::unique_ptr<Writer>>& writers,
                              engine::Connection& host, int savesPerUser, bool everySaveSucceeds) {
    const std::int64_t before =
        host.scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger();
    for (auto& writer : writers)
        ASSERT_TRUE(writer->loggedIn());
    for (auto& writer : writers)
        writer->start();

    std::multiset<std::int64_t> saved;
    size_t refused = 0;
    for (auto& writer : writers) {
        const Saves saves = writer->outcome();
        refused += saves.failures.size();
        EXPECT_EQ(saves.saved.size() + saves.failures.size(), static_cast<size_t>(savesPerUser));
        for (const std::string& failure : saves.failures) {
            EXPECT_TRUE(failure.starts_with("failed ORA-00001")) << failure;
        }
        if (everySaveSucceeds) {
            EXPECT_TRUE(saves.failures.empty());
        }
        saved.insert(saves.saved.begin(), saves.saved.end());
    }
    ::testing::Test::RecordProperty("refused_saves", std::to_string(refused));
    for (std::int64_t code : saved) {
        EXPECT_EQ(saved.count(code), 1u) << "code " << code << " saved twice";
        EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO WHERE "
                              "CODIGO_FORMA_PAGAMENTO = :C",
                              {{"C", Value(code)}})
                      .asInteger(),
                  1)
            << "code " << code;
    }
    EXPECT_EQ(host.scalar("SELECT COUNT(*) FROM VIRNO_PDV.FORMA_PAGAMENTO").asInteger(),
              before + static_cast<std::int64_t>(saved.size()));
}

TEST_P(TwoUsersSaving, NoSaveFailsOnTheLockAndNoSavedRowIsLost) {
    constexpr int kSavesPerUser = 100;
    testing::DemoSession session;
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < 2; ++i)
        writers.push_back(std::make_unique<Writer>(session.path(), kSavesPerUser, GetParam().mode));
    expectNoRowLostOrDoubled(writers, session.host(), kSavesPerUser, GetParam().everySaveSucceeds);
}

// On a server, writers do not wait for one another at the start of a save: two that read the
// same largest code race for it, and the loser gets the unique key's refusal.
TEST(TwentyUsersOnTheServer, SaveDistinctCodesOrGetTheUniqueKeysRefusalAndLoseNoRow) {
    constexpr int kUsers = 20;
    constexpr int kSavesPerUser = 10;
    const std::string uri = testing::processPgCluster().freshDatabase();
    auto host = suitedb::open(uri, suitedb::OpenMode::CreateDemo);
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < kUsers; ++i)
        writers.push_back(std::make_unique<Writer>(uri, kSavesPerUser, "inside"));
    expectNoRowLostOrDoubled(writers, *host, kSavesPerUser, false);
}

INSTANTIATE_TEST_SUITE_P(ReadingTheNextCode, TwoUsersSaving,
                         ::testing::Values(RaceCase{"inside", true}, RaceCase{"before", false}),
                         [](const auto& info) { return std::string(info.param.mode); });

}  // namespace
}  // namespace virno::db
