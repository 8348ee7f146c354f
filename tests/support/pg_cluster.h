#pragma once

// A throw-away PostgreSQL cluster of this process, for the tests and benchmarks that run on the
// server: started on first use by scripts/pg-cluster.sh in a folder of the process's own, and
// stopped when the process ends (a watchdog stops it too when the process is killed). Header
// only, so that the benchmarks use it too. Needs VIRNO_PG_CLUSTER_SCRIPT, the script's path.
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/unique_folder.h"

namespace virno::testing {

// The superuser's URI of a database: "postgresql://postgres@%2Ftmp%2F...:5432/NAME".
inline std::string pgDatabaseUri(const std::string& clusterUri, const std::string& database) {
    return clusterUri.substr(0, clusterUri.rfind('/') + 1) + database;
}

// How a statement failed on the server: its SQLSTATE ("" when it ran), and the schema and
// constraint the server names.
struct PgFailure {
    std::string state;
    std::string schema;
    std::string constraint;
};

// A session of raw libpq on one database, with the answers of its statements as text: for tests
// that look at the server itself, beside the engine. Every call but failure() throws
// std::runtime_error with the server's text when the statement fails.
class PgSession {
  public:
    // One parameter as libpq takes it: nullopt is NULL.
    using Parameter = std::optional<std::string>;

    explicit PgSession(const std::string& uri) : conn_(PQconnectdb(uri.c_str()), &PQfinish) {
        if (PQstatus(conn_.get()) != CONNECTION_OK)
            throw std::runtime_error("cannot connect to " + uri + ": " +
                                     PQerrorMessage(conn_.get()));
    }

    // Every row, each as its values joined by "|" (NULL shows as "~").
    std::vector<std::string> rows(const std::string& sql,
                                  const std::vector<Parameter>& params = {}) {
        const Result result = checked(sql, params);
        std::vector<std::string> out;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            std::string row;
            for (int c = 0; c < PQnfields(result.get()); ++c) {
                if (c > 0) row += '|';
                row += PQgetisnull(result.get(), r, c) ? "~" : PQgetvalue(result.get(), r, c);
            }
            out.push_back(row);
        }
        return out;
    }

    // Runs statements whose rows, if any, do not matter: without parameters, a script of
    // several.
    void execute(const std::string& sql, const std::vector<Parameter>& params = {}) {
        checked(sql, params);
    }

    // The one value of a statement's one row; nullopt for NULL.
    Parameter scalar(const std::string& sql, const std::vector<Parameter>& params = {}) {
        const Result result = checked(sql, params);
        if (PQntuples(result.get()) != 1) throw std::runtime_error(sql + ": not one row");
        if (PQgetisnull(result.get(), 0, 0)) return std::nullopt;
        return std::string(PQgetvalue(result.get(), 0, 0));
    }

    // How a statement fails; a state of "" when it runs.
    PgFailure failure(const std::string& sql) {
        const Result result = run(sql, {});
        if (succeeded(result.get())) return {};
        auto field = [&](int code) {
            const char* value = PQresultErrorField(result.get(), code);
            return std::string(value ? value : "");
        };
        const std::string state = field(PG_DIAG_SQLSTATE);
        return {state.empty() ? "no SQLSTATE" : state, field(PG_DIAG_SCHEMA_NAME),
                field(PG_DIAG_CONSTRAINT_NAME)};
    }

  private:
    using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

    // Parameters go as text of no declared type, so that the server infers each one's type
    // from its place, as the driver binds them.
    Result run(const std::string& sql, const std::vector<Parameter>& params) {
        if (params.empty()) return Result(PQexec(conn_.get(), sql.c_str()), &PQclear);
        std::vector<const char*> values;
        for (const Parameter& p : params)
            values.push_back(p ? p->c_str() : nullptr);
        return Result(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()),
                                   nullptr, values.data(), nullptr, nullptr, 0),
                      &PQclear);
    }

    Result checked(const std::string& sql, const std::vector<Parameter>& params) {
        Result result = run(sql, params);
        if (!succeeded(result.get()))
            throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
        return result;
    }

    static bool succeeded(const PGresult* result) {
        const ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }

    std::unique_ptr<PGconn, decltype(&PQfinish)> conn_;
};

// Runs statements as the superuser on the database of `uri`. Throws std::runtime_error with the
// server's text when one fails.
inline void pgExecute(const std::string& uri, const std::string& sql) {
    PgSession(uri).execute(sql);
}

class PgCluster {
  public:
    // Starts a cluster in a new folder under `parent`, removed with the cluster by stop(). Throws
    // std::runtime_error when it does not start.
    explicit PgCluster(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
        : folder_(makeUniqueFolder(parent, "virno_pg_")) {
        const std::string command = std::string("bash '") + VIRNO_PG_CLUSTER_SCRIPT + "' start '" +
                                    folder_.string() + "' " + std::to_string(getpid());
        std::unique_ptr<FILE, decltype(&pclose)> out(popen(command.c_str(), "r"), &pclose);
        char line[4096] = {};
        if (!out || !std::fgets(line, sizeof line, out.get()))
            throw std::runtime_error("the throw-away PostgreSQL cluster did not start");
        uri_ = line;
        while (!uri_.empty() && (uri_.back() == '\n' || uri_.back() == '\r'))
            uri_.pop_back();
    }
    ~PgCluster() { stop(); }
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    void stop() {
        if (uri_.empty()) return;
        const std::string command =
            std::string("bash '") + VIRNO_PG_CLUSTER_SCRIPT + "' stop '" + folder_.string() + "'";
        [[maybe_unused]] const int ignored = std::system(command.c_str());
        uri_.clear();
        std::error_code kept;
        std::filesystem::remove_all(folder_, kept);
    }

    // Ends every session and stops the server, as an administrator's restart does, and starts it
    // again on the same data. Throws std::runtime_error when it does not come back.
    void restart() {
        const std::string command = std::string("bash '") + VIRNO_PG_CLUSTER_SCRIPT +
                                    "' restart '" + folder_.string() + "'";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("the throw-away PostgreSQL cluster did not restart");
    }

    // The superuser's URI of the database "postgres".
    const std::string& uri() const { return uri_; }
    const std::filesystem::path& folder() const { return folder_; }

    // A new empty database of its own for one test, named `prefix` and a number; returns its
    // superuser URI.
    std::string freshDatabase(const std::string& prefix = "virno") {
        static std::atomic<int> counter{0};
        const std::string name =
            prefix + "_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        pgExecute(uri_, "CREATE DATABASE " + name + " TEMPLATE template0");
        return pgDatabaseUri(uri_, name);
    }

  private:
    std::filesystem::path folder_;
    std::string uri_;
};

// The cluster of this process, started on first use and stopped (its folder removed) at exit.
inline PgCluster& processPgCluster() {
    static PgCluster cluster;
    return cluster;
}

}  // namespace virno::testing
