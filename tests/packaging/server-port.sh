#!/usr/bin/env bash
# The run script's choice of the sample server's port: a free port is taken; a sample server of
# this user's is used; another program of this user's is reported; a server another user listens
# with is never used nor asked anything (the client would send it the stored login), and the
# next port is taken. Once the run has started its server, the listener on the port is known for
# that server's only when it is. Another user's listener needs root to start (the tests run as
# root).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  echo "another user's listener needs root"
  exit 77
fi
scratch="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}

# A port with the next one free as well.
port="$(python3 - <<'EOF'
import socket
while True:
    a = socket.socket(); a.bind(("127.0.0.1", 0)); p = a.getsockname()[1]
    b = socket.socket()
    try:
        b.bind(("127.0.0.1", p + 1))
    except OSError:
        continue
    print(p)
    break
EOF
)"

# A server on the port that answers every request with `body` and writes down what it was asked:
# on 127.0.0.1, or on [::] taking IPv6 alone ("v6only") or IPv4 too ("dual").
serve() { # USER BODY LOG [v6only|dual]
  # Another user runs the system's python: the one on this PATH may lie in root's home.
  local run=(python3) at="${4:-}"
  [ "$1" = me ] || run=(setpriv --reuid="$1" --regid="$1" --clear-groups /usr/bin/python3)
  "${run[@]}" - "$port" "$2" "$at" >"$3" 2>"$3.err" <<'EOF' &
import http.server, socket, sys
class Answer(http.server.BaseHTTPRequestHandler):
    def do_GET(self): self.answer()
    def do_POST(self): self.answer()
    def answer(self):
        print(self.command, self.path, flush=True)
        body = sys.argv[2].encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args): pass
class Server(http.server.HTTPServer):
    address_family = socket.AF_INET6 if sys.argv[3] else socket.AF_INET
    def server_bind(self):
        if sys.argv[3]:
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, sys.argv[3] == "v6only")
        super().server_bind()
Server(("::" if sys.argv[3] else "127.0.0.1", int(sys.argv[1])), Answer).serve_forever()
EOF
  pids+=($!)
  local probe=127.0.0.1
  [ "$at" = v6only ] && probe=::1
  for _ in $(seq 600); do
    (exec 3<>"/dev/tcp/$probe/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the stand-in server did not start: $(cat "$3.err")"
}
# Stops the server started last.
stop() {
  kill "${pids[-1]}"
  wait "${pids[-1]}" 2>/dev/null || true
  unset 'pids[-1]'
  while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do sleep 0.1; done
}

# What --listener-of says of PID's listener on the port: 0 its own, 1 another's, 2 none.
listener_of() {
  local status=0
  "$root/scripts/server-port.sh" --listener-of "$1" "$port" || status=$?
  echo "$status"
}

[ "$("$root/scripts/server-port.sh" "$port")" = "$port free" ] || fail "a free port is not taken"
[ "$(listener_of $$)" = 2 ] || fail "a listener is seen on a free port"

serve me '{"status":1}' "$scratch/mine.log"
[ "$("$root/scripts/server-port.sh" "$port")" = "$port running" ] || fail "this user's sample server is not used"
[ "$(listener_of "${pids[-1]}")" = 0 ] || fail "the server started is not known as the port's listener"
[ "$(listener_of $$)" = 1 ] || fail "another process's listener is taken for the one started"
stop

serve me '<html>another program</html>' "$scratch/other.log"
if "$root/scripts/server-port.sh" "$port" 2>"$scratch/said"; then fail "another program of this user's is taken"; fi
grep -q "taken by another program" "$scratch/said" || fail "said: $(cat "$scratch/said")"
stop

serve 65534 '{"status":1}' "$scratch/stranger.log"
chosen="$("$root/scripts/server-port.sh" "$port" 2>"$scratch/said")"
[ "$chosen" = "$((port + 1)) free" ] || fail "another user's server on $port: chose \"$chosen\""
grep -q "another user (user id 65534)" "$scratch/said" || fail "said: $(cat "$scratch/said")"
[ ! -s "$scratch/stranger.log" ] || fail "another user's server was asked: $(cat "$scratch/stranger.log")"
# Another user bound the port before the run's server could: the run sees it is not its server.
[ "$(listener_of $$)" = 1 ] || fail "another user's listener is taken for the run's server"
stop

# Another user's listener on [::] that takes IPv4 too reaches 127.0.0.1 like one there.
serve 65534 '{"status":1}' "$scratch/dual.log" dual
chosen="$("$root/scripts/server-port.sh" "$port" 2>"$scratch/said")"
[ "$chosen" = "$((port + 1)) free" ] || fail "another user's server on [::]:$port (IPv4 too): chose \"$chosen\""
[ ! -s "$scratch/dual.log" ] || fail "another user's server on [::] was asked: $(cat "$scratch/dual.log")"
[ "$(listener_of $$)" = 1 ] || fail "another user's listener on [::] is taken for the run's server"
stop

# One that takes IPv6 alone never sees a connection to 127.0.0.1: the port is free, and the run's
# server there is its listener, used by a later run.
serve 65534 '{"status":1}' "$scratch/v6only.log" v6only
[ "$("$root/scripts/server-port.sh" "$port")" = "$port free" ] || fail "another user's IPv6-only listener keeps the port"
serve me '{"status":1}' "$scratch/beside.log"
[ "$(listener_of "${pids[-1]}")" = 0 ] || fail "another user's IPv6-only listener is taken for one that reaches the run's server"
[ "$("$root/scripts/server-port.sh" "$port")" = "$port running" ] || fail "this user's server beside an IPv6-only listener is not used"
[ ! -s "$scratch/v6only.log" ] || fail "another user's IPv6-only server was asked: $(cat "$scratch/v6only.log")"
echo "a free port taken, this user's server used, another program reported, another user's passed over unasked" \
  "and never taken for the run's server, on [::] too unless it takes IPv6 alone"
