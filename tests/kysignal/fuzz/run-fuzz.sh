#!/usr/bin/env bash
# Builds the fuzz target with clang++ and runs it for a bounded time.
#   run-fuzz.sh SOURCE_DIR SECONDS WORK_DIR
# Exit 77 (skipped) when clang++ is missing; non-zero when the fuzzer finds a crash.
set -euo pipefail
src="$1"; seconds="${2:-20}"; work="$3/fuzz"
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzz run skipped"
  exit 77
fi
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
cp "$src/tests/kysignal/fuzz/seeds/"* "$work/corpus/"
cmake -S "$src/tests/kysignal/fuzz" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_SOURCE_DIR="$src" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cd "$work"
ASAN_OPTIONS=detect_leaks=1 "$work/build/fuzz_signal" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 "$work/corpus"
