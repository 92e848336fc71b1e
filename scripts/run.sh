#!/usr/bin/env bash
# Builds the client and the sample server, starts the server on 127.0.0.1:8650 (QM_PORT to choose
# another port; one another user listens on is passed over for the next, scripts/server-port.sh)
# and opens the client against it (under a virtual display when there is none).
# The client started is made this user's handler of payment returns (scripts/scheme-handler.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
TARGETS="zento sample-server" "$root/scripts/build.sh"
build_dir="${BUILD_DIR:-$root/build}"
client="$build_dir/src/zento"

# The port: QM_PORT (8650 by default), or the next one when another user listens there.
choice="$("$root/scripts/server-port.sh" "${QM_PORT:-8650}")" || exit 1
port="${choice% *}"
endpoint="http://127.0.0.1:$port/api.php"

if [ "${choice#* }" = running ]; then
  # An earlier run's server: its client is the one running (one per user), and this launch
  # goes to it.
  echo "run: a sample server of yours already runs on port $port (of an earlier scripts/run.sh, or started by hand); this run uses it and starts none"
else
  # Qt's notice of a session without a runtime folder (a console, a container) is no news here.
  "$build_dir/tools/sample-server/sample-server" --port "$port" \
    2> >(grep --line-buffered -v "^QStandardPaths: XDG_RUNTIME_DIR not set" >&2) &
  server=$!
  trap 'kill $server 2>/dev/null || true' EXIT
  # Up once the socket taking connections on the port is the server's own: another user may have
  # bound the port since it was chosen, and the client would send that program the stored login.
  while :; do
    listener=0
    "$root/scripts/server-port.sh" --listener-of "$server" "$port" || listener=$?
    [ "$listener" -eq 0 ] && break
    if [ "$listener" -eq 1 ]; then
      echo "run: another program took port $port before the sample server could; choose another with QM_PORT=<port>" >&2
      exit 1
    fi
    if ! kill -0 "$server" 2>/dev/null; then
      echo "run: the sample server did not start on port $port (see above); choose another with QM_PORT=<port>" >&2
      exit 1
    fi
    sleep 0.1
  done
fi

if "$root/scripts/scheme-handler.sh" "$client" "$endpoint"; then
  echo "run: payment returns (com.qm.fendix.alipay://) now open this client, through" \
    "${XDG_DATA_HOME:-$HOME/.local/share}/applications/zento-dev.desktop; scripts/scheme-handler.sh --remove undoes it"
else
  echo "run: payment returns could not be registered; a return link can be handed over by hand: $client '<link>'" >&2
fi

# The web engine of the articles refuses to start its sandbox as root (setup machines and CI run
# as root); there it runs without.
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi

# The client asks the server it was started with; an --endpoint among the arguments comes last and wins.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$client" --endpoint "$endpoint" "$@"
else
  "$client" --endpoint "$endpoint" "$@"
fi
