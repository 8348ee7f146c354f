#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts the host with the payment-method
# catalogue on the demo database (created in the user's data folder on first use). Arguments go
# to virno-host (see docs/scripts.md), for example --modeless or --language 2. While the host runs,
# pos-sim answers for the demo database's offline registers, so that the change guard lets changes
# through; it stops when the host ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build-essential cmake ninja-build ccache pkg-config libsqlite3-dev libpq-dev \
  qt6-base-dev fonts-liberation
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIRNO_TESTS=OFF -DVIRNO_BENCHMARKS=OFF
cmake --build build/run  # every target, pos-sim and virno-sql with the host
source scripts/pos-sim.sh
# The web services of the demo's offline registers (VIRNO_PDV.PDV in suitedb/sql/demo_data.sql).
with_pos_sim build/run/tools/pos-sim/pos-sim --port 8081 --register loja1=true --register loja2=true \
  -- build/run/bin/virno-host "$@"
