#!/usr/bin/env bash
# Installs the build into a scratch prefix: the desktop entry must validate and the icon it names
# must be installed with the client in the hicolor theme, where launchers look for it.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/zento.desktop"
desktop-file-validate "$entry"
icon="$(sed -n 's/^Icon=//p' "$entry")"
if [ -z "$icon" ]; then
  echo "the desktop entry names no icon" >&2
  exit 1
fi
found="$(find "$prefix/share/icons/hicolor" -path "*/apps/$icon.*" \( -name '*.svg' -o -name '*.png' \) 2>/dev/null)"
if [ -z "$found" ]; then
  echo "icon $icon is not installed under share/icons/hicolor/*/apps" >&2
  exit 1
fi
echo "desktop entry valid, icon $found"
