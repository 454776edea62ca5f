#!/usr/bin/env bash
# Builds the fuzz target with clang++ and runs it for a bounded time, after replaying
# every input of seeds/ (the known findings among them).
#   run-fuzz.sh SOURCE_DIR SECONDS WORK_DIR
# Exit 77 (skipped) only when clang++ is missing. A finding exits 1 with its input
# printed; so does a target that does not build or a fuzzer that stops on anything else.
set -euo pipefail
src="$1"; seconds="${2:-20}"; work="$3/fuzz"
skipped=
# 77 means skipped to ctest: no other path may end with it.
trap 'rc=$?; if [ "$rc" = 77 ] && [ -z "$skipped" ]; then exit 1; fi' EXIT
if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ not found: fuzz run skipped"
  skipped=1
  exit 77
fi
seeds="$src/tests/kysignal/fuzz/seeds"
rm -rf "$work/corpus" "$work/found"
mkdir -p "$work/corpus" "$work/found"
cp "$seeds/"* "$work/corpus/"
cmake -S "$src/tests/kysignal/fuzz" -B "$work/build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKY_SOURCE_DIR="$src" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

# Prints one input as hex and as a C string (octal escapes).
show() {
  echo "input $1 ($(stat -c %s "$1") bytes):"
  echo "hex:"
  od -An -v -tx1 "$1"
  echo "escaped:"
  od -An -v -tu1 "$1" | awk '
    BEGIN { printf "\"" }
    { for (i = 1; i <= NF; i++) {
        c = $i + 0
        if (c == 34) printf "\\\""; else if (c == 92) printf "\\\\";
        else if (c == 10) printf "\\n"; else if (c == 9) printf "\\t";
        else if (c >= 32 && c < 127) printf "%c", c; else printf "\\%03o", c } }
    END { print "\"" }'
}

cd "$work"
rc=0
ASAN_OPTIONS=detect_leaks=1 "$work/build/fuzz_signal" -max_total_time="$seconds" -rss_limit_mb=2048 \
  -max_len=8192 -print_final_stats=1 -error_exitcode=1 -timeout_exitcode=1 \
  -artifact_prefix="$work/found/" "$work/corpus" || rc=$?
found=("$work/found/"*)
if [ "$rc" -ne 0 ] || [ -e "${found[0]}" ]; then
  echo "fuzz_signal: FINDING (fuzzer exit $rc); the report is above"
  for f in "${found[@]}"; do
    [ -e "$f" ] && show "$f"
  done
  [ -e "${found[0]}" ] || echo "no input was saved"
  echo "Mend it, then copy the input into $seeds/ so that every run replays it."
  exit 1
fi
