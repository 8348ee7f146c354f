#!/usr/bin/env bash
# Builds the Debian package of the catalogue, virno-pdv_<version>_amd64.deb, in the project folder
# or in the folder given as the first argument: a Release build in build/pkg of only what the
# package holds, then CMake's packager (CPack, DEB generator), whose dependencies dpkg-shlibdeps
# reads from the binaries. Install it with: sudo apt install ./virno-pdv_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath "${1:-.}")
build=build/pkg
bash scripts/install-packages.sh build-essential cmake ninja-build ccache pkg-config libsqlite3-dev \
  libpq-dev qt6-base-dev dpkg-dev fakeroot file lintian man-db
mkdir -p "$output"
# Debian's hardening flags (fortified functions, stack protector, read-only relocations bound at
# start), without its debugging information, which the package strips anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIRNO_TESTS=OFF -DVIRNO_BENCHMARKS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="${cxxflags//-g /}" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
# The programs (the host brings the plug-in), their manual pages and the changelog.
cmake --build "$build" -j "$(nproc)" --target virno-host virno-sql pos-sim virno_package_files
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B package >/dev/null)
packages=("$build"/package/virno-pdv_*.deb)
mv "${packages[@]}" "$output/"
for package in "${packages[@]}"; do echo "$output/${package##*/}"; done
