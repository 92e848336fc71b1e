#!/usr/bin/env bash
# Builds and runs every test. The tests run offscreen, under a private D-Bus session with its own
# unlocked keyring and a fresh HOME, so the stored password goes through the real keychain path.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
BUILD_DIR="${BUILD_DIR:-$root/build}" "$root/scripts/build.sh"
build_dir="${BUILD_DIR:-$root/build}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

dbus-run-session -- bash -c '
  printf "test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd "$1" && ctest --output-on-failure -j"$(nproc)" --timeout 900
' bash "$build_dir"
