#!/usr/bin/env bash
# A throw-away PostgreSQL 15 cluster for tests and benchmarks, in a folder of the caller's.
#
#   pg-cluster.sh start FOLDER [OWNER_PID]   prints the superuser's libpq URI on stdout
#   pg-cluster.sh stop FOLDER
#   pg-cluster.sh restart FOLDER             ends every session, stops the server, starts it again
#
# The cluster listens on a socket in FOLDER only (no TCP port), so clusters of parallel tests
# and of two checkouts never meet. Its superuser is "postgres", trusted on the socket; every
# other role logs in with its password (scram-sha-256). The database encoding is UTF-8 with
# the C collation, which sorts codes byte by byte. Durability is off: the data is thrown away.
# With OWNER_PID, a watchdog stops the cluster as soon as that process ends, however it ends, and
# removes FOLDER.
# Run as root, the server runs as "nobody", since PostgreSQL refuses to run as root.
set -euo pipefail

bin=/usr/lib/postgresql/15/bin
usage="usage: pg-cluster.sh start|stop|restart FOLDER [OWNER_PID]"
command=${1:?$usage}
folder=$(realpath "${2:?$usage}")
owner=${3:-}
port=5432

as_server() {
  if [ "$(id -u)" = 0 ]; then
    setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
  else
    "$@"
  fi
}

start_server() {
  as_server "$bin/pg_ctl" start -D "$folder/data" -w -t 60 -s -l "$folder/server.log" \
    -o "-k $folder -c listen_addresses= -p $port -c fsync=off -c full_page_writes=off \
        -c synchronous_commit=off -c max_connections=100" ||
    { cat "$folder/server.log" >&2; exit 1; }
}

# Immediate when the data is thrown away; fast (sessions ended, data kept) for a restart, since
# with durability off an immediate stop may lose the last commits.
stop_cluster() {
  if [ -f "$folder/data/postmaster.pid" ]; then
    as_server "$bin/pg_ctl" stop -D "$folder/data" -m "${1:-immediate}" -s >/dev/null 2>&1 || true
  fi
}

case "$command" in
  start)
    [ "$(id -u)" = 0 ] && chown nobody:nogroup "$folder"
    as_server "$bin/initdb" -D "$folder/data" -U postgres -A trust -E UTF8 --locale=C \
      --no-sync >"$folder/initdb.log" 2>&1 ||
      { cat "$folder/initdb.log" >&2; exit 1; }
    printf '%s\n' 'local all postgres trust' 'local all all scram-sha-256' \
      >"$folder/data/pg_hba.conf"
    start_server
    if [ -n "$owner" ]; then
      # Detached from the caller's output, so that a caller reading ours is not kept waiting.
      (
        while kill -0 "$owner" 2>/dev/null; do sleep 1; done
        stop_cluster
        rm -rf "$folder"
      ) </dev/null >/dev/null 2>&1 &
    fi
    encoded=${folder//\//%2F}
    echo "postgresql://postgres@$encoded:$port/postgres"
    ;;
  stop)
    stop_cluster
    ;;
  restart)
    stop_cluster fast
    start_server
    ;;
  *)
    echo "pg-cluster.sh: unknown command $command" >&2
    exit 2
    ;;
esac
