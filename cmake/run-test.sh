#!/usr/bin/env bash
# Runs one test with a private HOME, XDG folders and locale, optionally inside a
# throw-away copy of the application bundle and/or under a virtual X server.
set -u
xvfb=0; offscreen=0; bundle=""; copies=()
while [ $# -gt 0 ]; do
  case "$1" in
    --xvfb) xvfb=1; shift ;;
    --offscreen) offscreen=1; shift ;;
    --bundle) bundle="$2"; shift 2 ;;
    --copy) copies+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "run-test: unknown option $1" >&2; exit 2 ;;
  esac
done
exe="$1"; shift

tmp="$(mktemp -d "${TMPDIR:-/tmp}/kytest.XXXXXX")"
cleanup() { [ -n "${KY_KEEP_TEST_DIR:-}" ] || rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/home" "$tmp/data" "$tmp/config" "$tmp/cache" "$tmp/runtime"
chmod 700 "$tmp/runtime"
export HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" XDG_CONFIG_HOME="$tmp/config" \
       XDG_CACHE_HOME="$tmp/cache" XDG_RUNTIME_DIR="$tmp/runtime"
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export KY_TEST_TMP="$tmp"
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

if [ -n "$bundle" ]; then
  contents="$tmp/TekoClient.app/Contents"
  mkdir -p "$contents/MacOS"
  cp -a "$bundle/Frameworks" "$contents/Frameworks"
  cp -a "$bundle/Resources" "$contents/Resources"
  # Programs of the real bundle (KyLogUpLoad, helpers), then the test's own.
  find "$bundle/MacOS" -maxdepth 1 -type f -exec cp -a {} "$contents/MacOS/" \;
  for c in "${copies[@]}"; do cp -a "$c" "$contents/MacOS/"; done
  cp -a "$exe" "$contents/MacOS/"
  exe="$contents/MacOS/$(basename "$exe")"
  export KY_TEST_BUNDLE="$contents"
fi

if [ $offscreen = 1 ]; then export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software; fi
if [ $xvfb = 1 ]; then
  unset QT_QPA_PLATFORM
  xvfb-run -a -s "-screen 0 ${KY_XVFB_SCREEN:-1920x1080x24}" "$exe" "$@"
  exit $?
fi
"$exe" "$@"
exit $?
