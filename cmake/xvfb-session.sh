#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and stops the server after it.
#   xvfb-session.sh [-s "server arguments"] -- command [argument...]
#
# The server picks a free display number itself (-displayfd) and tells it once it takes
# clients, so tests started side by side never race for a number. (xvfb-run -a picks the
# lowest number without a lock file and only then starts the server: of many runs started
# at once, one can lose the number ten times in a row and run its command on a display
# with no server, or with another run's.) Only clients with this run's cookie get in.
set -u
server_args="-screen 0 1920x1080x24"
while [ $# -gt 0 ]; do
  case "$1" in
    -s) server_args="$2"; shift 2 ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "xvfb-session: no command" >&2; exit 2; }

dir="$(mktemp -d "${KY_TEST_TMP:-${TMPDIR:-/tmp}}/xvfb.XXXXXX")" || exit 1
xvfb=""
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2> /dev/null
    wait "$xvfb" 2> /dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT

auth="$dir/Xauthority"
cookie="$(mcookie)"
: > "$auth"
# The server admits every cookie of its authority file, whichever display an entry names;
# the clients' entry for the display it picks follows once the number is known.
xauth -q -f "$auth" add :0 . "$cookie" || exit 1
mkfifo "$dir/display" || exit 1
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server_args -nolisten tcp -auth "$auth" 3> "$dir/display" 2> "$dir/server.log" < /dev/null &
xvfb=$!
number=""
read -r number < "$dir/display"
if [ -z "$number" ]; then
  echo "xvfb-session: the X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi
xauth -q -f "$auth" add ":$number" . "$cookie" || exit 1
export DISPLAY=":$number" XAUTHORITY="$auth"
"$@"
