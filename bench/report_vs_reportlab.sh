#!/usr/bin/env bash
# The listing's PDF in pages per second beside reportlab drawing the same table
# (bench/reportlab_listing.py), on the same machine, one after the other.
#   bench/report_vs_reportlab.sh [build folder, default build/rel]
# The build folder needs report_bench built in Release; reportlab is Debian's python3-reportlab
# (apt-get install python3-reportlab), run by the system's Python. VIRNO_BENCH_ROWS sets the rows
# of both (default 10,000).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/rel}"
python="${PYTHON:-/usr/bin/python3}"
if ! "$python" -c 'import reportlab' 2>/dev/null; then
    echo "reportlab is not installed for $python: apt-get install python3-reportlab" >&2
    exit 1
fi
counters=$("$build/bench/report_bench" --benchmark_format=json | "$python" -c '
import json, sys
run = json.load(sys.stdin)["benchmarks"][0]
print("ours pages_per_s=%.1f pages=%d pdf_vs_floor=%.2f floor_pages_per_s=%.1f"
      % (run["pages_per_s"], run["pages"], run["pdf_vs_floor"],
         run["pages"] / run["floor_ms"] * 1000.0))')
echo "$counters"
"$python" bench/reportlab_listing.py
