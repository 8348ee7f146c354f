#!/usr/bin/env bash
# Runs a program on a scenario's demo database while pos-sim plays the web services of the
# demo's offline registers. The demo data puts those services on 127.0.0.1:8081; the simulator
# listens on a port that the system chooses, so that scenarios can run side by side, and the
# registers of the database are pointed at that port before the program starts.
#
#   with_registers.sh SQL DATABASE POS_SIM [POS_SIM ARGUMENTS...] -- PROGRAM [ARGUMENTS...]
#
# SQL is virno-sql. Ends with the program's exit code, after the simulator has stopped; with 1,
# without running the program, when the simulator or the database change fails.
set -euo pipefail
source "$(dirname "$0")/../../scripts/pos-sim.sh"

sql=$1
database=$2
shift 2
simulator=()
while [[ $# -gt 0 && $1 != "--" ]]; do
  simulator+=("$1")
  shift
done
if [[ $# -lt 2 || ${#simulator[@]} -eq 0 ]]; then
  echo "usage: with_registers.sh SQL DATABASE POS_SIM [ARGUMENTS...] -- PROGRAM [ARGUMENTS...]" >&2
  exit 2
fi
shift

trap stop_pos_sim EXIT
if ! start_pos_sim "${simulator[@]}" --port 0; then
  echo "with_registers.sh: pos-sim did not start (${simulator[*]})" >&2
  exit 1
fi
demo_address="//127.0.0.1:8081/"
address="//127.0.0.1:$POS_SIM_PORT/"
"$sql" "$database" >/dev/null "UPDATE VIRNO_PDV.PDV
   SET WS_WSZOLK_HOST = REPLACE(WS_WSZOLK_HOST, '$demo_address', '$address'),
       WS_WSZOLK_URL = REPLACE(WS_WSZOLK_URL, '$demo_address', '$address')"
status=0
"$@" || status=$?
exit "$status"
