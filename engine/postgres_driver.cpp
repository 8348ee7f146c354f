#include "engine/postgres_driver.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "engine/connection.h"
#include "engine/error.h"
#include "engine/errors.h"
#include "engine/text.h"
#include "engine/tokenizer.h"

namespace virno::engine {

namespace {

// The savepoint each statement inside a transaction runs in, so that its failure undoes only
// itself and leaves the transaction usable.
const std::string kOpenStatementSavepoint = "SAVEPOINT virno$statement";
const std::string kReleaseStatementSavepoint = "RELEASE SAVEPOINT virno$statement; ";
const std::string kRollbackToStatementSavepoint = "ROLLBACK TO SAVEPOINT virno$statement";

constexpr std::string_view kPreparedNamePrefix = "virno_";

// The session's settings, applied at connect and again after a reconnect: the lock wait, the
// temporary space where the role may set it, and the current company once known.
constexpr std::string_view kSetLockTimeout = "pg_catalog.set_config('lock_timeout', $1, false)";
constexpr std::string_view kSetTempFileLimit =
    "CASE WHEN pg_catalog.has_parameter_privilege('temp_file_limit', 'SET') THEN "
    "pg_catalog.set_config('temp_file_limit', $2, false) END";
constexpr std::string_view kSetCompany = "pg_catalog.set_config('virno.empresa', $3, false)";

// A schema's table, view or sequence; without a schema, one the search path shows.
const std::string kFindObject =
    "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid "
    "= c.relnamespace WHERE c.relname = $2 AND c.relkind IN ('r', 'p', 'v', 'm', 'f', 'S') AND "
    "CASE WHEN $1::text IS NULL THEN pg_catalog.pg_table_is_visible(c.oid) ELSE n.nspname = $1 "
    "END)";
const std::string kFindRoutine =
    "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = "
    "p.pronamespace WHERE p.proname = $2 AND CASE WHEN $1::text IS NULL THEN "
    "pg_catalog.pg_function_is_visible(p.oid) ELSE n.nspname = $1 END)";
const std::string kFindSequenceSchemas =
    "SELECT n.nspname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
    "c.relnamespace WHERE c.relkind = 'S' AND c.relname = $1";
const std::string kNextValue = "SELECT pg_catalog.nextval($1::regclass)";
const std::string kCurrentValue = "SELECT pg_catalog.currval($1::regclass)";
// The text columns of a table declared with a given width (typmod = width + 4).
const std::string kColumnsOfWidth =
    "SELECT n.nspname, c.relname, a.attname FROM pg_catalog.pg_class c JOIN "
    "pg_catalog.pg_namespace n ON n.oid = c.relnamespace LEFT JOIN pg_catalog.pg_attribute a ON "
    "a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped AND a.atttypid IN (1042, 1043) "
    "AND a.atttypmod = $2 WHERE c.oid = $1::regclass";

// Type OIDs of the server's catalog (pg_type), fixed since ever.
enum TypeOid : Oid {
    kBool = 16,
    kBytea = 17,
    kName = 19,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kText = 25,
    kFloat4 = 700,
    kFloat8 = 701,
    kBpchar = 1042,
    kVarchar = 1043,
    kDate = 1082,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kNumeric = 1700,
};
constexpr int kVarcharHeader = 4;  // typmod of varchar(n) and char(n) is n + 4

using Params = std::vector<std::optional<std::string>>;

bool succeeded(const PGresult* result) {
    if (!result) return false;
    switch (PQresultStatus(result)) {
        case PGRES_COMMAND_OK:
        case PGRES_TUPLES_OK:
        case PGRES_EMPTY_QUERY:
            return true;
        default:
            return false;
    }
}

std::string field(const PGresult* result, int code) {
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    return value ? value : "";
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<std::string> splitDotted(const std::string& name) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot - start));
        if (dot == std::string::npos) return parts;
        start = dot + 1;
    }
}

// An Oracle name as the server holds it: one written all in upper case was unquoted (or quoted
// the same way) and is folded to lower case; any other keeps its case.
std::string serverName(const std::string& oracleName) {
    return oracleName == asciiUpper(oracleName) ? asciiLower(oracleName) : oracleName;
}

// The server's name as the suite's server shows it: the server folds unquoted names to lower
// case where the suite's server folds them to upper case; a name quoted in lower case is kept.
std::string oracleName(const std::string& serverName,
                       const std::vector<std::string>& caseKept = {}) {
    if (serverName != unicodeLower(serverName) ||
        std::find(caseKept.begin(), caseKept.end(), serverName) != caseKept.end())
        return serverName;
    return unicodeUpper(serverName);
}

// ("SCHEMA"."TABLE"."COLUMN"), as the server names a column in its errors.
std::string columnPath(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        out += (out.empty() ? "" : ".") + quotedIdentifier(oracleName(part));
    }
    return out;
}

// The function that holds a stored routine, schema and name apart; an empty schema for a name
// without one.
std::pair<std::string, std::string> routineFunction(const std::string& upperName) {
    const std::string function = postgresRoutineName(upperName);
    const size_t dot = function.find('.');
    if (dot == std::string::npos) return {"", function};
    return {function.substr(0, dot), function.substr(dot + 1)};
}

// "postgresql://" addresses: every byte that is not plain is written %XX.
std::string uriEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        }
    }
    return out;
}

// The full precision of a double, without an exponent for ordinary values.
std::string exactNumberText(double value) {
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    if (error != std::errc()) return numberToText(value);
    return std::string(text, end);
}

// A number as the server writes it: an integral one that fits is an Integer.
Value numberValue(std::string_view text) {
    std::string_view whole = text;
    if (const size_t point = text.find('.'); point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.find_first_not_of('0') == std::string_view::npos)
            whole = text.substr(0, point);
    }
    std::int64_t integer = 0;
    const auto parsed = std::from_chars(whole.data(), whole.data() + whole.size(), integer);
    if (parsed.ec == std::errc() && parsed.ptr == whole.data() + whole.size() && !whole.empty())
        return Value(integer);
    double number = 0;
    const auto real = std::from_chars(text.data(), text.data() + text.size(), number);
    if (real.ec == std::errc()) return Value(number);
    return Value(std::string(text));
}

// "2024-01-31 10:20:30.5+00" or "2024-01-31": fractions and zone dropped.
Value dateTimeValue(std::string_view text) {
    std::string iso(text.substr(0, std::min<size_t>(text.size(), 19)));
    if (iso.size() == 10) iso += " 00:00:00";
    if (auto date = DateTime::fromIso(iso)) return Value(*date);
    return Value(std::string(text));  // infinity, or a date before Christ
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text form of bytea: "\x" and two hex digits a byte.
Value blobValue(std::string_view text) {
    Blob blob;
    if (text.starts_with("\\x")) {
        blob.reserve((text.size() - 2) / 2);
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            blob.push_back(
                static_cast<std::uint8_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1])));
        return Value(std::move(blob));
    }
    size_t length = 0;
    unsigned char* bytes =
        PQunescapeBytea(reinterpret_cast<const unsigned char*>(std::string(text).c_str()), &length);
    if (bytes) blob.assign(bytes, bytes + length);
    PQfreemem(bytes);
    return Value(std::move(blob));
}

ColumnKind kindOfType(Oid type) {
    switch (type) {
        case kNumeric:
        case kInt2:
        case kInt4:
        case kInt8:
        case kFloat4:
        case kFloat8:
        case kBool:
            return ColumnKind::Number;
        case kTimestamp:
        case kTimestampTz:
        case kDate:
            return ColumnKind::DateTime;
        case kBytea:
            return ColumnKind::LargeObject;
        default:
            return ColumnKind::Text;
    }
}

void requirePositive(std::int64_t value, const char* what) {
    if (value <= 0) {
        throw std::invalid_argument(std::string(what) +
                                    " must be positive: " + std::to_string(value));
    }
}

// The table an INSERT or UPDATE writes to, as the text names it; empty for another statement.
std::string writtenTable(std::string_view sql) {
    auto skipBlanks = [&] {
        while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front())))
            sql.remove_prefix(1);
    };
    auto word = [&](std::string_view expected) {
        skipBlanks();
        if (sql.size() < expected.size() || asciiUpper(sql.substr(0, expected.size())) != expected)
            return false;
        sql.remove_prefix(expected.size());
        return true;
    };
    if (!(word("INSERT") && word("INTO")) && !word("UPDATE")) return {};
    skipBlanks();
    size_t end = 0;
    bool quoted = false;
    while (end < sql.size()) {
        const char c = sql[end];
        if (c == '"') quoted = !quoted;
        if (!quoted && !std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' &&
            c != '.' && c != '"' && c != '#')
            break;
        ++end;
    }
    return std::string(sql.substr(0, end));
}

// What the server said of one failure, with what the statement was doing.
struct ServerFailure {
    std::string sqlstate;
    std::string message;  // the primary message
    const PGresult* result;
    StatementKind kind;
    const std::string& sequence;  // the sequence of nextValue/currentValue, or empty
    const std::string& sql;       // the statement as sent
    std::function<std::string(int width)> tooLargeTarget;
};

ServerMessage uniqueViolated(const ServerFailure& f) {
    return kUniqueConstraintViolated.with({asciiUpper(field(f.result, PG_DIAG_SCHEMA_NAME)) + "." +
                                           asciiUpper(field(f.result, PG_DIAG_CONSTRAINT_NAME))});
}

ServerMessage foreignKeyViolated(const ServerFailure& f) {
    const std::string name = asciiUpper(field(f.result, PG_DIAG_SCHEMA_NAME)) + "." +
                             asciiUpper(field(f.result, PG_DIAG_CONSTRAINT_NAME));
    const bool childWritten =
        f.kind == StatementKind::Insert ||
        (f.kind != StatementKind::Delete && f.message.starts_with("insert or update on table"));
    return childWritten ? kParentKeyNotFound.with({name}) : kChildRecordFound.with({name});
}

ServerMessage checkViolated(const ServerFailure& f) {
    return kCheckConstraintViolated.with({asciiUpper(field(f.result, PG_DIAG_SCHEMA_NAME)) + "." +
                                          asciiUpper(field(f.result, PG_DIAG_CONSTRAINT_NAME))});
}

ServerMessage nullViolated(const ServerFailure& f) {
    const std::string path =
        "(" +
        columnPath({field(f.result, PG_DIAG_SCHEMA_NAME), field(f.result, PG_DIAG_TABLE_NAME),
                    field(f.result, PG_DIAG_COLUMN_NAME)}) +
        ")";
    if (f.kind == StatementKind::Update) return kCannotUpdateToNull.with({path});
    return kCannotInsertNull.with({path});
}

// "value too long for type character varying(10)"
ServerMessage valueTooLong(const ServerFailure& f) {
    const size_t open = f.message.rfind('(');
    const int width = open == std::string::npos ? 0 : std::atoi(f.message.c_str() + open + 1);
    return kValueTooLarge.with({f.tooLargeTarget(width)});
}

ServerMessage numberOutOfRange(const ServerFailure& f) {
    if (f.message.starts_with("numeric field overflow")) return kValueLargerThanPrecision;
    return kNumericOverflow;
}

// "date/time field value out of range: "2024-13-01 10:00:00"": the field that is out of range,
// told as the server tells it.
ServerMessage dateFieldOutOfRange(const ServerFailure& f) {
    if (f.message.find("timestamp out of range") != std::string::npos) return kYearOutOfRange;
    const size_t open = f.message.find('"');
    std::vector<int> fields;
    if (open != std::string::npos) {
        const char* p = f.message.c_str() + open + 1;
        while (*p && *p != '"') {
            if (std::isdigit(static_cast<unsigned char>(*p))) {
                char* end = nullptr;
                fields.push_back(static_cast<int>(std::strtol(p, &end, 10)));
                p = end;
            } else {
                ++p;
            }
        }
    }
    fields.resize(6, 0);
    if (fields[1] < 1 || fields[1] > 12) return kNotAValidMonth;
    if (fields[3] > 23) return kHourOutOfRange;
    if (fields[4] > 59) return kMinutesOutOfRange;
    if (fields[5] > 59) return kSecondsOutOfRange;
    return kDayOutOfRange;
}

// 'relation "virno_pdv.sq_x" does not exist': a sequence when the statement takes its value.
ServerMessage missingRelation(const ServerFailure& f) {
    if (!f.sequence.empty()) return kSequenceDoesNotExist;
    const size_t open = f.message.find('"');
    const size_t close = open == std::string::npos ? open : f.message.find('"', open + 1);
    if (close != std::string::npos) {
        const std::string name = f.message.substr(open + 1, close - open - 1);
        for (const char* call : {"nextval('", "currval('"}) {
            if (f.sql.find(call + name + "'") != std::string::npos) return kSequenceDoesNotExist;
        }
    }
    return kTableOrViewDoesNotExist;
}

// 'column "x" does not exist', 'column t.x does not exist', 'function f(integer) does not
// exist': the name as the server's invalid identifier shows it.
ServerMessage undefinedName(const ServerFailure& f) {
    if (f.message.starts_with("operator does not exist")) return kInconsistentDatatypes;
    const size_t space = f.message.find(' ');
    std::string name = f.message.substr(space == std::string::npos ? 0 : space + 1);
    name = name.substr(0, std::min(name.find(" does not exist"), name.find('(')));
    std::string shown;
    for (std::string part : splitDotted(name)) {
        if (part.size() >= 2 && part.front() == '"') part = part.substr(1, part.size() - 2);
        shown += (shown.empty() ? "" : "\".\"") + oracleName(part);
    }
    return kInvalidIdentifierNamed.with({shown});
}

// A statement the server cannot read at its first word is no statement at all.
ServerMessage syntaxError(const ServerFailure& f) {
    if (field(f.result, PG_DIAG_STATEMENT_POSITION) == "1") return kInvalidSqlStatement;
    return kSqlCommandNotProperlyEnded;
}

ServerMessage currvalUndefined(const ServerFailure& f) {
    if (f.sequence.empty()) return kInternalError.with({f.sqlstate});
    return kCurrvalNotYetDefined.with({f.sequence});
}

template <const ServerError& error>
ServerMessage always(const ServerFailure&) {
    return error;
}

struct FailureRule {
    std::string_view sqlstate;
    ServerMessage (*serverError)(const ServerFailure&);
};

constexpr FailureRule kFailureRules[] = {
    {"23505", uniqueViolated},
    {"23503", foreignKeyViolated},
    {"23502", nullViolated},
    {"23514", checkViolated},
    {"22001", valueTooLong},
    {"22003", numberOutOfRange},
    {"22P02", always<kInvalidNumber>},
    {"22018", always<kInvalidNumber>},
    {"22007", always<kLiteralDoesNotMatchFormat>},
    {"22008", dateFieldOutOfRange},
    {"42P01", missingRelation},
    {"42703", undefinedName},
    {"42883", undefinedName},
    {"42601", syntaxError},
    {"42P07", always<kNameAlreadyUsed>},
    {"42710", always<kNameAlreadyUsed>},
    {"42702", always<kColumnAmbiguouslyDefined>},
    {"42501", always<kInsufficientPrivileges>},
    {"55P03", always<kResourceBusy>},
    {"40P01", always<kDeadlockDetected>},
    {"57014", always<kUserRequestedCancel>},
    {"55000", currvalUndefined},
};

// The session is gone: the server shut down or ended it, or the line broke.
bool sessionEnded(const std::string& sqlstate) {
    return sqlstate.starts_with("08") || sqlstate == "57P01" || sqlstate == "57P02" ||
           sqlstate == "57P03";
}

// Why a connection could not be made, from libpq's message.
ServerMessage connectFailure(const std::string& message) {
    for (const char* logon : {"password authentication failed", "no password supplied",
                              "authentication failed", "role \""}) {
        if (message.find(logon) != std::string::npos) return kInvalidLogon;
    }
    if (message.find("could not translate host name") != std::string::npos)
        return kCannotResolveConnectIdentifier;
    if (message.find("database \"") != std::string::npos &&
        message.find("does not exist") != std::string::npos)
        return kUnknownService;
    return kNoListener;
}

void ignoreNotice(void*, const char*) {}

}  // namespace

// ---------------------------------------------------------------------------------------------
// A statement: its parameters as the server takes them, and the rows of its current run, read
// one at a time off the wire, or out of its own buffer once another statement needed the
// session.

class PostgresStatement : public DriverStatement {
  public:
    PostgresStatement(PostgresDriver& driver, std::shared_ptr<PreparedText> text,
                      const Translation& translation)
        : driver_(driver),
          text_(std::move(text)),
          kind_(translation.kind),
          columnSizes_(translation.columnSizes),
          caseKeptNames_(translation.caseKeptNames),
          values_(static_cast<size_t>(text_->parameterCount)),
          formats_(static_cast<size_t>(text_->parameterCount), 0) {}

    ~PostgresStatement() override { abandonRun(); }

    void bind(int position, const Value& value) override;
    bool step() override;
    void reset() override { abandonRun(); }
    std::int64_t rowsChanged() const override { return rowsChanged_; }

    int columnCount() const override { return PQnfields(description()); }
    std::string columnName(int i) const override;
    ColumnKind columnKind(int i) const override;
    int columnSize(int i) const override;
    Value column(int i) const override;

    // Reads what is left of the run into the statement's own buffer, so that the session is
    // free for another statement; the run's failure, if any, waits there for step().
    void readAhead();

  private:
    enum class State { Idle, OnWire, ReadAhead };
    using ResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

    const PGresult* description() const { return text_->description.get(); }
    bool validColumn(int i) const { return i >= 0 && i < columnCount(); }
    void send();
    ResultPtr readFromWire();
    void finishRun(const PGresult* terminal);
    void abandonRun() noexcept;
    void noteLostTransaction(const DatabaseError& e);

    PostgresDriver& driver_;
    std::shared_ptr<PreparedText> text_;
    StatementKind kind_;
    std::vector<int> columnSizes_;
    std::vector<std::string> caseKeptNames_;
    std::vector<std::optional<std::string>> values_;
    std::vector<int> formats_;  // 1 for a blob, sent as bytes

    State state_ = State::Idle;
    bool inTransactionAtSend_ = false;
    ResultPtr current_{nullptr, PQclear};
    std::deque<ResultPtr> ahead_;
    std::exception_ptr failure_;
    std::int64_t rowsChanged_ = 0;
};

void PostgresStatement::bind(int position, const Value& value) {
    if (position < 1 || position > static_cast<int>(values_.size()))
        raise(kIllegalVariable, "position " + std::to_string(position));
    const auto index = static_cast<size_t>(position - 1);
    std::optional<std::string> text;
    int format = 0;
    switch (value.kind()) {
        case ValueKind::Null:
            break;
        case ValueKind::Integer:
            text = std::to_string(value.asInteger());
            break;
        case ValueKind::Float:
            text = exactNumberText(value.asDouble());
            break;
        case ValueKind::Text:
            // The server holds no empty text: it is NULL.
            if (!value.textIf()->empty()) text = *value.textIf();
            break;
        case ValueKind::DateTime:
            text = value.asDateTime().toIso();
            break;
        case ValueKind::Blob: {
            const Blob& blob = value.asBlob();
            if (!blob.empty()) text = std::string(blob.begin(), blob.end());
            format = 1;
            break;
        }
    }
    if (text && text->size() > static_cast<size_t>(driver_.limits_.valueBytes))
        raise(kValueOverLengthLimit.with({std::to_string(driver_.limits_.valueBytes)}),
              "bound value of " + std::to_string(text->size()) + " bytes");
    values_[index] = std::move(text);
    formats_[index] = format;
}

void PostgresStatement::send() {
    driver_.takeSession(this);
    if (text_->generation != driver_.generation_) driver_.prepareOnServer(*text_);
    driver_.openStatementSavepoint(kind_);
    inTransactionAtSend_ = driver_.inTransaction();
    driver_.inTransactionAtSend_ = inTransactionAtSend_;
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const auto& value : values_) {
        values.push_back(value ? value->data() : nullptr);
        lengths.push_back(value ? static_cast<int>(value->size()) : 0);
    }
    const int sent =
        PQsendQueryPrepared(driver_.conn_, text_->name.c_str(), static_cast<int>(values.size()),
                            values.data(), lengths.data(), formats_.data(), 0);
    if (!sent) driver_.fail(nullptr, kind_, text_->sql);
    PQsetSingleRowMode(driver_.conn_);
    state_ = State::OnWire;
    driver_.reading_ = this;
}

// The next row off the wire, or null at the end of the run, which is then finished.
PostgresStatement::ResultPtr PostgresStatement::readFromWire() {
    ResultPtr result(PQgetResult(driver_.conn_), PQclear);
    if (result && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) return result;
    // The run's last result; libpq wants the results read up to the null that ends them.
    ResultPtr terminal = std::move(result);
    while (ResultPtr extra{PQgetResult(driver_.conn_), PQclear}) {
        if (!terminal || !succeeded(extra.get())) terminal = std::move(extra);
    }
    finishRun(terminal.get());
    return {nullptr, PQclear};
}

void PostgresStatement::finishRun(const PGresult* terminal) {
    state_ = State::Idle;
    driver_.reading_ = nullptr;
    if (!succeeded(terminal)) driver_.fail(terminal, kind_, text_->sql);
    rowsChanged_ = kind_ == StatementKind::Select
                       ? 0
                       : std::atoll(PQcmdTuples(const_cast<PGresult*>(terminal)));
    driver_.closeStatementSavepoint(false);
    if (kind_ == StatementKind::Other) driver_.clearCatalogCache();
}

void PostgresStatement::readAhead() {
    ahead_.clear();
    failure_ = nullptr;
    try {
        while (ResultPtr row = readFromWire())
            ahead_.push_back(std::move(row));
    } catch (const DatabaseError& e) {
        noteLostTransaction(e);
        failure_ = std::current_exception();
    } catch (...) {
        failure_ = std::current_exception();
    }
    state_ = State::ReadAhead;
}

// The session was lost, with a transaction, while no caller was waiting on this statement: the
// caller of the next statement learns of it, rather than going on outside the transaction.
void PostgresStatement::noteLostTransaction(const DatabaseError& e) {
    if (e.code() == kEndOfFileOnChannel.code && inTransactionAtSend_) driver_.lossUntold_ = true;
}

bool PostgresStatement::step() {
    current_.reset();
    if (state_ == State::Idle) send();
    if (state_ == State::OnWire) {
        current_ = readFromWire();
        return current_ != nullptr;
    }
    if (!ahead_.empty()) {
        current_ = std::move(ahead_.front());
        ahead_.pop_front();
        return true;
    }
    state_ = State::Idle;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return false;
}

// Ends the run wherever it is, and reads what is left up to its end. A select outside a
// transaction is cancelled first, so that a grid closed after its first screen does not wait
// for the rest of a large result: the server has the cancel before PQcancel returns, and one
// that finds the select already sent whole is dropped by the server, so it cannot reach the
// next statement, which is sent only once this run's end is read. Inside a transaction the
// rest is read instead: a cancel would fail the transaction's statement savepoint too. A
// failure of the dropped rest concerns no one, but a session lost inside a transaction is told
// to the next caller.
void PostgresStatement::abandonRun() noexcept {
    current_.reset();
    if (state_ == State::OnWire && kind_ == StatementKind::Select && !inTransactionAtSend_)
        driver_.cancel();
    try {
        while (state_ == State::OnWire && readFromWire()) {
        }
    } catch (const DatabaseError& e) {
        noteLostTransaction(e);
    } catch (...) {
    }
    state_ = State::Idle;
    ahead_.clear();
    failure_ = nullptr;
}

std::string PostgresStatement::columnName(int i) const {
    return validColumn(i) ? oracleName(PQfname(description(), i), caseKeptNames_) : std::string();
}

ColumnKind PostgresStatement::columnKind(int i) const {
    return validColumn(i) ? kindOfType(PQftype(description(), i)) : ColumnKind::Text;
}

int PostgresStatement::columnSize(int i) const {
    if (!validColumn(i)) return 0;
    const Oid type = PQftype(description(), i);
    const int modifier = PQfmod(description(), i);
    if ((type == kVarchar || type == kBpchar) && modifier >= kVarcharHeader)
        return modifier - kVarcharHeader;
    const auto index = static_cast<size_t>(i);
    return index < columnSizes_.size() ? columnSizes_[index] : 0;
}

Value PostgresStatement::column(int i) const {
    if (!current_ || !validColumn(i) || PQgetisnull(current_.get(), 0, i)) return Value();
    const int length = PQgetlength(current_.get(), 0, i);
    if (length > driver_.limits_.valueBytes)
        raise(kValueOverLengthLimit.with({std::to_string(driver_.limits_.valueBytes)}),
              "read value of " + std::to_string(length) + " bytes");
    const std::string_view text(PQgetvalue(current_.get(), 0, i), static_cast<size_t>(length));
    switch (PQftype(description(), i)) {
        case kBool:
            return Value(text == "t" ? 1 : 0);
        case kBytea:
            return blobValue(text);
        default:
            break;
    }
    switch (columnKind(i)) {
        case ColumnKind::Number:
            return numberValue(text);
        case ColumnKind::DateTime:
            return dateTimeValue(text);
        default:
            return text.empty() ? Value() : Value(text);
    }
}

// ---------------------------------------------------------------------------------------------
// Connecting

std::unique_ptr<PostgresDriver> PostgresDriver::connect(const std::string& uri,
                                                        const std::string& password) {
    // Later entries win over what the URI says: the password given here over one in the URI.
    std::vector<const char*> keywords = {"connect_timeout", "dbname", "client_encoding"};
    std::vector<const char*> values = {"10", uri.c_str(), "UTF8"};
    if (!password.empty()) {
        keywords.push_back("password");
        values.push_back(password.c_str());
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!conn) raise(kNoListener, "out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        raise(connectFailure(message), message);
    }
    std::unique_ptr<PostgresDriver> driver(new PostgresDriver(conn));
    driver->applySessionSettings();
    return driver;
}

PostgresDriver::PostgresDriver(pg_conn* conn)
    : conn_(conn), busyTimeout_(Connection::kDefaultBusyTimeout), limits_(kDefaultLimits) {
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    renewCancel();
}

PostgresDriver::~PostgresDriver() {
    PQfinish(conn_);
    PQfreeCancel(cancel_.exchange(nullptr));
    for (pg_cancel* retired : retiredCancels_)
        PQfreeCancel(retired);
}

std::string PostgresDriver::location() const {
    const char* user = PQuser(conn_);
    const char* host = PQhost(conn_);
    const char* port = PQport(conn_);
    const char* db = PQdb(conn_);
    return "postgresql://" + uriEncoded(user ? user : "") + "@" + uriEncoded(host ? host : "") +
           ":" + (port ? port : "") + "/" + uriEncoded(db ? db : "");
}

// A request to cancel names the session it stops: a new session needs a new one. The old one
// stays alive, since a signal handler may be using it at this moment.
void PostgresDriver::renewCancel() {
    if (pg_cancel* old = cancel_.exchange(PQgetCancel(conn_))) retiredCancels_.push_back(old);
}

void PostgresDriver::cancel() {
    char error[256];
    if (pg_cancel* request = cancel_.load()) PQcancel(request, error, sizeof error);
}

void PostgresDriver::applySessionSettings() {
    std::string sql =
        "SELECT " + std::string(kSetLockTimeout) + ", " + std::string(kSetTempFileLimit);
    Params params = {std::to_string(busyTimeout_.count()),
                     std::to_string(std::max<std::int64_t>(1, limits_.tempBytes / 1024)) + "kB"};
    if (company_) {
        sql += ", " + std::string(kSetCompany);
        params.push_back(std::to_string(*company_));
    }
    takeSession();
    runRaw(sql, params);
    if (inTransaction()) settingsChangedInTransaction_ = true;
}

bool PostgresDriver::sessionLost() const {
    return lost_ || PQstatus(conn_) != CONNECTION_OK;
}

void PostgresDriver::markLost() {
    lost_ = true;
    reading_ = nullptr;
    statementSavepointOpen_ = false;
    statementSavepointPending_ = false;
    savepointThatBegan_.clear();
    settingsChangedInTransaction_ = false;
}

void PostgresDriver::takeSession(const PostgresStatement* taker) {
    if (reading_ && reading_ != taker) reading_->readAhead();
    if (!reading_ && serverWentAwayWhileIdle()) markLost();
    if (sessionLost()) reconnect();
}

// A server restarted or stopped while the session had nothing in progress: it has closed its
// end of the socket (after a last message, which nobody waits for). Found before the next
// statement is sent, the loss costs nothing: the session comes back before it.
bool PostgresDriver::serverWentAwayWhileIdle() const {
    if (sessionLost() || PQtransactionStatus(conn_) != PQTRANS_IDLE) return false;
    pollfd socket{PQsocket(conn_), POLLRDHUP, 0};
    return poll(&socket, 1, 0) == 1 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Once per call while the server is away: the session comes back with its settings, and its
// statements are prepared again when next run. A transaction lost with it is not carried over.
void PostgresDriver::reconnect() {
    if (lossUntold_) {
        lossUntold_ = false;
        raise(kEndOfFileOnChannel, "the session and its transaction were lost");
    }
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) raise(kNotConnected, trimmed(PQerrorMessage(conn_)));
    lost_ = false;
    ++generation_;
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    renewCancel();
    applySessionSettings();
}

// ---------------------------------------------------------------------------------------------
// Running texts of the driver's own

// Sends a text and waits for its last result, unchecked: several statements when it has no
// parameters, one otherwise.
PostgresDriver::ResultPtr PostgresDriver::send(const std::string& sql, const Params& params) {
    std::vector<const char*> values;
    for (const auto& value : params)
        values.push_back(value ? value->c_str() : nullptr);
    return ResultPtr(params.empty()
                         ? PQexec(conn_, sql.c_str())
                         : PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()),
                                        nullptr, values.data(), nullptr, nullptr, 0),
                     PQclear);
}

PostgresDriver::ResultPtr PostgresDriver::runRaw(const std::string& sql, const Params& params) {
    ResultPtr result = send(sql, params);
    if (!succeeded(result.get())) fail(result.get(), StatementKind::Other, sql);
    return result;
}

PostgresDriver::ResultPtr PostgresDriver::run(const std::string& sql, const Params& params,
                                              bool guarded, StatementKind kind,
                                              const std::string& sequence) {
    takeSession();
    const bool guard = guarded && openStatementSavepoint(kind);
    ResultPtr result = send(sql, params);
    if (!succeeded(result.get())) fail(result.get(), kind, sql, sequence);
    if (guard) closeStatementSavepoint(false);
    return result;
}

bool PostgresDriver::idleInTransaction() const {
    return !sessionLost() && PQtransactionStatus(conn_) == PQTRANS_INTRANS;
}

std::string PostgresDriver::pendingRelease() {
    const bool pending = std::exchange(statementSavepointPending_, false);
    return pending && idleInTransaction() ? kReleaseStatementSavepoint : std::string();
}

bool PostgresDriver::openStatementSavepoint(StatementKind kind) {
    if (!statementSavepoints_ || kind == StatementKind::Transaction || !idleInTransaction()) {
        // A transaction statement of the caller's may end the savepoint with the transaction.
        statementSavepointPending_ = false;
        return false;
    }
    runRaw(pendingRelease() + kOpenStatementSavepoint);
    statementSavepointOpen_ = true;
    return true;
}

// After the statement: the savepoint stays until the next thing sent releases it (one message
// less per statement), or is rolled back to, which undoes the failed statement alone.
void PostgresDriver::closeStatementSavepoint(bool failed) {
    if (!std::exchange(statementSavepointOpen_, false)) return;
    if (sessionLost()) return;
    if (failed) {
        if (PQtransactionStatus(conn_) != PQTRANS_INERROR &&
            PQtransactionStatus(conn_) != PQTRANS_INTRANS)
            return;
        runRaw(kRollbackToStatementSavepoint);
    }
    statementSavepointPending_ = true;
}

// ---------------------------------------------------------------------------------------------
// Errors

void PostgresDriver::failSession(const std::string& technical) {
    markLost();
    raise(kEndOfFileOnChannel, technical);
}

void PostgresDriver::fail(const pg_result* result, StatementKind kind, const std::string& sql,
                          const std::string& sequence) {
    const std::string sqlstate = field(result, PG_DIAG_SQLSTATE);
    const std::string technical =
        trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
    // libpq's own failures carry no SQLSTATE: the server went away under the statement.
    if (!result || sqlstate.empty() || sessionEnded(sqlstate) || PQstatus(conn_) != CONNECTION_OK)
        failSession(technical.empty() ? trimmed(PQerrorMessage(conn_)) : technical);
    closeStatementSavepoint(true);
    const std::string message = field(result, PG_DIAG_MESSAGE_PRIMARY);
    // A routine's own error ("ORA-20001: ...") passes as it is.
    if (const int code = oraCodeOf(message)) throw DatabaseError(code, message, technical);
    if (sqlstate == "53400" && message.find("temp_file_limit") != std::string::npos)
        raise(kUnableToExtendTempSegment.with({std::to_string(limits_.tempBytes)}), technical);
    const ServerFailure failure{sqlstate, message, result, kind, sequence, sql, [&](int width) {
                                    return valueTooLargeTarget(sql, width);
                                }};
    for (const FailureRule& rule : kFailureRules) {
        if (rule.sqlstate == sqlstate) raise(rule.serverError(failure), technical);
    }
    raise(kInternalError.with({sqlstate}), technical);
}

// The column a value too long was meant for: the one column of the statement's table declared
// that wide, or else the table.
std::string PostgresDriver::valueTooLargeTarget(const std::string& sql, int width) {
    const std::string table = writtenTable(sql);
    if (table.empty()) return "width " + std::to_string(width);
    try {
        ResultPtr found = runRaw(kColumnsOfWidth, {table, std::to_string(width + kVarcharHeader)});
        if (PQntuples(found.get()) == 0) return table;
        const std::string schema = PQgetvalue(found.get(), 0, 0);
        const std::string name = PQgetvalue(found.get(), 0, 1);
        if (PQntuples(found.get()) == 1 && !PQgetisnull(found.get(), 0, 2))
            return columnPath({schema, name, PQgetvalue(found.get(), 0, 2)});
        return columnPath({schema, name});
    } catch (const DatabaseError&) {
        return table;
    }
}

// ---------------------------------------------------------------------------------------------
// Statements

std::unique_ptr<DriverStatement> PostgresDriver::prepare(const Translation& translation) {
    return std::make_unique<PostgresStatement>(*this, preparedFor(translation.sql), translation);
}

std::shared_ptr<PreparedText> PostgresDriver::preparedFor(const std::string& sql) {
    if (auto found = prepared_.find(sql); found != prepared_.end()) {
        preparedOrder_.splice(preparedOrder_.begin(), preparedOrder_, found->second);
        std::shared_ptr<PreparedText> text = *found->second;
        if (text->generation != generation_) prepareOnServer(*text);
        return text;
    }
    auto text = std::make_shared<PreparedText>();
    text->sql = sql;
    text->name = std::string(kPreparedNamePrefix) + std::to_string(++preparedNames_);
    prepareOnServer(*text);
    preparedOrder_.push_front(text);
    prepared_.emplace(sql, preparedOrder_.begin());
    evictUnused();
    return text;
}

// Inside a transaction, a text the server cannot read must not end the transaction: it is
// prepared inside the statement savepoint.
void PostgresDriver::prepareOnServer(PreparedText& text) {
    takeSession();
    openStatementSavepoint(StatementKind::Other);
    ResultPtr prepared(PQprepare(conn_, text.name.c_str(), text.sql.c_str(), 0, nullptr), PQclear);
    if (!succeeded(prepared.get())) fail(prepared.get(), StatementKind::Other, text.sql);
    ResultPtr described(PQdescribePrepared(conn_, text.name.c_str()), PQclear);
    if (!succeeded(described.get())) fail(described.get(), StatementKind::Other, text.sql);
    closeStatementSavepoint(false);
    text.parameterCount = PQnparams(described.get());
    text.description = std::shared_ptr<pg_result>(described.release(), PQclear);
    text.generation = generation_;
}

// The oldest texts that no statement holds are dropped from the server past the bound.
void PostgresDriver::evictUnused() {
    auto it = preparedOrder_.end();
    while (prepared_.size() > kMaxPreparedTexts && it != preparedOrder_.begin()) {
        --it;
        if (it->use_count() > 1) continue;
        if ((*it)->generation == generation_ && !sessionLost()) runRaw("DEALLOCATE " + (*it)->name);
        prepared_.erase((*it)->sql);
        it = preparedOrder_.erase(it);
    }
}

void PostgresDriver::define(const Translation& translation) {
    executeNative(translation.sql);
}

void PostgresDriver::executeNative(const std::string& script) {
    run(script, {}, true, StatementKind::Other);
    clearCatalogCache();
}

std::string PostgresDriver::serverUser() const {
    const char* user = PQuser(conn_);
    return user ? user : "";
}

// ---------------------------------------------------------------------------------------------
// Transactions

bool PostgresDriver::inTransaction() const {
    if (sessionLost()) return false;
    switch (PQtransactionStatus(conn_)) {
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR:
            return true;
        case PQTRANS_ACTIVE:
            return inTransactionAtSend_;
        default:
            return false;
    }
}

void PostgresDriver::begin() {
    takeSession();
    if (inTransaction()) raise(kSetTransactionNotFirst);
    runRaw("BEGIN");
}

// The transaction ends with its savepoints; settings changed inside it and undone with it are
// applied again.
void PostgresDriver::endTransaction(const std::string& command) {
    statementSavepointPending_ = false;
    savepointThatBegan_.clear();
    const bool reapply = std::exchange(settingsChangedInTransaction_, false);
    try {
        ResultPtr ended = runRaw(command);
        // A COMMIT of a transaction that had failed rolls it back.
        if (command == "COMMIT" && std::string_view(PQcmdStatus(ended.get())) == "ROLLBACK")
            raise(kInternalError.with({"25P02"}), "the transaction had failed and was rolled back");
    } catch (const DatabaseError&) {
        if (reapply && !sessionLost()) applySessionSettings();
        throw;
    }
    if (reapply && command != "COMMIT") applySessionSettings();
}

void PostgresDriver::commit() {
    takeSession();
    if (inTransaction()) endTransaction("COMMIT");
}

void PostgresDriver::rollback() {
    takeSession();
    if (inTransaction()) endTransaction("ROLLBACK");
}

// Outside a transaction a savepoint begins one, as on the embedded engine; releasing that
// savepoint commits it.
void PostgresDriver::savepoint(const std::string& name) {
    takeSession();
    if (!inTransaction()) {
        runRaw("BEGIN; SAVEPOINT " + quotedIdentifier(name));
        savepointThatBegan_ = name;
        return;
    }
    runRaw(pendingRelease() + "SAVEPOINT " + quotedIdentifier(name));
}

// The statement savepoint, newer than any of the caller's, goes with it.
void PostgresDriver::releaseSavepoint(const std::string& name) {
    takeSession();
    statementSavepointPending_ = false;
    runRaw("RELEASE SAVEPOINT " + quotedIdentifier(name));
    if (name == savepointThatBegan_) endTransaction("COMMIT");
}

void PostgresDriver::rollbackToSavepoint(const std::string& name) {
    takeSession();
    statementSavepointPending_ = false;
    runRaw("ROLLBACK TO SAVEPOINT " + quotedIdentifier(name));
    if (settingsChangedInTransaction_) applySessionSettings();
}

// ---------------------------------------------------------------------------------------------
// Settings

void PostgresDriver::setBusyTimeout(std::chrono::milliseconds timeout) {
    if (timeout < std::chrono::milliseconds::zero() ||
        timeout.count() > std::numeric_limits<int>::max()) {
        throw std::invalid_argument(
            "busy timeout out of range: " + std::to_string(timeout.count()) + " ms");
    }
    busyTimeout_ = timeout;
    applySessionSettings();
}

void PostgresDriver::setLimits(const ResourceLimits& limits) {
    requirePositive(limits.memoryBytes, "memory limit");
    requirePositive(limits.valueBytes, "value limit");
    requirePositive(limits.tempBytes, "temp limit");
    limits_ = limits;
    applySessionSettings();
}

void PostgresDriver::setCompany(std::int64_t company) {
    company_ = company;
    applySessionSettings();
}

// ---------------------------------------------------------------------------------------------
// The catalog

void PostgresDriver::clearCatalogCache() {
    catalog_.clear();
    sequences_.clear();
}

bool PostgresDriver::catalogAnswer(const std::string& key, const std::string& sql,
                                   const Params& params) {
    if (auto found = catalog_.find(key); found != catalog_.end()) return found->second;
    ResultPtr answer = run(sql, params);
    const bool yes =
        PQntuples(answer.get()) == 1 && std::string_view(PQgetvalue(answer.get(), 0, 0)) == "t";
    catalog_.emplace(key, yes);
    return yes;
}

bool PostgresDriver::isObject(const std::string& upperName) {
    const std::vector<std::string> parts = splitDotted(upperName);
    if (parts.size() > 2) return false;
    const std::optional<std::string> schema =
        parts.size() == 2 ? std::optional(serverName(parts[0])) : std::nullopt;
    return catalogAnswer("object " + upperName, kFindObject, {schema, serverName(parts.back())});
}

bool PostgresDriver::isStoredRoutine(const std::string& upperName) {
    const auto [schema, function] = routineFunction(upperName);
    return catalogAnswer("routine " + upperName, kFindRoutine,
                         {schema.empty() ? std::nullopt : std::optional(schema), function});
}

// The sequence as nextval() takes it: quoted, its schema found when the name has none and one
// schema holds such a sequence.
std::string PostgresDriver::resolveSequence(const std::string& upperName) {
    if (auto found = sequences_.find(upperName); found != sequences_.end()) return found->second;
    const std::vector<std::string> parts = splitDotted(upperName);
    std::string resolved;
    if (parts.size() == 1) {
        ResultPtr schemas = run(kFindSequenceSchemas, {serverName(parts[0])});
        if (PQntuples(schemas.get()) == 1)
            resolved = quotedIdentifier(PQgetvalue(schemas.get(), 0, 0)) + ".";
    }
    for (size_t i = 0; i < parts.size(); ++i)
        resolved += (i ? "." : "") + quotedIdentifier(serverName(parts[i]));
    sequences_.emplace(upperName, resolved);
    return resolved;
}

std::int64_t PostgresDriver::nextValue(const std::string& sequence) {
    const std::string upper = asciiUpper(sequence);
    ResultPtr value = run(kNextValue, {resolveSequence(upper)}, true, StatementKind::Select, upper);
    return std::atoll(PQgetvalue(value.get(), 0, 0));
}

std::int64_t PostgresDriver::currentValue(const std::string& sequence) {
    const std::string upper = asciiUpper(sequence);
    ResultPtr value =
        run(kCurrentValue, {resolveSequence(upper)}, true, StatementKind::Select, upper);
    return std::atoll(PQgetvalue(value.get(), 0, 0));
}

}  // namespace virno::engine
