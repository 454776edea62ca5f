#!/usr/bin/env bash
# Runs one test with a private HOME, XDG folders, locale and session bus, optionally
# inside a throw-away copy of the application bundle and/or under a virtual X server
# of its own (cmake/xvfb-session.sh).
#
# The test's folder goes away when the test ends, however it ends: at its end; on an
# interrupt or a termination, which are passed on to every process of the test before
# the folder is removed; and when the runner is killed outright (ctest kills a test
# that outlives its time-out with SIGKILL, the runner and every process under it at
# once), by a watcher outside the test's processes. KY_KEEP_TEST_DIR keeps it.
#
# A test under the virtual X server has a session bus of its own that ends with it
# (dbus-run-session, its socket in the test's folder); any other test has none. Neither uses the caller's bus, and no
# bus daemon is started by D-Bus autolaunch, which would outlive the test.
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
keep="${KY_KEEP_TEST_DIR:-}"
child=""
cleanup() { [ -n "$keep" ] || rm -rf "$tmp"; }
trap cleanup EXIT
# Passes the signal on to the test's processes (the test runs in a process group of
# its own), waits for them, and leaves; the folder goes on the way out.
pass_on() {
  local sig="$1" n
  trap '' INT TERM HUP
  if [ -n "$child" ]; then
    kill -s "$sig" -- "-$child" 2> /dev/null || kill -s "$sig" "$child" 2> /dev/null
    wait "$child" 2> /dev/null
    for n in $(seq 50); do
      kill -0 -- "-$child" 2> /dev/null || break
      sleep 0.1
    done
    kill -s KILL -- "-$child" 2> /dev/null
  fi
  exit $((128 + $(kill -l "$sig")))
}
trap 'pass_on INT' INT
trap 'pass_on TERM' TERM
trap 'pass_on HUP' HUP
# The watcher: a process of its own, out of the runner's process tree, that removes
# the folder once the end of a pipe only the runner holds is closed (the runner is
# gone, whichever way).
watch_folder() {
  exec 3<&0
  setsid sh -c 'cat <&3 > /dev/null; rm -rf "$0"' "$1" < /dev/null > /dev/null 2>&1 &
}
if [ -z "$keep" ]; then
  exec 9> >(watch_folder "$tmp")
fi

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
run=("$exe" "$@")
if [ $xvfb = 1 ]; then
  unset QT_QPA_PLATFORM
  run=(bash "$(dirname "${BASH_SOURCE[0]}")/xvfb-session.sh" -s "-screen 0 ${KY_XVFB_SCREEN:-1920x1080x24}" -- "${run[@]}")
fi
unset DBUS_SESSION_BUS_ADDRESS
if [ $xvfb = 1 ] && command -v dbus-run-session > /dev/null; then
  mkdir -m 700 "$tmp/bus"
  bash "$(dirname "${BASH_SOURCE[0]}")/session-bus.sh" "$tmp/bus" > "$tmp/bus.conf"
  run=(dbus-run-session --config-file="$tmp/bus.conf" -- "${run[@]}")
else
  export DBUS_SESSION_BUS_ADDRESS=disabled:
fi
# In a process group of its own, so that a signal reaches every process of the test
# (job control: the test keeps the signal dispositions the runner was given); the
# pipe of the watcher stays with the runner.
set -m
"${run[@]}" 9>&- &
child=$!
set +m
wait "$child"
status=$?
# A signal arriving while the test ran interrupted the wait: the handler has left.
exit $status
