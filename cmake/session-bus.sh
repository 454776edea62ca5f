#!/usr/bin/env bash
# Prints the configuration of a private session bus whose socket lies in the folder
# given (dbus-run-session --config-file): the system's session bus puts its socket
# in /tmp, where it stays behind whenever the bus is killed instead of ended, while
# a folder of the run goes away with the run. Otherwise as the system's session bus.
#   session-bus.sh FOLDER > bus.conf
set -eu
[ $# -eq 1 ] || { echo "session-bus: one folder" >&2; exit 2; }
# In a bus address every byte but [-0-9A-Za-z_/.\] is written %XX (a comma would
# start the next key); that also leaves nothing XML would take for markup.
address=""
folder="$1"
LC_ALL=C
for ((i = 0; i < ${#folder}; i++)); do
  c="${folder:i:1}"
  case "$c" in
    [-0-9A-Za-z_/.\\]) address+="$c" ;;
    *) address+="$(printf '%%%02X' "'$c")" ;;
  esac
done
cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$address</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
