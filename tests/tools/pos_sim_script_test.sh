#!/usr/bin/env bash
# with_pos_sim of scripts/pos-sim.sh, as scripts/run.sh uses it: the simulator listens before the
# program starts, the program's exit code comes back, and the simulator ends with the program
# however the program ends (normally, by a crash, by Ctrl+C, by a signal to the script).
# Arguments: the file scripts/pos-sim.sh, the pos-sim program, a work folder.
# shellcheck disable=SC2016  # the programs run here expand their own variables
set -uo pipefail
library=$1
pos_sim=$2
work=$3
mkdir -p "$work"
ulimit -c 0  # the crash case leaves no core file
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# True when something accepts connections on the loopback port.
listening() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# Checks that no simulator listens on the port any more; one that does is told to quit.
check_gone() {
  local what=$1 port=$2
  listening "$port" || return 0
  fail "$what: the simulator still listens on $port"
  (exec 3<>"/dev/tcp/127.0.0.1/$port" && printf 'GET /control/quit HTTP/1.0\r\n\r\n' >&3 && cat <&3 >/dev/null)
}

# The stand-in for the host (arguments: the work folder, then what to do): notes the simulator's
# port and the status line of the answer to its WSDL request, then ends as told: "exit N",
# "crash" (SIGSEGV), "ctrl-c" (SIGINT to its whole process group, as the terminal sends it) or
# "term" (SIGTERM to the script that started it, which goes on waiting for the program).
cat >"$work/host.sh" <<'HOST'
#!/usr/bin/env bash
work=$1
echo "$POS_SIM_PORT" >"$work/port"
if exec 3<>"/dev/tcp/127.0.0.1/$POS_SIM_PORT"; then
  printf 'GET /loja1/wsdl HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&3
  IFS=$'\r' read -r line <&3
  echo "$line" >"$work/wsdl"
  exec 3<&-
fi
case "$2" in
  exit) exit "$3" ;;
  crash) kill -SEGV $$ ;;
  ctrl-c) kill -INT 0 ;;
  term) kill -TERM $PPID ;;
esac
HOST

# What scripts/run.sh does, with the stand-in for the host.
cat >"$work/run.sh" <<RUN
#!/usr/bin/env bash
set -euo pipefail
source "$library"
with_pos_sim "$pos_sim" --port 0 --register loja1=true -- bash "$work/host.sh" "$work" "\$@"
RUN

# Runs the script in a process group of its own, as a terminal runs it; checks its exit code,
# that the program reached the simulator, and that the simulator is gone after.
check_run() {
  local what=$1 expected=$2 status=0 port
  shift 2
  rm -f "$work/port" "$work/wsdl"
  # Output to a file: a simulator left running must not hold the test's own output open.
  setsid --wait bash "$work/run.sh" "$@" </dev/null >"$work/output" 2>&1 || status=$?
  [[ $status == "$expected" ]] ||
    fail "$what: exit code $status, expected $expected; output: $(cat "$work/output")"
  port=$(cat "$work/port" 2>/dev/null)
  if [[ ! $port =~ ^[1-9][0-9]*$ ]]; then
    fail "$what: the program did not see the simulator's port (\"$port\")"
    return
  fi
  [[ $(cat "$work/wsdl" 2>/dev/null) == "HTTP/1.1 200 OK" ]] ||
    fail "$what: the simulator did not answer the program"
  check_gone "$what" "$port"
}

check_run "the program ends" 3 exit 3
check_run "the program succeeds" 0 exit 0
check_run "the program crashes" 139 crash
check_run "Ctrl+C" 130 ctrl-c
check_run "the script is terminated" 143 term

# In a script that goes on after the program, the simulator ends with the program.
# shellcheck source=scripts/pos-sim.sh
source "$library"
rm -f "$work/port"
with_pos_sim "$pos_sim" --port 0 --register loja1=true -- \
  bash -c 'echo "$POS_SIM_PORT" >"$1"' - "$work/port" >"$work/output" 2>&1
check_gone "the script goes on" "$(cat "$work/port")"

# A simulator that cannot listen (its port taken): the program runs all the same, after a warning,
# and the simulator that holds the port is left alone.
start_pos_sim "$pos_sim" --port 0 --register loja1=true || fail "the simulator did not start"
taken=$POS_SIM_PORT
warning=$(with_pos_sim "$pos_sim" --port "$taken" -- bash -c 'echo ran >"$1"' - "$work/ran" 2>&1)
[[ $(cat "$work/ran" 2>/dev/null) == ran ]] || fail "port taken: the program did not run"
[[ $warning == *"pos-sim did not start"* ]] || fail "port taken: no warning, got \"$warning\""
listening "$taken" || fail "port taken: the simulator that held the port was stopped"
stop_pos_sim
check_gone "stop_pos_sim" "$taken"

with_pos_sim "$pos_sim" --port 0 2>/dev/null && fail "no program: with_pos_sim went on"

[[ $failures -eq 0 ]] && echo "all held"
exit $((failures > 0))
