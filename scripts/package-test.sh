#!/usr/bin/env bash
# The Debian package as a user gets it. Builds it (scripts/package.sh) into a folder of its own
# and checks: its name, size and computed dependencies; every file it holds, with its mode, and no
# other; lintian reports no error; unpacked into a folder of its own, the unpacked programs print
# the project's release, their manual pages show exactly their --help, they resolve their
# libraries to the unpacked ones and to the system's (never the build tree), and the unpacked
# virno-sql and virno-host make a new demo database and act out scenarios on it: the catalogue
# read, and when the demo registers' port is free, a change let through by the simulator the host
# started, then a change refused after the host found that port taken.
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD
work=$(mktemp -d "${TMPDIR:-/tmp}/virno-package-test.XXXXXX")
helper_pid=
cleanup() {
  if [[ -n $helper_pid ]]; then kill "$helper_pid" 2>/dev/null || true; wait "$helper_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "package-test: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(.* VERSION \([0-9.]*\)).*/\1/p' CMakeLists.txt)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
private=usr/lib/$multiarch/virno
demo_port=8081  # the demo registers' port (VIRNO_PDV.PDV in suitedb/sql/demo_data.sql)

bash scripts/package.sh "$work" >/dev/null
package=$work/virno-pdv_${version}_amd64.deb
[[ -f $package ]] || fail "no package $package: $(ls "$work")"
size=$(stat -c %s "$package")
((size < 10 * 1024 * 1024)) || fail "the package takes $size bytes, over 10 MB"
echo "package-test: $package, $size bytes"

# The dependencies are dpkg-shlibdeps's: the libraries that the binaries link.
depends=$(dpkg-deb -f "$package" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6 libqt6network6 libsqlite3-0 libpq5; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$package" Version) == "$version" ]] || fail "the package's version is not $version"

# Every file, with its mode and owner, and no other; folders are root's and open to read.
expected="-rwxr-xr-x ./usr/bin/virno-host
-rwxr-xr-x ./usr/bin/virno-pos-sim
-rwxr-xr-x ./usr/bin/virno-sql
-rw-r--r-- ./$private/libvirno_db.so
-rw-r--r-- ./$private/libvirno_toolkit.so
-rw-r--r-- ./$private/virno_formapagamento.so
-rw-r--r-- ./usr/share/applications/virno-pdv.desktop
-rw-r--r-- ./usr/share/doc/virno-pdv/changelog.gz
-rw-r--r-- ./usr/share/doc/virno-pdv/copyright
-rw-r--r-- ./usr/share/icons/hicolor/scalable/apps/virno-pdv.svg
-rw-r--r-- ./usr/share/man/man1/virno-host.1.gz
-rw-r--r-- ./usr/share/man/man1/virno-pos-sim.1.gz
-rw-r--r-- ./usr/share/man/man1/virno-sql.1.gz"
listing=$(dpkg-deb -c "$package")
files=$(awk '$1 !~ /^d/ { print $1, $6 }' <<<"$listing" | sort -k2)
diff <(echo "$expected") <(echo "$files") || fail "the package's files differ from the expected (above)"
awk '$2 != "root/root" || ($1 ~ /^d/ && $1 != "drwxr-xr-x") { print; bad = 1 } END { exit bad }' \
  <<<"$listing" || fail "entries above are not root's with the usual modes"

# lintian: no error; its warnings are shown.
lintian_out=$work/lintian.txt
lintian --fail-on error --allow-root "$package" >"$lintian_out" 2>&1 || {
  cat "$lintian_out" >&2
  fail "lintian reports errors"
}
sed 's/^/lintian: /' "$lintian_out"

root=$work/root
dpkg-deb -x "$package" "$root"
bin=$root/usr/bin

# Only the unpacked files and the system's: a clean environment, and no path into the project.
run_unpacked() {
  env -i HOME="$work/home" PATH="$bin:/usr/bin:/bin" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}
mkdir -p "$work/home"
for program in "$bin"/* "$root/$private"/*.so; do
  resolved=$(run_unpacked ldd "$program")
  if grep -q "not found" <<<"$resolved" || grep -qF "$project" <<<"$resolved"; then
    fail "$program resolves outside the package and the system: $resolved"
  fi
done
grep -qF "libvirno_db.so => $bin/../lib/$multiarch/virno/libvirno_db.so" \
  <<<"$(run_unpacked ldd "$bin/virno-host")" ||
  fail "virno-host does not take the unpacked libvirno_db.so"

for program in virno-host virno-sql virno-pos-sim; do
  said=$(run_unpacked "$program" --version)
  [[ $said == "$program $version" ]] || fail "$program --version says \"$said\", not \"$program $version\""
  # The page's DESCRIPTION, as man shows it, holds the help line for line.
  zcat "$root/usr/share/man/man1/$program.1.gz" >"$work/$program.1"
  shown=$(MANWIDTH=250 LC_ALL=C.UTF-8 run_unpacked man -l "$work/$program.1" 2>&1 |
    awk '/^DESCRIPTION$/ { on = 1; next } /^[^ ]/ { on = 0 } on' | sed -e 's/^       //' |
    sed -e :a -e '/^\n*$/{$d;N;ba' -e '}')
  diff <(run_unpacked "$program" --help) <(echo "$shown") ||
    fail "the manual page of $program differs from its --help (above: the help, then the page)"
done

# Scenarios of the unpacked host on a demo database made by the unpacked virno-sql; the dynamic
# loader reports every library that it opens.
cp packaging/tests/*.vsc "$work/"
scenario() {
  local name=$1 database=$work/$1.db
  shift
  run_unpacked virno-sql --new-demo "$database"
  run_unpacked LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/$name.ld" virno-host --db "$database" \
    --script "$work/$name.vsc" "$@" >"$work/$name.out" 2>"$work/$name.err" || {
    cat "$work/$name.out" "$work/$name.err" >&2
    fail "the unpacked host failed the scenario $name"
  }
  if grep -hF "$project" "$work/$name".ld.*; then fail "the scenario $name loaded the above from the project"; fi
  grep -qF "calling init: $root/$private/virno_formapagamento.so" "$work/$name".ld.* ||
    fail "the scenario $name did not load the unpacked plug-in"
  echo "package-test: scenario $name held"
}
scenario catalogue

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$demo_port") 2>/dev/null; }
if ! port_free; then
  echo "package-test: port $demo_port is in use: the register simulator's scenarios are left out"
  exit 0
fi
scenario registers_answer --with-registers
port_free || fail "the host left its register simulator running on port $demo_port"

# Another program on the port: the unpacked simulator playing no register.
exec {helper_out}< <(exec "$bin/virno-pos-sim" --port "$demo_port")
helper_pid=$!
read -r line <&"$helper_out" || fail "the simulator that takes port $demo_port did not start"
scenario registers_down --with-registers
grep -q "the register simulator $bin/virno-pos-sim did not start" "$work/registers_down.err" ||
  fail "the host did not say that its simulator did not start: $(cat "$work/registers_down.err")"
echo "package-test: every check held"
