#!/usr/bin/env bash
# Runs the client against the local service double: builds when needed, starts
# tests/service/server.js on 127.0.0.1, and starts TekoClient from a throw-away copy
# of the bundle whose setting.ini points every service address at the double.
#
#   scripts/run-demo.sh [build folder] [-- client arguments, e.g. a tekoclient:// link]
#   scripts/run-demo.sh --links        prints launch links of the lesson running now
#
# A second run while the first one is up joins the first one's double instead of
# starting another (same ports): that is how a teacher and a student meet in one
# classroom on one machine. The double stays up until the last run on its ports
# ends, whichever run started it.
#
# The build folder is taken relative to the folder the script is run from, or as an
# absolute path (default: build/ of the checkout).
# Environment: KY_DEMO_HTTP_PORT / KY_DEMO_HTTPS_PORT / KY_DEMO_SIGNAL_PORT
# (default 18080 / 18443 / 18444); KY_DEMO_LOGS, the folder that keeps the logs of
# each run (default: demo-logs/ in the build folder).
# Each client gets a throw-away home whose NSS database trusts the double's test CA,
# the way the embedded browser (Chromium) trusts a CA on Linux; its settings stay in
# the user's own configuration and data folders.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A launch link as the service's pages build them: URL-safe Base64 of key=value pairs.
link() {
  local b64
  b64="$(printf '%s' "$1" | base64 -w0 | tr '+/=' '-_.')"
  printf 'tekoclient://?%s\n' "$b64"
}
print_links() {
  local start end common
  start="$(date -d '-5 minutes' '+%Y/%m/%d %H:%M:%S')"
  end="$(date -d '+50 minutes' '+%Y/%m/%d %H:%M:%S')"
  common="roomId=880001&lessonid=5500&roomType=1&StartTime=$start&EndTime=$end&ContractHours=1&token=demo-room-token-0&token2=demo-class-token-0"
  echo "teacher: $(link "userId=10001&nickName=Demo Teacher&userRole=1&$common")"
  echo "student: $(link "userId=20001&nickName=Demo Student&userRole=2&$common")"
}
if [ "${1:-}" = "--links" ]; then
  print_links
  exit 0
fi

build="${1:-$here/build}"
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
build="$(realpath -m "$build")"
http_port="${KY_DEMO_HTTP_PORT:-18080}"
https_port="${KY_DEMO_HTTPS_PORT:-18443}"
signal_port="${KY_DEMO_SIGNAL_PORT:-18444}"

fail() { echo "run-demo: $*" >&2; exit 1; }
command -v node > /dev/null || fail "node is missing: install the packages with 'bash scripts/install-deps.sh'"
command -v certutil > /dev/null || fail "certutil is missing: install the packages with 'bash scripts/install-deps.sh'"
command -v flock > /dev/null || fail "flock is missing: install util-linux"
[ -d "$here/tests/service/node_modules/socket.io" ] ||
  fail "the service double's packages are missing: run 'bash scripts/install-deps.sh' (or 'npm ci --prefix tests/service')"

if [ ! -x "$build/TekoClient.app/Contents/MacOS/TekoClient" ]; then
  cmake -S "$here" -B "$build" -G Ninja
  cmake --build "$build" -j"$(nproc)" --target TekoClient KyLogUpLoad
fi

logs="${KY_DEMO_LOGS:-$build/demo-logs}/$(date '+%Y%m%d-%H%M%S')"
mkdir -p "$logs/client"
demo="$(mktemp -d "${TMPDIR:-/tmp}/tekoclient-demo.XXXXXX")"

base="http://127.0.0.1:$http_port"
pages="https://127.0.0.1:$https_port"
# The double of these ports and the runs using it: its folder (TLS material, request
# log), its process id and one file per run, changed only under the lock.
state="${TMPDIR:-/tmp}/tekoclient-demo-$http_port"
exec 9> "$state.lock"
registered=""

alive() { [ -n "${1:-}" ] && kill -0 "$1" 2> /dev/null; }
# Under the lock: the runs still up besides this one (runs that died are dropped).
other_runs() {
  local f n=0
  for f in "$state"/runs/*; do
    [ -e "$f" ] || continue
    if [ "${f##*/}" = "$$" ]; then continue; fi
    if alive "${f##*/}"; then n=$((n + 1)); else rm -f "$f"; fi
  done
  echo "$n"
}
# Under the lock: stops the double and keeps its request log with this run's logs.
stop_double() {
  local pid
  pid="$(cat "$state/service.pid" 2> /dev/null || true)"
  if alive "$pid"; then
    kill "$pid" 2> /dev/null || true
    for _ in $(seq 50); do alive "$pid" || break; sleep 0.1; done
  fi
  cp -a "$state/service/requests.jsonl" "$logs/" 2> /dev/null || true
  cp -a "$state/service.err" "$logs/" 2> /dev/null || true
  rm -rf "$state"
}
cleanup() {
  if [ -n "${client_pid:-}" ]; then
    kill "$client_pid" 2>/dev/null || true
    wait "$client_pid" 2>/dev/null || true
  fi
  if [ -n "$registered" ]; then
    flock 9
    rm -f "$state/runs/$$"
    if [ "$(other_runs)" = 0 ]; then
      stop_double
      echo "run-demo: this was the last run on these ports; the service double has stopped" >&2
    else
      echo "run-demo: the service double stays up for the other runs on these ports" >&2
    fi
    flock -u 9
  fi
  # The logs of the run stay: the client's, and (from the last run) the double's
  # requests and its output.
  [ -d "${contents:-}/Resources/logs" ] && cp -a "$contents/Resources/logs/." "$logs/client/" 2>/dev/null || true
  rm -rf "$demo"
  echo "run-demo: the logs of this run are in $logs" >&2
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cp -a "$build/TekoClient.app" "$demo/"
contents="$demo/TekoClient.app/Contents"

# Join the double of a run that is still up, or start one.
flock 9
if alive "$(cat "$state/service.pid" 2> /dev/null || true)" && [ -f "$state/service/ca.pem" ] &&
   curl -sf "$base/__health" > /dev/null 2>&1; then
  echo "run-demo: joining the service double of the run that is already up at $base"
else
  if [ -d "$state/runs" ] && [ "$(other_runs)" != 0 ]; then
    echo "run-demo: the service double of the other runs is gone; starting a new one" >&2
  fi
  rm -rf "$state/service" "$state/service.pid" "$state/service.json" "$state/service.err"
  mkdir -p "$state/service" "$state/runs"
  # In a session of its own: an interrupt of the run that started it does not reach it.
  setsid node "$here/tests/service/server.js" --keep --dir "$state/service" --log "$state/service/requests.jsonl" \
    --http-port "$http_port" --https-port "$https_port" --signal-port "$signal_port" \
    < /dev/null > "$state/service.json" 2> "$state/service.err" &
  svc_pid=$!
  # Listening, or gone: whichever comes first.
  for _ in $(seq 150); do
    [ -s "$state/service.json" ] && break
    kill -0 "$svc_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$state/service.json" ]; then
    kill "$svc_pid" 2> /dev/null || true
    cp -a "$state/service.err" "$logs/" 2> /dev/null || true
    rm -rf "$state/service" "$state/service.json" "$state/service.err"
    if grep -q EADDRINUSE "$logs/service.err"; then
      port="$(grep -o 'EADDRINUSE[^0-9]*[0-9.:]*:[0-9]*' "$logs/service.err" | head -1 | grep -o '[0-9]*$' || true)"
      fail "port ${port:-?} is in use; move the double with KY_DEMO_HTTP_PORT, KY_DEMO_HTTPS_PORT and KY_DEMO_SIGNAL_PORT (now $http_port, $https_port, $signal_port)"
    fi
    if grep -q "Cannot find module" "$logs/service.err"; then
      fail "the service double's packages are missing: run 'bash scripts/install-deps.sh' (or 'npm ci --prefix tests/service')"
    fi
    echo "run-demo: the service double did not start:" >&2
    sed 's/^/  /' "$logs/service.err" >&2
    exit 1
  fi
  printf '%s' "$svc_pid" > "$state/service.pid"
  # The signaling server answers rooms like the lesson service (joins, lesson status,
  # page turns, chat).
  curl -s -X POST -H 'Content-Type: application/json' -d '{"relay":true}' \
    "$base/__control/signal/config" > /dev/null || echo "run-demo: could not switch on the room relay" >&2
fi
: > "$state/runs/$$"
registered=1
flock -u 9
ca="$state/service/ca.pem"

# Every service address of the shipped settings, moved onto the double (the pages the
# classroom shows onto its HTTPS port), and the demo text-encryption key that the
# double knows too (logins, "more courses").
sed -E -e "s#https://[a-z]+\.teko\.example\.invalid#$base#" \
  -e "s#^(PPTUrl|whiteBoardUrl|BeforeclassTipsUrl)=$base#\1=$pages#" \
  -e "s#^kYsignalUrl=.*#kYsignalUrl=https://localhost:$signal_port#" \
  -e "s#^ipLookupUrl=.*#ipLookupUrl=$base#" \
  -e "s#^clientId=.*#clientId=demo-client#" -e "s#^clientSecret=.*#clientSecret=demo-secret#" \
  "$contents/Resources/config/setting.ini" > "$demo/setting.ini"
printf '\n[Crypto]\naesKey=TekoDemoKey-0001\naesIv=TekoDemoIv--0001\n' >> "$demo/setting.ini"
mv "$demo/setting.ini" "$contents/Resources/config/setting.ini"
# The signaling server's certificate is made by the double's own test CA; the
# client's OpenSSL trusts it through SSL_CERT_FILE, its embedded browser through the
# NSS database of the client's throw-away home.
export SSL_CERT_FILE="$ca"
export XDG_CONFIG_HOME="${XDG_CONFIG_HOME:-$HOME/.config}" XDG_DATA_HOME="${XDG_DATA_HOME:-$HOME/.local/share}"
export XDG_CACHE_HOME="${XDG_CACHE_HOME:-$HOME/.cache}"
[ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ] && export XAUTHORITY="$HOME/.Xauthority"
mkdir -p "$demo/home/.pki/nssdb"
certutil -N -d "sql:$demo/home/.pki/nssdb" --empty-password
certutil -A -d "sql:$demo/home/.pki/nssdb" -n "TekoClient demo CA" -t "C,," -i "$ca"
export HOME="$demo/home"

echo "run-demo: service double at $base; accounts demo.teacher and demo.student, password teko-demo"
echo "run-demo: launch links of the lesson running now:"
print_links | sed 's/^/  /'
echo "run-demo: logs are kept in $logs"
status=0
"$contents/MacOS/TekoClient" "$@" &
client_pid=$!
wait "$client_pid" || status=$?
client_pid=""
exit $status
