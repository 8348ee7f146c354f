#!/usr/bin/env bash
# Installs what the build needs, builds with sanitizers and warnings as errors, and runs every
# test (benchmarks run once, briefly, as a smoke test) and then every fuzz target for 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh build-essential cmake ninja-build ccache pkg-config \
  libsqlite3-dev libpq-dev postgresql-15 libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev libqt6sql6-sqlite fonts-liberation \
  fonts-dejavu-core poppler-utils clang libclang-rt-14-dev dpkg-dev fakeroot file lintian man-db
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIRNO_SANITIZE=ON -DVIRNO_WERROR=ON
cmake --build build/test
ctest --test-dir build/test --output-on-failure -j "$(nproc)"
# The Debian package, built in build/pkg, checked and run unpacked.
bash scripts/package-test.sh
# The fuzz targets, a clang build of their own, each run briefly from its seed corpus.
bash scripts/fuzz.sh
