#!/usr/bin/env bash
# Ctrl+C while virno-sql runs a statement from its standard input: the statement is cancelled
# with ORA-01013 and the shell stops as a program stopped by Ctrl+C does (exit code 130).
#   virno_sql_cancel_test.sh VIRNO_SQL WORK_FOLDER
set -euo pipefail
shell=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$shell" --new-demo "$work/demo.db"
# The first statement fails at once: its error, on the unbuffered standard error, says that the
# shell reads its input.
cat >"$work/endless.sql" <<'SQL'
SELECT 1 FROM VIRNO.NAO_EXISTE;
WITH T(N) AS (SELECT 1 FROM DUAL UNION ALL SELECT N + 1 FROM T) SELECT COUNT(*) AS N FROM T;
SQL
"$shell" "$work/demo.db" <"$work/endless.sql" >"$work/out" 2>"$work/err" &
pid=$!
# The endless statement runs once the first one has failed.
for _ in $(seq 600); do
  grep -q ORA-00942 "$work/err" 2>/dev/null && break
  sleep 0.1
done
grep -q ORA-00942 "$work/err" || { kill -KILL "$pid"; fail "the first statement never ran"; }
# Half a second of processor time more: the endless statement is running, not yet starting.
cpu() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
start=$(cpu)
for _ in $(seq 600); do
  [ $(($(cpu) - start)) -ge 50 ] && break
  sleep 0.1
done
kill -INT "$pid"
status=0
wait "$pid" || status=$?
[ "$status" -eq 130 ] || fail "exit code $status, not 130: $(cat "$work/err")"
grep -q "ORA-01013: user requested cancel of current operation" "$work/err" ||
  fail "no ORA-01013: $(cat "$work/err")"
echo "virno-sql cancelled by Ctrl+C: ok"
