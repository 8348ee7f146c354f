#!/usr/bin/env bash
# Installs what the program needs, builds it, and starts the host with the payment-method
# catalogue on the demo database (created in the user's data folder on first use). Arguments go
# to virno-host (see docs/scripts.md), for example --modeless or --language 2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build-essential cmake ninja-build ccache pkg-config libsqlite3-dev \
  qt6-base-dev fonts-liberation
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIRNO_TESTS=OFF -DVIRNO_BENCHMARKS=OFF
cmake --build build/run
exec build/run/bin/virno-host "$@"
