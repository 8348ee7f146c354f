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
#include <stdexcept>
#include <string>

#include "tests/support/unique_folder.h"

namespace virno::testing {

// The superuser's URI of a database: "postgresql://postgres@%2Ftmp%2F...:5432/NAME".
inline std::string pgDatabaseUri(const std::string& clusterUri, const std::string& database) {
    return clusterUri.substr(0, clusterUri.rfind('/') + 1) + database;
}

// Runs one statement as the superuser on the database of `uri`. Throws std::runtime_error with
// the server's text when it fails.
inline void pgExecute(const std::string& uri, const std::string& sql) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(uri.c_str()), &PQfinish);
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot connect to " + uri + ": " + PQerrorMessage(conn.get()));
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(conn.get(), sql.c_str()), &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql + ": " + PQresultErrorMessage(result.get()));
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
