#!/usr/bin/env bash
# Installs every Debian package (and the npm packages of the test service) the
# project needs. Safe to run again: it only installs what is missing.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
top="$(cd "$here/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git
  qtbase5-dev qtbase5-private-dev qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev
  qtmultimedia5-dev libqt5multimedia5-plugins qttools5-dev qttools5-dev-tools
  libqt5opengl5-dev libx11-dev libqt5x11extras5-dev
  libswscale-dev libavutil-dev rapidjson-dev libwebsocketpp-dev libasio-dev libssl-dev openssl
  libquazip5-dev qt5keychain-dev
  xvfb xauth x11-apps netpbm faketime fonts-wqy-microhei xcompmgr
  gnome-keyring libsecret-1-0 libsecret-tools dbus dbus-x11
  llvm llvm-14 clang libclang-rt-14-dev
  libyuv-dev libspdlog-dev qttranslations5-l10n
  unzip zip procps psmisc curl libnss3-tools python3
)

# Node.js and npm: a machine that already has them (from any source) keeps them.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "install-deps: all Debian packages present"
fi

# Node packages of the local service double (socket.io server, minidump readers).
if [ -f "$top/tests/service/package.json" ]; then
  if [ ! -d "$top/tests/service/node_modules" ] || [ "$top/tests/service/package-lock.json" -nt "$top/tests/service/node_modules" ]; then
    (cd "$top/tests/service" && npm ci --ignore-scripts --no-audit --no-fund)
    touch "$top/tests/service/node_modules"
  fi
fi
