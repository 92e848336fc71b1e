#!/usr/bin/env bash
# Builds the client and the sample server, starts the server on 127.0.0.1:8650 (QM_PORT to choose
# another port) and opens the client against it (under a virtual display when there is none).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="zento sample-server" "$root/scripts/build.sh"
build_dir="${BUILD_DIR:-$root/build}"

port="${QM_PORT:-8650}"
"$build_dir/tools/sample-server/sample-server" --port "$port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5

# The web engine of the articles refuses to start its sandbox as root (setup machines and CI run
# as root); there it runs without.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The client asks the server it was started with; an --endpoint among the arguments comes last and wins.
endpoint="http://127.0.0.1:$port/api.php"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build_dir/src/zento" --endpoint "$endpoint" "$@"
else
  "$build_dir/src/zento" --endpoint "$endpoint" "$@"
fi
