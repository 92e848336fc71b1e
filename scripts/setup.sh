#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need. Idempotent and quiet:
# nothing is fetched when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake g++ clang make pkg-config python3 lld
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev-tools qt6-qpa-plugins
  qt6-httpserver-dev qt6-websockets-dev qt6-webengine-dev qtkeychain-qt6-dev libgl-dev
  libqt6svg6 qt6-translations-l10n
  gnome-keyring dbus dbus-x11 libsecret-1-0
  xvfb xauth
  desktop-file-utils xdg-utils
  fonts-noto-cjk fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]} (Debian packages, through apt-get; this takes a few minutes)"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
