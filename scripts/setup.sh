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

# Another package manager (a desktop's automatic updates, an install in another terminal) holds
# the package lock while it works: apt-get is tried again until it gets the lock, for
# QM_APT_LOCK_WAIT seconds (10 minutes by default), and the wait is said. apt-get's own
# DPkg::Lock::Timeout waits silently under -qq, and not at all for the lists that update takes.
lock_wait="${QM_APT_LOCK_WAIT:-600}"
if ! [[ "$lock_wait" =~ ^[0-9]+$ ]]; then
  echo "setup: QM_APT_LOCK_WAIT must be a whole number of seconds, not \"$lock_wait\"" >&2
  exit 2
fi
if [ $((lock_wait % 60)) -eq 0 ]; then lock_said="$((lock_wait / 60)) minutes"; else lock_said="${lock_wait}s"; fi
apt_get() {
  local started=$SECONDS waiting=0 said status holder
  while :; do
    status=0
    # Its own lines are English here, for the lock's to be known; what it says goes on as it is.
    said="$($SUDO env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get "$@" 2>&1 >/dev/null)" || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "Could not get lock" <<<"$said"; then
      if [ "$waiting" -eq 1 ]; then echo "setup: the package lock is free; going on"; fi
      [ -z "$said" ] || printf '%s\n' "$said" >&2
      return "$status"
    fi
    holder="$(grep -o "held by process [0-9]* ([^)]*)" <<<"$said" | head -n 1 |
      sed 's/^held by process \([0-9]*\) (\(.*\))$/process \1, \2/')"
    if [ $((SECONDS - started)) -ge "$lock_wait" ]; then
      printf '%s\n' "$said" >&2
      echo "setup: another package manager${holder:+ ($holder)} still holds the package lock after $lock_said;" \
        "run this again once it has finished (or set QM_APT_LOCK_WAIT to wait longer)" >&2
      return "$status"
    fi
    if [ "$waiting" -eq 0 ]; then
      echo "setup: another package manager${holder:+ ($holder)} holds the package lock (a desktop's automatic" \
        "updates, perhaps); waiting for it to finish, at most $lock_said"
      waiting=1
    fi
    sleep 2
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "setup: installing ${missing[*]} (Debian packages, through apt-get; this takes a few minutes)"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
