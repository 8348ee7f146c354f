#pragma once

// A session on a PostgreSQL server through libpq, under engine::Connection. Statements arrive
// already in PostgreSQL's SQL ($1..$n parameters); this driver prepares each text once on the
// server, streams a query's rows one at a time, keeps a failed statement from aborting the
// transaction around it, and reports every failure as the server's DatabaseError.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/driver.h"

struct pg_conn;
struct pg_cancel;
struct pg_result;

namespace virno::engine {

class PostgresStatement;

// One text prepared on the server under a name of the driver's own, with what the server
// described of its parameters and result columns.
struct PreparedText {
    std::string sql;
    std::string name;
    std::uint64_t generation = 0;  // the session it was prepared in; reconnects count up
    std::shared_ptr<pg_result> description;
    int parameterCount = 0;
};

class PostgresDriver : public Driver {
  public:
    // Opens a session from a libpq URI ("postgresql://USER@HOST:PORT/DB"); the password, when
    // given, goes to the server as a connection parameter of its own and appears in no text.
    // Throws DatabaseError: ORA-01017 for a wrong or missing password, ORA-12541 when no server
    // listens there, ORA-12154 for a host that cannot be resolved, ORA-12514 for a database the
    // server does not have.
    static std::unique_ptr<PostgresDriver> connect(const std::string& uri,
                                                   const std::string& password = {});
    ~PostgresDriver() override;
    PostgresDriver(const PostgresDriver&) = delete;
    PostgresDriver& operator=(const PostgresDriver&) = delete;

    TranslationTarget target() const override { return TranslationTarget::Postgres; }
    // "postgresql://USER@HOST:PORT/DB", rebuilt from the session: never a password.
    std::string location() const override;

    // Runs the script as one text, all of it or none (in a savepoint inside a transaction).
    void executeNative(const std::string& script) override;
    // The login role, as the server names it.
    std::string serverUser() const override;

    std::unique_ptr<DriverStatement> prepare(const Translation& translation) override;
    void define(const Translation& translation) override;

    // Whether each statement inside a transaction runs in a savepoint of its own (the default),
    // so that a failed statement leaves the transaction going, as on the suite's server. Off,
    // a failed statement aborts the transaction: for measuring what the savepoints cost.
    void setStatementSavepoints(bool on) { statementSavepoints_ = on; }

    bool inTransaction() const override;
    void begin() override;
    void commit() override;
    void rollback() override;
    void savepoint(const std::string& name) override;
    void releaseSavepoint(const std::string& name) override;
    void rollbackToSavepoint(const std::string& name) override;

    void setBusyTimeout(std::chrono::milliseconds timeout) override;
    void setLimits(const ResourceLimits& limits) override;
    ResourceLimits limits() const override { return limits_; }
    void cancel() override;

    bool isObject(const std::string& upperName) override;
    bool isStoredRoutine(const std::string& upperName) override;
    // Forgets the answers of isObject() and isStoredRoutine(); definitions run through this
    // driver forget them by themselves.
    void clearCatalogCache();

    void setCompany(std::int64_t company) override;

    std::int64_t nextValue(const std::string& sequence) override;
    std::int64_t currentValue(const std::string& sequence) override;

    // Texts prepared on the server and kept for reuse; the oldest unused one is dropped past it.
    static constexpr std::size_t kMaxPreparedTexts = 512;

  private:
    friend class PostgresStatement;
    using ResultPtr = std::unique_ptr<pg_result, void (*)(pg_result*)>;

    explicit PostgresDriver(pg_conn* conn);

    // The session, for every call that reaches the server: the statement whose rows are being
    // read is read to its end into its own buffer first, and a lost session is opened again.
    void takeSession(const PostgresStatement* taker = nullptr);
    bool serverWentAwayWhileIdle() const;
    void reconnect();
    void applySessionSettings();
    void renewCancel();
    void markLost();
    bool sessionLost() const;

    std::shared_ptr<PreparedText> preparedFor(const std::string& sql);
    void prepareOnServer(PreparedText& text);
    void evictUnused();

    // Runs a text of the driver's own to its end and returns its last result; `guarded` runs it
    // in the statement savepoint when inside a transaction. `sequence` names the sequence that
    // nextValue() or currentValue() reads, for their errors.
    ResultPtr run(const std::string& sql,
                  const std::vector<std::optional<std::string>>& params = {}, bool guarded = false,
                  StatementKind kind = StatementKind::Other, const std::string& sequence = {});
    ResultPtr send(const std::string& sql, const std::vector<std::optional<std::string>>& params);
    // The same on the session as it is: no statement on the wire, no reconnect, no savepoint.
    ResultPtr runRaw(const std::string& sql,
                     const std::vector<std::optional<std::string>>& params = {});
    void endTransaction(const std::string& command);
    bool idleInTransaction() const;

    // The statement savepoint: opened before a statement inside a transaction, released before
    // the next thing sent (or by the transaction's end), rolled back to when the statement fails.
    bool openStatementSavepoint(StatementKind kind);
    void closeStatementSavepoint(bool failed);
    std::string pendingRelease();

    [[noreturn]] void fail(const pg_result* result, StatementKind kind, const std::string& sql,
                           const std::string& sequence = {});
    [[noreturn]] void failSession(const std::string& technical);

    std::string resolveSequence(const std::string& upperName);
    bool catalogAnswer(const std::string& key, const std::string& sql,
                       const std::vector<std::optional<std::string>>& params);
    std::string valueTooLargeTarget(const std::string& sql, int width);

    pg_conn* conn_;
    std::atomic<pg_cancel*> cancel_{nullptr};
    std::vector<pg_cancel*> retiredCancels_;  // a signal handler may still hold an older one
    bool lost_ = false;
    bool lossUntold_ = false;  // a transaction went with the session, and no caller was told
    std::uint64_t generation_ = 1;
    PostgresStatement* reading_ = nullptr;  // the statement whose query is on the wire
    bool inTransactionAtSend_ = false;
    bool statementSavepoints_ = true;
    bool statementSavepointOpen_ = false;     // a statement runs inside it now
    bool statementSavepointPending_ = false;  // kept after a statement, released before the next
    std::string savepointThatBegan_;          // a savepoint taken outside a transaction began one
    bool settingsChangedInTransaction_ = false;

    std::optional<std::int64_t> company_;
    std::chrono::milliseconds busyTimeout_;
    ResourceLimits limits_;

    std::list<std::shared_ptr<PreparedText>> preparedOrder_;  // most recently used first
    std::unordered_map<std::string, std::list<std::shared_ptr<PreparedText>>::iterator> prepared_;
    std::uint64_t preparedNames_ = 0;
    std::unordered_map<std::string, bool> catalog_;
    std::unordered_map<std::string, std::string> sequences_;
};

}  // namespace virno::engine
