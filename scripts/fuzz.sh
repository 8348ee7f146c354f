#!/usr/bin/env bash
# Builds the libFuzzer targets (a clang build of its own, in build/fuzz) and runs each for the
# given seconds (default 30) from a copy of its seed corpus, so that a run never writes into the
# repository. Fails at the first target that finds a crash; the crashing input is kept in the
# run's folder, named after the target, for the message to point at.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
build=build/fuzz

# The longest input of each target: statements and script lines are short, XML documents longer.
declare -A max_len=([tokenizer]=4096 [translator]=4096 [clause]=1024 [script]=4096
  [envelope]=16384 [wsdl]=16384)
targets=(tokenizer translator clause envelope wsdl script)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIRNO_WERROR=ON \
  -DVIRNO_FUZZ=ON
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
artifacts="$build/fuzz/crashes"
mkdir -p "$artifacts"
for target in "${targets[@]}"; do
  corpus="$work/$target"
  cp -r "fuzz/corpus/$target" "$corpus"
  echo "== fuzz_$target for ${seconds} s"
  if ! "$build/fuzz/fuzz_$target" "$corpus" -max_total_time="$seconds" \
      -max_len="${max_len[$target]}" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" 2>"$work/$target.log"; then
    tail -n 60 "$work/$target.log"
    echo "fuzz_$target found a crash; the input is in $artifacts" >&2
    exit 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' "$work/$target.log" || true
done
