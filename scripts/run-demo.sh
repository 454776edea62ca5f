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
# Each client's home lasts, one per role (teacher, student, assistant, or "login" when
# started without a link; KY_DEMO_ROLE names another): <build folder>/demo-home/<role>/
# (beside KY_DEMO_LOGS when that is set) holds home/ (what the client saves: pictures
# in Desktop/, notes; and everything it keeps for itself: its configuration, data and
# cache folders home/.config, home/.local/share and home/.cache with the first-run
# marker, the remembered logins and hints, the embedded browser's profile and the file
# dialog's history) and config/ (the device choices of video.ini and what the client
# adds to setting.ini), carried into the next run of that role; deleting the role's
# folder starts that role afresh. The home's NSS database trusts the double's test
# CA, the way the embedded browser (Chromium) trusts a CA on Linux. The user's own
# home, configuration, data and cache folders stay as they are; the client's runtime
# folder is one of the run's own (the roles' simulated media engines meet in a
# folder of the user's own in the temporary folder), and without a session bus the client gets one of
# its own that ends with it. What the demo writes is the user's alone (demo-home,
# demo-logs and the double's folder are not readable by others), and the double's
# request log holds no password, secret or token.
# Run as root, the embedded browser runs without its sandbox (QTWEBENGINE_DISABLE_SANDBOX).
set -euo pipefail
# The logs, the double's TLS keys and the client's files are for this user only.
umask 077
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A launch link as the service's pages build them: URL-safe Base64 of key=value pairs.
link() {
  local b64
  b64="$(printf '%s' "$1" | base64 -w0 | tr '+/=' '-_.')"
  printf 'tekoclient://?%s\n' "$b64"
}
# The key that signs the room tokens (the double lets a client in as the member its
# token names, and no client without one): made once for this user, kept in a folder
# of its own in the temporary folder and given to every double this script starts, so
# that the links printed before a double starts hold for it.
own_folder() {
  local d="$1"
  (umask 077 && mkdir -p "$d")
  if [ -L "$d" ] || [ ! -d "$d" ] || [ ! -O "$d" ]; then
    echo "run-demo: $d is not a folder of this user" >&2
    exit 1
  fi
  chmod 700 "$d"
  printf '%s\n' "$d"
}
room_key() {
  local d
  d="$(own_folder "${TMPDIR:-/tmp}/tekoclient-demo-key-$(id -u)")" || exit 1
  if [ ! -s "$d/room.key" ]; then
    (umask 077 && od -An -tx1 -N32 /dev/urandom | tr -d ' \n' > "$d/room.key.$$" && mv "$d/room.key.$$" "$d/room.key")
  fi
  printf '%s\n' "$d/room.key"
}
# A room token of the demo lesson's room naming the member (id, user type).
room_token() {
  node "$here/tests/service/roomtoken.js" "$(room_key)" "$1" "$2" 880001
}
print_links() {
  local start end common teacher student
  command -v node > /dev/null || { echo "run-demo: node is missing: install the packages with 'bash scripts/install-deps.sh'" >&2; exit 1; }
  start="$(date -d '-5 minutes' '+%Y/%m/%d %H:%M:%S')"
  end="$(date -d '+50 minutes' '+%Y/%m/%d %H:%M:%S')"
  common="roomId=880001&lessonid=5500&roomType=1&StartTime=$start&EndTime=$end&ContractHours=1"
  teacher="$(room_token 10001 6)"
  student="$(room_token 20001 7)"
  echo "teacher: $(link "userId=10001&nickName=Demo Teacher&userRole=1&$common&token=$teacher&token2=$teacher")"
  echo "student: $(link "userId=20001&nickName=Demo Student&userRole=2&$common&token=$student&token2=$student")"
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
# Folders of earlier runs were made readable by everyone.
[ -n "${KY_DEMO_LOGS:-}" ] || chmod 700 "$build/demo-logs"
demo="$(mktemp -d "${TMPDIR:-/tmp}/tekoclient-demo.XXXXXX")"

# The role of this run, from its launch link (userRole 1, 2 or 3), and the folder
# that lasts for it. A folder in use by a run still up is not shared: this run takes
# the next free one (student-2, ...).
role_of_link() {
  local a q
  for a in "$@"; do
    case "$a" in
      tekoclient://*)
        q="${a#*\?}"
        q="$(printf '%s' "$q" | tr -- '-_.' '+/=' | base64 -d 2> /dev/null || true)"
        case "&$q&" in
          *'&userRole=1&'*) echo teacher; return ;;
          *'&userRole=2&'*) echo student; return ;;
          *'&userRole=3&'*) echo assistant; return ;;
        esac ;;
    esac
  done
  echo login
}
role="${KY_DEMO_ROLE:-$(role_of_link "$@")}"
case "$role" in ''|*/*|.*) fail "KY_DEMO_ROLE must be a plain name, not '$role'" ;; esac
homes="$(dirname "${KY_DEMO_LOGS:-$build/demo-logs}")/demo-home"
mkdir -p "$homes"
chmod 700 "$homes"
keep="$homes/$role"
for n in $(seq 2 20) ""; do
  exec 8> "$keep.lock"
  flock -n 8 && break
  exec 8>&-
  [ -n "$n" ] || fail "every demo folder of the role $role is in use"
  keep="$homes/$role-$n"
done
mkdir -p "$keep/home" "$keep/config"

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
    # The client itself (inside its session bus, when it has one of its own: the
    # bus ends with it).
    kill "$(cat "$demo/client.pid" 2> /dev/null || echo "$client_pid")" 2>/dev/null || true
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
  keep_settings
  rm -rf "$demo"
  echo "run-demo: the logs of this run are in $logs" >&2
}
# What the client wrote into its settings, kept for the next run of the role: the
# device choices (video.ini) whole, and the groups it added to setting.ini (the
# addresses of that file are made anew each run).
keep_settings() {
  local config="${contents:-}/Resources/config"
  [ -d "$config" ] || return 0
  [ -f "$config/video.ini" ] && cp "$config/video.ini" "$keep/config/video.ini"
  [ -f "$config/setting.ini" ] && [ -f "$demo/setting.shipped" ] &&
    added_groups "$demo/setting.shipped" "$config/setting.ini" > "$keep/config/setting-added.ini"
  return 0
}
# The groups of the second INI file that the first one does not have.
added_groups() {
  awk 'NR == FNR { if ($0 ~ /^\[.*\][[:space:]]*$/) { sub(/[[:space:]]*$/, ""); have[$0] = 1 } next }
       /^\[.*\][[:space:]]*$/ { g = $0; sub(/[[:space:]]*$/, "", g); take = !(g in have) }
       take' "$1" "$2"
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
  chmod 700 "$state"
  # In a session of its own: an interrupt of the run that started it does not reach it.
  setsid node "$here/tests/service/server.js" --keep --dir "$state/service" --log "$state/service/requests.jsonl" \
    --http-port "$http_port" --https-port "$https_port" --signal-port "$signal_port" --room-key "$(room_key)" \
    < /dev/null > "$state/service.json" 2> "$state/service.err" 8>&- &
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
cp "$demo/setting.ini" "$demo/setting.shipped"
if [ -s "$keep/config/setting-added.ini" ]; then
  { echo; cat "$keep/config/setting-added.ini"; } >> "$demo/setting.ini"
fi
mv "$demo/setting.ini" "$contents/Resources/config/setting.ini"
[ -f "$keep/config/video.ini" ] && cp "$keep/config/video.ini" "$contents/Resources/config/video.ini"
# The signaling server's certificate is made by the double's own test CA; the
# client's OpenSSL trusts it through SSL_CERT_FILE, its embedded browser through the
# NSS database of the client's throw-away home.
export SSL_CERT_FILE="$ca"
[ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ] && export XAUTHORITY="$HOME/.Xauthority"
# The double makes its CA anew when it starts: the home trusts this run's.
rm -rf "$keep/home/.pki/nssdb"
mkdir -p "$keep/home/.pki/nssdb"
certutil -N -d "sql:$keep/home/.pki/nssdb" --empty-password
certutil -A -d "sql:$keep/home/.pki/nssdb" -n "TekoClient demo CA" -t "C,," -i "$ca"
export HOME="$keep/home"
# Every folder the client writes for itself lies in the role's home, the runtime
# folder (sockets of this run) in the run's throw-away folder; the display and the
# sound server of the user's session stay reachable.
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
user_runtime="${XDG_RUNTIME_DIR:-}"
export XDG_RUNTIME_DIR="$demo/runtime"
# The simulated media engines of the roles find each other (and hear and see each
# other) through a folder they share: the runtime folder is each run's own.
media="$(own_folder "${TMPDIR:-/tmp}/tekoclient-demo-media-$(id -u)")" || exit 1
mkdir -p -m 700 "$media/agora" "$media/pmsdk"
export AGORA_SIM_LOOPBACK_DIR="${AGORA_SIM_LOOPBACK_DIR:-$media/agora}" PMSDK_SIM_DIR="${PMSDK_SIM_DIR:-$media/pmsdk}"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ -n "$user_runtime" ]; then
  case "${WAYLAND_DISPLAY:-}" in
    '' | /*) ;;
    *) export WAYLAND_DISPLAY="$user_runtime/$WAYLAND_DISPLAY" ;;
  esac
  if [ -z "${PULSE_SERVER:-}" ] && [ -S "$user_runtime/pulse/native" ]; then
    export PULSE_SERVER="unix:$user_runtime/pulse/native"
  fi
fi
# Without a session bus, the first program asking for one would start a bus daemon
# that outlives the run (D-Bus autolaunch): the client gets a bus of its own that
# ends with it, or none.
session=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  if command -v dbus-run-session > /dev/null; then
    mkdir -p -m 700 "$XDG_RUNTIME_DIR/bus"
    bash "$here/cmake/session-bus.sh" "$XDG_RUNTIME_DIR/bus" > "$XDG_RUNTIME_DIR/bus.conf"
    session=(dbus-run-session --config-file="$XDG_RUNTIME_DIR/bus.conf" --)
  else
    export DBUS_SESSION_BUS_ADDRESS=disabled:
  fi
fi
# Chromium refuses to run as root with its sandbox, and the client's embedded browser
# is Chromium.
if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX+set}" ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
  echo "run-demo: running as root: the embedded browser runs without its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1)"
fi

echo "run-demo: service double at $base; accounts demo.teacher and demo.student, password teko-demo"
echo "run-demo: what the $role saves (pictures, notes: home/Desktop) and its device choices last in $keep"
echo "run-demo: launch links of the lesson running now:"
print_links | sed 's/^/  /'
echo "run-demo: logs are kept in $logs"
status=0
# The lock of the demo folder stays with this script (nothing the client starts keeps it).
# The client notes its process id, so that an interrupt ends the client itself.
"${session[@]}" bash -c 'echo $$ > "$0" && exec "$@"' "$demo/client.pid" "$contents/MacOS/TekoClient" "$@" 8>&- &
client_pid=$!
wait "$client_pid" || status=$?
client_pid=""
exit $status
