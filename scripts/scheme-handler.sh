#!/usr/bin/env bash
# Makes a client binary the handler of the payment return scheme for this user, so that the
# browser's return from the cashier page reaches it (the launch hands the link to the running
# client): a desktop entry in the user's data folder that starts BINARY (with --endpoint ENDPOINT
# when given), made the scheme's default with the desktop's own tools. --remove takes the entry
# and its association away again.
#
#   scripts/scheme-handler.sh BINARY [ENDPOINT]
#   scripts/scheme-handler.sh --remove
set -euo pipefail

mime="x-scheme-handler/com.qm.fendix.alipay"
name="zento-dev.desktop"
apps="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
entry="$apps/$name"

refresh() {
  if command -v update-desktop-database >/dev/null; then
    update-desktop-database "$apps" 2>/dev/null || true
  fi
}

if [ "${1:-}" = "--remove" ]; then
  rm -f "$entry"
  refresh
  # The association xdg-mime wrote names our entry alone; another program's is left as it is.
  for list in "${XDG_CONFIG_HOME:-$HOME/.config}/mimeapps.list" "$apps/mimeapps.list"; do
    if [ -f "$list" ]; then
      sed -i "\\|^$mime=$name;\\?\$|d" "$list"
    fi
  done
  exit 0
fi

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 BINARY [ENDPOINT] | --remove" >&2
  exit 2
fi
if ! command -v xdg-mime >/dev/null; then
  echo "scheme-handler: xdg-mime is missing (Debian package xdg-utils)" >&2
  exit 1
fi

# One argument of the Exec line: plain when it holds no reserved character, else quoted, with
# the quoting's and the key file's own escapes; a percent sign is doubled in either form.
exec_arg() {
  local a="$1"
  if [[ "$a" == *$'\n'* ]]; then
    echo "scheme-handler: an argument holds a line break" >&2
    exit 2
  fi
  a="${a//%/%%}"
  if [[ "$a" =~ ^[A-Za-z0-9_./:@+=,-]+$ ]]; then
    printf '%s' "$a"
    return
  fi
  a="${a//\\/\\\\}"
  a="${a//\"/\\\"}"
  a="${a//\`/\\\`}"
  a="${a//\$/\\\$}"
  a="${a//\\/\\\\}"
  printf '"%s"' "$a"
}

binary="$(realpath "$1")"
if [ ! -x "$binary" ]; then
  echo "scheme-handler: $binary is no executable" >&2
  exit 1
fi
exec_line="$(exec_arg "$binary")"
if [ $# -eq 2 ]; then
  exec_line+=" --endpoint $(exec_arg "$2")"
fi

mkdir -p "$apps"
tmp="$(mktemp "$apps/.zento-dev.XXXXXX")"
cat >"$tmp" <<EOF
[Desktop Entry]
Type=Application
Name=Zento (development build)
Comment=Takes payment returns for the client that scripts/run.sh started
Icon=zento
Exec=$exec_line %u
Terminal=false
NoDisplay=true
MimeType=$mime;
EOF
chmod 644 "$tmp"
mv -f "$tmp" "$entry"
refresh
xdg-mime default "$name" "$mime"
