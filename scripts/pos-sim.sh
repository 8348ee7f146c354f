# shellcheck shell=bash
# Runs a program while pos-sim, the simulator of the registers' web services, serves beside it.
# Source this file (bash 5). The simulator ends with the program, also when the program crashes
# or the user presses Ctrl+C.
#
#   with_pos_sim SIMULATOR ARGUMENTS... -- PROGRAM ARGUMENTS...
#
# starts the simulator, waits until it listens, runs the program in the foreground and returns
# its exit code. While the program runs, POS_SIM_PORT holds the simulator's port. When the
# simulator cannot start (its port taken, say), the program runs all the same, after a warning:
# the registers it should serve then count as down.

POS_SIM_PID=
POS_SIM_OUT=

# Starts the simulator and reads its first line, "pos-sim listening on 127.0.0.1:PORT", so that
# nobody asks it anything before it listens. False when it ends without that line.
start_pos_sim() {
  local line
  exec {POS_SIM_OUT}< <(exec "$@")
  POS_SIM_PID=$!
  if ! IFS= read -r line <&"$POS_SIM_OUT" || [[ $line != "pos-sim listening on 127.0.0.1:"* ]]; then
    stop_pos_sim
    return 1
  fi
  export POS_SIM_PORT=${line##*:}
}

# Ends the simulator started here, if any, and waits for its end, so that its port is free after.
stop_pos_sim() {
  if [[ -n $POS_SIM_PID ]]; then
    kill "$POS_SIM_PID" 2>/dev/null || true
    wait "$POS_SIM_PID" 2>/dev/null || true
    POS_SIM_PID=
  fi
  if [[ -n $POS_SIM_OUT ]]; then
    exec {POS_SIM_OUT}<&-
    POS_SIM_OUT=
  fi
}

with_pos_sim() {
  local simulator=() status=0
  while [[ $# -gt 0 && $1 != "--" ]]; do
    simulator+=("$1")
    shift
  done
  if [[ $# -lt 2 || ${#simulator[@]} -eq 0 ]]; then
    echo "with_pos_sim: usage: with_pos_sim SIMULATOR ARGUMENTS... -- PROGRAM ARGUMENTS..." >&2
    return 2
  fi
  shift
  # The traps come first, so that a Ctrl+C while the simulator starts stops it too. A signal ends
  # the script with the shell's usual code; the EXIT trap then stops the simulator.
  trap stop_pos_sim EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  if ! start_pos_sim "${simulator[@]}"; then
    echo "pos-sim did not start (${simulator[*]}): its registers count as down," \
      "and the change guard refuses changes" >&2
  fi
  "$@" || status=$?
  stop_pos_sim
  return "$status"
}
