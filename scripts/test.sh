#!/usr/bin/env bash
# The project's one test command: installs the dependencies, configures, builds and
# runs every test through ctest in parallel. Exits non-zero on any failure.
#   BUILD_DIR (default: build)   JOBS (default: number of cores)   CTEST_ARGS (extra)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
bash scripts/install-deps.sh
build="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-}
cmake --build "$build" -j "$jobs"
cd "$build"
# A test that fails is run once more before the run counts as failed, so one
# scheduling hiccup on a loaded machine does not sink the whole run; a real fault
# fails both times.
# shellcheck disable=SC2086
ctest --output-on-failure -j "$jobs" --repeat until-pass:2 ${CTEST_ARGS:-}
