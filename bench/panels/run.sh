#!/usr/bin/env bash
# Runs bench_panels from a throw-away copy of the bundle (it reads the bundle's
# Resources like the client), with a private home, under xvfb-run.
#   bench/panels/run.sh [build folder] [ROUNDS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$here/build}"
rounds="${2:-7}"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/bench-panels.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
cp -a "$build/TekoClient.app" "$tmp/"
cp -a "$build/bench/bench_panels" "$tmp/TekoClient.app/Contents/MacOS/"
mkdir -p "$tmp/home" "$tmp/runtime" && chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/home/.config" XDG_DATA_HOME="$tmp/home/.local/share" \
       XDG_RUNTIME_DIR="$tmp/runtime" LANG=C.UTF-8 LC_ALL=C.UTF-8
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
xvfb-run -a -s "-screen 0 1920x1080x24" "$tmp/TekoClient.app/Contents/MacOS/bench_panels" "$rounds"
