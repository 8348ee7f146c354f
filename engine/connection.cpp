#include "engine/connection.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/cleanup.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/postgres_driver.h"
#include "engine/server_address.h"
#include "engine/sqlite_driver.h"

namespace virno::engine {

namespace {

constexpr size_t kMaxCachedTranslations = 2048;
constexpr std::string_view kBlockSavepoint = "VIRNO$BLOCK";

std::shared_ptr<Translation> plainTranslation(StatementKind kind, std::string sql) {
    auto tr = std::make_shared<Translation>();
    tr->kind = kind;
    for (const Token& t : tokenize(sql)) {
        if (t.kind == TokenKind::Parameter &&
            std::find(tr->parameters.begin(), tr->parameters.end(), t.text) ==
                tr->parameters.end()) {
            tr->parameters.push_back(t.text);
        }
    }
    tr->sql = std::move(sql);
    return tr;
}

bool isCompileError(int code) {
    switch (code) {
        case kInvalidSqlStatement.code:
        case kInvalidIdentifier.code:
        case kMissingRightParenthesis.code:
        case kInvalidNumberOfArguments.code:
        case kFromKeywordNotFound.code:
        case kSqlCommandNotProperlyEnded.code:
        case kMissingExpression.code:
        case kTableOrViewDoesNotExist.code:
        case kOuterJoinBetweenTwoTables.code:
        case kOuterJoinToMoreThanOne.code:
        case kOuterJoinedMoreThanOneTable.code:
        case kOuterJoinNotAllowedHere.code:
        case kUnimplementedFeature.code:
        case kExpressionTooDeep.code:
            return true;
        default:
            return false;
    }
}

void requirePositive(std::int64_t value, const char* what) {
    if (value <= 0) {
        throw std::invalid_argument(std::string(what) +
                                    " must be positive: " + std::to_string(value));
    }
}

// COMMIT and ROLLBACK sent as statements: the front ends the transaction itself.
bool endsTransaction(const Translation& tr) {
    return tr.kind == StatementKind::Transaction && (tr.sql == "COMMIT" || tr.sql == "ROLLBACK");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening

std::unique_ptr<Connection> Connection::open(const std::string& path, bool mustExist) {
    if (isServerAddress(path)) return openServer(path);
    std::unique_ptr<Connection> connection(new Connection());
    connection->driver_ = SqliteDriver::open(path, mustExist, *connection);
    connection->path_ = path;
    return connection;
}

// A password written into the address would show wherever the address shows (a command line,
// a log, the host's window): it is refused before anything is sent.
std::unique_ptr<Connection> Connection::openServer(const std::string& uri,
                                                   const std::string& password) {
    if (addressHoldsPassword(uri)) {
        raise(kCannotResolveConnectIdentifier,
              "the server's address holds a password; give it by PGPASSWORD, ~/.pgpass or at the "
              "prompt instead");
    }
    std::unique_ptr<Connection> connection(new Connection());
    connection->driver_ = PostgresDriver::connect(uri, password);
    connection->path_ = connection->driver_->location();
    connection->userName_ = asciiUpper(connection->driver_->serverUser());
    connection->setBusyTimeout(kDefaultBusyTimeout);
    return connection;
}

Connection::~Connection() = default;

sqlite3* Connection::native() const {
    const auto* embedded = dynamic_cast<const SqliteDriver*>(driver_.get());
    return embedded ? embedded->native() : nullptr;
}

bool Connection::holdsDialectTables() {
    auto* embedded = dynamic_cast<SqliteDriver*>(driver_.get());
    return !embedded || embedded->holdsDialectTables();
}

ConnectionStats Connection::stats() const {
    const auto* embedded = dynamic_cast<const SqliteDriver*>(driver_.get());
    return {translationCount_, embedded ? embedded->prepares() : 0};
}

// ---------------------------------------------------------------------------------------------
// Limits

void Connection::setLimits(const ResourceLimits& limits) {
    requirePositive(limits.memoryBytes, "memory limit");
    requirePositive(limits.valueBytes, "value limit");
    requirePositive(limits.tempBytes, "temp limit");
    driver_->setLimits(limits);
}

ResourceLimits Connection::limits() const {
    return driver_->limits();
}

void Connection::cancel() {
    driver_->cancel();
}

// ---------------------------------------------------------------------------------------------
// Statements

std::shared_ptr<const Translation> Connection::translation(std::string_view sql) {
    const std::string key(sql);
    if (auto found = translations_.find(key); found != translations_.end()) return found->second;
    const CatalogLookup catalog{[this](const std::string& name) { return isRoutine(name); },
                                [this](const std::string& name) { return isObject(name); }};
    auto tr = std::make_shared<const Translation>(translate(sql, catalog, driver_->target()));
    ++translationCount_;
    if (translations_.size() >= kMaxCachedTranslations) translations_.clear();
    translations_.emplace(key, tr);
    return tr;
}

Statement Connection::prepare(std::string_view sql) {
    return Statement(*this, translation(sql), std::string(sql));
}

std::int64_t Connection::execute(std::string_view sql, const Parameters& parameters) {
    Statement statement = prepare(sql);
    statement.bind(parameters);
    while (statement.step()) {
    }
    return statement.rowsChanged();
}

void Connection::executeScript(std::string_view script) {
    for (const std::string& statement : splitScript(script)) {
        try {
            execute(statement);
        } catch (const DatabaseError& e) {
            throw DatabaseError(
                e.code(), e.serverText(),
                e.technical() + (e.technical().empty() ? "" : "\n") + "in statement: " + statement);
        }
    }
}

Value Connection::scalar(std::string_view sql, const Parameters& parameters) {
    Statement statement = prepare(sql);
    statement.bind(parameters);
    Value value = statement.step() ? statement.column(0) : Value();
    statement.reset();
    return value;
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool Connection::inTransaction() const {
    return driver_->inTransaction();
}

void Connection::begin() {
    if (inTransaction()) raise(kSetTransactionNotFirst);
    driver_->begin();
}

void Connection::commit() {
    checkFaults("COMMIT");
    driver_->commit();
}

void Connection::rollback() {
    driver_->rollback();
}

void Connection::setBusyTimeout(std::chrono::milliseconds timeout) {
    if (timeout < std::chrono::milliseconds::zero() ||
        timeout.count() > std::numeric_limits<int>::max()) {
        throw std::invalid_argument(
            "busy timeout out of range: " + std::to_string(timeout.count()) + " ms");
    }
    driver_->setBusyTimeout(timeout);
    busyTimeout_ = timeout;
}

void Connection::injectFault(Fault fault) {
    fault.textContains = asciiUpper(fault.textContains);
    faults_.emplace_back(std::move(fault), 0);
}

void Connection::checkFaults(std::string_view text) {
    if (faults_.empty()) return;
    const std::string upper = asciiUpper(text);
    for (auto& [fault, seen] : faults_) {
        if (upper.find(fault.textContains) == std::string::npos) continue;
        if (++seen == fault.occurrence) raise(fault.code, fault.message, "injected fault");
    }
}

// ---------------------------------------------------------------------------------------------
// Session, routines and sequences

void Connection::setCurrentCompany(std::int64_t company) {
    currentCompany_ = company;
    driver_->setCompany(company);
}

void Connection::registerRoutine(const std::string& name, RoutineKind kind, RoutineBody body) {
    const std::string upper = asciiUpper(name);
    if (kind == RoutineKind::Function) {
        auto* embedded = dynamic_cast<SqliteDriver*>(driver_.get());
        if (!embedded) {
            throw std::logic_error(
                "a function of this process cannot run inside the server's "
                "statements: " +
                upper);
        }
        embedded->addFunction(upper, body);
    }
    routines_[upper] = {kind, std::move(body)};
    translations_.clear();
}

bool Connection::isRoutine(const std::string& upperName) {
    return routines_.contains(upperName) || driver_->isStoredRoutine(upperName);
}

bool Connection::isObject(const std::string& upperName) {
    return driver_->isObject(upperName);
}

std::int64_t Connection::nextValue(const std::string& sequence) {
    return driver_->nextValue(sequence);
}

std::int64_t Connection::currentValue(const std::string& sequence) {
    return driver_->currentValue(sequence);
}

// ---------------------------------------------------------------------------------------------
// Anonymous blocks: all steps or none.

void Connection::runBlock(const Translation& tr, const Parameters& parameters) {
    // Outside a transaction the block is one of its own, which takes the write lock at its
    // start for the same reason as begin().
    const bool ownTransaction = !inTransaction();
    if (ownTransaction) driver_->begin();
    const std::string savepoint(kBlockSavepoint);
    driver_->savepoint(savepoint);
    const BlockStep* current = nullptr;
    try {
        for (const BlockStep& step : tr.steps) {
            current = &step;
            runBlockStep(step, parameters);
        }
        driver_->releaseSavepoint(savepoint);
    } catch (const DatabaseError& e) {
        undoBlock(ownTransaction);
        const Position at = current ? current->position : Position{1, 1};
        if (isCompileError(e.code())) {
            raise(kPlsqlCompilationError.with({std::to_string(at.line), std::to_string(at.column),
                                               "PL/SQL: " + e.serverText()}),
                  e.technical());
        }
        throw DatabaseError(
            e.code(), e.serverText() + "\n" + oraText(kAtLine.with({std::to_string(at.line)})),
            e.technical());
    } catch (...) {
        undoBlock(ownTransaction);
        throw;
    }
    if (ownTransaction) onFailure([&] { driver_->commit(); }, [&] { driver_->rollback(); });
}

// A statement of the block, or a call of a routine of this process with the values of the
// step's select as its arguments.
void Connection::runBlockStep(const BlockStep& step, const Parameters& parameters) {
    std::vector<Value> arguments;
    if (!step.sql.empty()) {
        auto translation = plainTranslation(step.kind, step.sql);
        // A server's step numbers its own binds; its text holds no names to find them by.
        if (onServer()) translation->parameters = step.parameters;
        Statement statement(*this, std::move(translation), step.sql);
        for (const Parameter& p : parameters) {
            if (statement.hasParameter(p.name)) statement.bind(p.name, p.value);
        }
        if (step.procedure.empty()) {
            while (statement.step()) {
            }
            return;
        }
        if (statement.step()) {
            for (int i = 0; i < statement.columnCount(); ++i)
                arguments.push_back(statement.column(i));
            statement.reset();
        }
    }
    routines_.at(step.procedure).second(*this, arguments);
}

void Connection::undoBlock(bool ownTransaction) {
    // A cancelled statement, or one out of memory, may have rolled the whole transaction back.
    if (!inTransaction()) return;
    const std::string savepoint(kBlockSavepoint);
    driver_->rollbackToSavepoint(savepoint);
    driver_->releaseSavepoint(savepoint);
    if (ownTransaction) driver_->rollback();
}

// ---------------------------------------------------------------------------------------------
// Statement

Statement::Statement(Connection& connection, std::shared_ptr<const Translation> translation,
                     std::string text)
    : connection_(&connection), translation_(std::move(translation)), text_(std::move(text)) {
    if (runsOnDriver()) stmt_ = connection_->driver_->prepare(*translation_);
}

// Blocks, definitions and the end of a transaction are run by the front, not prepared.
bool Statement::runsOnDriver() const {
    switch (translation_->kind) {
        case StatementKind::Block:
        case StatementKind::CreateSequence:
        case StatementKind::AddForeignKey:
        case StatementKind::CreateTable:
            return false;
        default:
            return !endsTransaction(*translation_);
    }
}

Statement::Statement(Statement&& other) noexcept = default;

// The driver's statement goes first: it refers to the translation it was prepared from.
Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        stmt_ = std::move(other.stmt_);
        connection_ = other.connection_;
        translation_ = std::move(other.translation_);
        text_ = std::move(other.text_);
        running_ = other.running_;
        blockParameters_ = std::move(other.blockParameters_);
        rowsChanged_ = other.rowsChanged_;
    }
    return *this;
}

Statement::~Statement() = default;

std::vector<std::string> Statement::parameterNames() const {
    return translation_->parameters;
}

bool Statement::hasParameter(std::string_view name) const {
    const std::string upper = asciiUpper(name);
    const auto& names = translation_->parameters;
    return std::find(names.begin(), names.end(), upper) != names.end();
}

void Statement::bind(std::string_view name, const Value& value) {
    const std::string upper = asciiUpper(name.starts_with(':') ? name.substr(1) : name);
    const auto& names = translation_->parameters;
    const auto found = std::find(names.begin(), names.end(), upper);
    if (found == names.end()) raise(kIllegalVariable, std::string(name));
    if (!stmt_) {
        std::erase_if(blockParameters_, [&](const Parameter& p) { return p.name == upper; });
        blockParameters_.push_back({upper, value});
        return;
    }
    stmt_->bind(static_cast<int>(found - names.begin()) + 1, value);
}

void Statement::bind(int position, const Value& value) {
    const auto& names = translation_->parameters;
    if (position < 1 || position > static_cast<int>(names.size())) {
        raise(kIllegalVariable, "position " + std::to_string(position));
    }
    if (!stmt_) {
        bind(names[static_cast<size_t>(position - 1)], value);
        return;
    }
    stmt_->bind(position, value);
}

void Statement::bind(const Parameters& parameters) {
    for (const Parameter& p : parameters)
        bind(p.name, p.value);
}

bool Statement::step() {
    Connection& c = *connection_;
    if (!running_) c.checkFaults(text_);
    switch (translation_->kind) {
        case StatementKind::Block:
            c.runBlock(*translation_, blockParameters_);
            return false;
        case StatementKind::CreateSequence:
        case StatementKind::AddForeignKey:
        case StatementKind::CreateTable:
            c.driver_->define(*translation_);
            c.translations_.clear();
            return false;
        default:
            break;
    }
    if (!stmt_) {
        // COMMIT and ROLLBACK outside a transaction do nothing, as on the server.
        if (translation_->sql == "COMMIT")
            c.driver_->commit();
        else
            c.driver_->rollback();
        return false;
    }
    running_ = stmt_->step();
    if (running_) return true;
    rowsChanged_ = stmt_->rowsChanged();
    // Other DDL may create the objects that cached rewrites took for something else.
    if (translation_->kind == StatementKind::Other) c.translations_.clear();
    return false;
}

void Statement::reset() {
    running_ = false;
    if (stmt_) stmt_->reset();
}

int Statement::columnCount() const {
    return stmt_ ? stmt_->columnCount() : 0;
}

std::string Statement::columnName(int i) const {
    return stmt_ ? stmt_->columnName(i) : std::string();
}

ColumnKind Statement::columnKind(int i) const {
    return stmt_ ? stmt_->columnKind(i) : ColumnKind::Text;
}

int Statement::columnSize(int i) const {
    return stmt_ ? stmt_->columnSize(i) : 0;
}

Value Statement::column(int i) const {
    return stmt_ ? stmt_->column(i) : Value();
}

}  // namespace virno::engine
