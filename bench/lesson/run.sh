#!/usr/bin/env bash
# Runs bench_lesson under xvfb-run with the bundle of a build folder (copied for each
# client) and the test driver plugin of that build.
#   bench/lesson/run.sh [build folder] [SECONDS per phase] [bundle build folder]
# The third argument measures the clients of another build (for a before/after).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
seconds="${2:-60}"
bundle="$(cd "${3:-$build}" && pwd)/TekoClient.app/Contents"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/bench-lesson.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/home" "$tmp/runtime" && chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_RUNTIME_DIR="$tmp/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8 \
       KY_TEST_BUNDLE="$bundle" KY_TEST_BIN_DIR="$build/tests/bin" KY_TEST_TMP="$tmp" \
       KY_SOURCE_DIR="$here" KY_BUILD_DIR="$build"
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
xvfb-run -a -s "-screen 0 1920x1080x24" "$build/bench/bench_lesson" "$seconds"
