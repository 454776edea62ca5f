#!/usr/bin/env bash
# Runs the client against the local service double: builds when needed, starts
# tests/service/server.js on 127.0.0.1, and starts TekoClient from a throw-away copy
# of the bundle whose setting.ini points every service address at the double.
#
#   scripts/run-demo.sh [build folder] [-- client arguments, e.g. a tekoclient:// link]
#
# Environment: KY_DEMO_HTTP_PORT / KY_DEMO_HTTPS_PORT / KY_DEMO_SIGNAL_PORT
# (default 18080 / 18443 / 18444).
# The double stays up while the client runs and is stopped when the client ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
[ $# -gt 0 ] && shift
[ "${1:-}" = "--" ] && shift
http_port="${KY_DEMO_HTTP_PORT:-18080}"
https_port="${KY_DEMO_HTTPS_PORT:-18443}"
signal_port="${KY_DEMO_SIGNAL_PORT:-18444}"

if [ ! -x "$build/TekoClient.app/Contents/MacOS/TekoClient" ]; then
  cmake -S "$here" -B "$build" -G Ninja
  cmake --build "$build" -j"$(nproc)" --target TekoClient KyLogUpLoad
fi

demo="$(mktemp -d "${TMPDIR:-/tmp}/tekoclient-demo.XXXXXX")"
cleanup() {
  [ -n "${client_pid:-}" ] && kill "$client_pid" 2>/dev/null || true
  [ -n "${svc_pid:-}" ] && kill "$svc_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$demo"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
cp -a "$build/TekoClient.app" "$demo/"
contents="$demo/TekoClient.app/Contents"

node "$here/tests/service/server.js" --keep --dir "$demo/service" --log "$demo/service/requests.jsonl" \
  --http-port "$http_port" --https-port "$https_port" --signal-port "$signal_port" > "$demo/service.json" &
svc_pid=$!
for _ in $(seq 100); do [ -s "$demo/service.json" ] && break; sleep 0.1; done
[ -s "$demo/service.json" ] || { echo "run-demo: the service double did not start" >&2; exit 1; }
base="http://127.0.0.1:$http_port"
# The signaling server answers rooms like the lesson service (joins, lesson status,
# page turns, chat).
curl -s -X POST -H 'Content-Type: application/json' -d '{"relay":true}' \
  "$base/__control/signal/config" > /dev/null || echo "run-demo: could not switch on the room relay" >&2

# Every service address of the shipped settings, moved onto the double.
sed -E -e "s#https://[a-z]+\.teko\.example\.invalid#$base#" \
  -e "s#^kYsignalUrl=.*#kYsignalUrl=https://localhost:$signal_port#" \
  -e "s#^ipLookupUrl=.*#ipLookupUrl=$base#" \
  -e "s#^clientId=.*#clientId=demo-client#" -e "s#^clientSecret=.*#clientSecret=demo-secret#" \
  "$contents/Resources/config/setting.ini" > "$demo/setting.ini"
mv "$demo/setting.ini" "$contents/Resources/config/setting.ini"
# The signaling server's certificate is made by the double's own test CA.
export SSL_CERT_FILE="$demo/service/ca.pem"

echo "run-demo: service double at $base (requests: $demo/service/requests.jsonl)"
echo "run-demo: logs in $contents/Resources/logs"
status=0
"$contents/MacOS/TekoClient" "$@" &
client_pid=$!
wait "$client_pid" || status=$?
client_pid=""
exit $status
