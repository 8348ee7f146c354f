// virno-sql: runs statements of the suite's SQL dialect against a database file or a suite
// database on a PostgreSQL server (postgresql://USER@HOST:PORT/NAME).
//
//   virno-sql [--timeout SECONDS] DATABASE [STATEMENT]
//                                    run STATEMENT, or the statements read from standard input
//   virno-sql --new-demo DATABASE    create DATABASE as a new demo database (a new file, or an
//                                    empty database on a server)
//
// Rows print one a line, columns separated by a tab, after a header line of column names. A
// statement that runs past the timeout, or is stopped with Ctrl+C, fails with ORA-01013; typing
// at a terminal, the shell then reads the next statement, otherwise it stops.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "engine/error.h"
#include "engine/errors.h"
#include "engine/server_address.h"
#include "engine/tokenizer.h"
#include "engine/translator.h"
#include "suitedb/suitedb.h"
#include "tools/virno-sql/statement_reader.h"
#include "virno/version.h"

namespace {

using virno::engine::Connection;
using virno::engine::Statement;
using virno::engine::Value;
using virno::engine::ValueKind;

std::string display(const Value& value) {
    switch (value.kind()) {
        case ValueKind::Blob:
            return "<BLOB " + std::to_string(value.asBlob().size()) + " bytes>";
        case ValueKind::DateTime: {
            const auto d = value.asDateTime();
            char text[32];
            std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", d.day, d.month,
                          d.year, d.hour, d.minute, d.second);
            return text;
        }
        default: {
            // A tab or line break inside a value would break the row apart.
            std::string text = value.asText();
            for (char& c : text) {
                if (c == '\t' || c == '\n' || c == '\r') c = ' ';
            }
            return text;
        }
    }
}

void run(Connection& connection, const std::string& sql) {
    Statement statement = connection.prepare(sql);
    const int columns = statement.columnCount();
    if (columns > 0) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << statement.columnName(i);
        std::cout << '\n';
    }
    while (statement.step()) {
        for (int i = 0; i < columns; ++i)
            std::cout << (i ? "\t" : "") << display(statement.column(i));
        std::cout << '\n';
    }
    if (columns == 0 && statement.kind() != virno::engine::StatementKind::Block) {
        std::cerr << statement.rowsChanged() << " row(s) changed.\n";
    }
}

// The connection whose statement runs now, for the signal handlers to stop it.
std::atomic<Connection*> running{nullptr};
static_assert(std::atomic<Connection*>::is_always_lock_free);
volatile sig_atomic_t interactive = 0;
volatile sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int) {
    interrupted = 1;
    if (Connection* connection = running.load()) {
        connection->cancel();
    } else if (!interactive) {
        signal(SIGINT, SIG_DFL);
        raise(SIGINT);
    }
}

extern "C" void onTimeout(int) {
    if (Connection* connection = running.load()) connection->cancel();
}

void handle(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reading the next statement goes on
    sigaction(signalNumber, &action, nullptr);
}

// Runs one statement, stopped by Ctrl+C or when it runs past `timeoutSeconds` (0: never).
void runStopping(Connection& connection, const std::string& sql, unsigned timeoutSeconds) {
    interrupted = 0;
    running.store(&connection);
    alarm(timeoutSeconds);
    try {
        run(connection, sql);
    } catch (...) {
        alarm(0);
        running.store(nullptr);
        throw;
    }
    alarm(0);
    running.store(nullptr);
}

// The statements of standard input, each run as soon as it is read; returns how many failed.
int runInput(Connection& connection, unsigned timeoutSeconds) {
    virno::tools::StatementReader reader(std::cin, virno::engine::kMaxStatementBytes);
    int failures = 0;
    while (auto statement = reader.next()) {
        try {
            if (statement->tooLong) {
                virno::engine::raise(virno::engine::kStatementTooLong.with(
                    {std::to_string(statement->length),
                     std::to_string(virno::engine::kMaxStatementBytes)}));
            }
            runStopping(connection, statement->text, timeoutSeconds);
        } catch (const virno::engine::DatabaseError& e) {
            std::cerr << e.what() << '\n';
            ++failures;
            if (interrupted && !interactive) break;
        }
    }
    return failures;
}

std::optional<unsigned> seconds(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0) return {};
    return value;
}

constexpr char kUsage[] =
    "usage: virno-sql [--timeout SECONDS] DATABASE [STATEMENT]\n"
    "       virno-sql --new-demo DATABASE\n"
    "       virno-sql --help | --version\n"
    "Runs statements of the VIRNO suite's SQL dialect against DATABASE, a database file or a\n"
    "suite database on a PostgreSQL server (postgresql://USER@HOST:PORT/NAME); a server's\n"
    "password comes from PGPASSWORD or ~/.pgpass, or is asked on the terminal.\n"
    "\n"
    "  STATEMENT           run this one statement; without it, the statements of standard\n"
    "                      input run as they are read, each ended by \";\" or a \"/\" line\n"
    "  --timeout SECONDS   cancel a statement that runs longer (ORA-01013), as Ctrl+C does\n"
    "  --new-demo DATABASE create DATABASE as a new demo database: a file that does not exist\n"
    "                      yet, or an empty database on a server\n"
    "  --help              this text\n"
    "  --version           the program's release\n"
    "\n"
    "Rows print one a line, columns separated by a tab, after a header line of the column\n"
    "names; errors go to standard error in the server's form (ORA-nnnnn).\n"
    "Exit codes: 0 done, 1 a statement or the database failed, 2 a bad command line.\n";
constexpr char kProgramName[] = "virno-sql";

int usage() {
    std::cerr << kUsage;
    return 2;
}

std::unique_ptr<virno::engine::Connection> openDatabase(const std::string& database,
                                                        virno::suitedb::OpenMode mode) {
    return virno::engine::openAskingPassword(database, [&](const std::string& password) {
        return virno::suitedb::open(database, mode, password);
    });
}

// A new demo database: a file that does not exist yet, or an empty database on a server.
int newDemo(const std::string& database) {
    if (virno::engine::isServerAddress(database)) {
        auto existing = virno::engine::openAskingPassword(database, [&](const std::string& pw) {
            return virno::engine::Connection::openServer(database, pw);
        });
        if (virno::suitedb::hasSchema(*existing)) {
            std::cerr << existing->path() << " holds a suite database already\n";
            return 1;
        }
    } else if (std::filesystem::exists(database)) {
        std::cerr << database << " exists already\n";
        return 1;
    }
    openDatabase(database, virno::suitedb::OpenMode::CreateDemo);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && args[0] == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (args.size() == 1 && args[0] == "--version") {
            std::cout << kProgramName << ' ' << virno::build::kVersion << '\n';
            return 0;
        }
        if (!args.empty() && args[0] == "--new-demo")
            return args.size() == 2 ? newDemo(args[1]) : usage();
        unsigned timeoutSeconds = 0;
        if (!args.empty() && args[0] == "--timeout") {
            const auto timeout = args.size() > 1 ? seconds(args[1]) : std::nullopt;
            if (!timeout) return usage();
            timeoutSeconds = *timeout;
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.empty() || args.size() > 2) return usage();
        auto connection = openDatabase(args[0], virno::suitedb::OpenMode::Existing);
        interactive = isatty(STDIN_FILENO) && args.size() == 1;
        handle(SIGINT, onInterrupt);
        handle(SIGALRM, onTimeout);
        if (args.size() == 2) {
            runStopping(*connection, args[1], timeoutSeconds);
            return 0;
        }
        const int failures = runInput(*connection, timeoutSeconds);
        if (interrupted && !interactive) return 128 + SIGINT;
        return failures ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}
