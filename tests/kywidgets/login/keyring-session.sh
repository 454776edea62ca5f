#!/bin/sh
# Runs a program in a D-Bus session of its own with an unlocked Secret Service
# (gnome-keyring, secrets component), inside the caller's private HOME and
# XDG_RUNTIME_DIR. The keyring daemon ends with the session.
exec dbus-run-session -- sh -c '
  printf "non-empty" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  KY_KEYRING_SESSION=1 exec "$@"' sh "$@"
