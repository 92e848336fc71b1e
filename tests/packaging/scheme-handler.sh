#!/usr/bin/env bash
# The run script's registration of the payment return scheme, in a scratch home: the entry
# validates, the desktop's tools name it the scheme's handler, a return opened through them
# reaches the binary with the run's endpoint, the quoting holds for an awkward path, and
# --remove takes it all away.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_CONFIG_HOME="$scratch/config"
# The generic desktop: what the tools do then depends on these folders alone.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID XDG_DATA_DIRS
mkdir -p "$HOME"
mime="x-scheme-handler/com.qm.fendix.alipay"
entry="$XDG_DATA_HOME/applications/zento-dev.desktop"
fail() {
  echo "$*" >&2
  exit 1
}

# A stand-in for the client that writes down what it was started with.
mkdir -p "$scratch/bin"
client="$scratch/bin/zento"
printf '#!/bin/sh\nfor a in "$@"; do echo "$a"; done >"%s/args"\n' "$scratch" >"$client"
chmod +x "$client"

"$root/scripts/scheme-handler.sh" "$client" "http://127.0.0.1:8650/api.php"
desktop-file-validate "$entry"
[ "$(xdg-mime query default "$mime")" = "zento-dev.desktop" ] || fail "xdg-mime names $(xdg-mime query default "$mime")"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[ "$exec_line" = "$client --endpoint http://127.0.0.1:8650/api.php %u" ] || fail "Exec=$exec_line"

# A return opened as the browser opens it reaches the binary, after the run's endpoint.
url="com.qm.fendix.alipay://safepay/?resultStatus=9000&out_trade_no=W1"
DISPLAY=:99 xdg-open "$url"
for _ in $(seq 600); do
  [ -s "$scratch/args" ] && break
  sleep 0.1
done
printf -- '--endpoint\nhttp://127.0.0.1:8650/api.php\n%s\n' "$url" | diff - "$scratch/args" || fail "the handler was not started with the return"

# Run again for another build: one entry, pointing at the new binary.
odd="$scratch/a dir with \"quotes\", \$signs and 100%"
mkdir -p "$odd"
cp "$client" "$odd/zento"
"$root/scripts/scheme-handler.sh" "$odd/zento"
desktop-file-validate "$entry"
[ "$(find "$XDG_DATA_HOME/applications" -name '*.desktop' | wc -l)" -eq 1 ] || fail "more than one entry"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
expected="\"$scratch/a dir with \\\\\"quotes\\\\\", \\\\\$signs and 100%%/zento\" %u"
[ "$exec_line" = "$expected" ] || fail "Exec=$exec_line, not $expected"

"$root/scripts/scheme-handler.sh" --remove
[ ! -e "$entry" ] || fail "the entry is left"
[ -z "$(xdg-mime query default "$mime")" ] || fail "xdg-mime still names $(xdg-mime query default "$mime")"
echo "payment return scheme registered, opened and removed"
