#!/usr/bin/env bash
# Chooses the port of the sample server for scripts/run.sh, from PORT on:
#   scripts/server-port.sh PORT
# prints "PORT free" (nothing listens there: start a server) or "PORT running" (a sample server of
# this user's runs there: use it). The client sends whatever answers at its endpoint the stored
# user name and password, so a server this run did not start is used only when its socket is this
# user's own; a port another user listens on is passed over for the next one, and said so. A port
# another program of this user's holds ends it (status 1), as does finding no port within 20.
#
#   scripts/server-port.sh --listener-of PID PORT
# tells whether what takes connections to 127.0.0.1:PORT is the process PID (the server the run
# started: another user may bind the port between the choice above and the server's own bind):
# status 0 when every socket listening there is one of PID's, 2 when none listens yet, 1 when one
# is another program's. A socket on [::] that takes IPv6 alone is none of them: it never sees a
# connection to 127.0.0.1.
set -euo pipefail

# Whether anything takes connections on the port, and whether it answers as the sample server.
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
sample_server() {
  python3 - "http://127.0.0.1:$1/api.php" <<'EOF'
import json, sys, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1] + "?ac=ping", timeout=5) as answer:
        sys.exit(0 if "status" in json.load(answer) else 1)
except Exception:
    sys.exit(1)
EOF
}
# The sockets that take connections to 127.0.0.1 on the port, as the kernel lists them:
#   listeners owners PORT   their owners' user ids
#   listeners inodes PORT   their inodes, as a process's descriptors name them ("socket:[N]")
listeners() {
  python3 - "$1" "$2" <<'EOF'
import socket, struct, sys
what, port = sys.argv[1], "%04X" % int(sys.argv[2])

# The inodes of the IPv6 sockets listening on the port that take IPv6 alone (IPV6_V6ONLY): they
# never see a connection to 127.0.0.1. The tables do not say it; the kernel's diagnostics socket
# does. Where it cannot be asked none is known, and every [::] listener is taken to reach.
def ipv6_only():
    inodes = set()
    try:
        ask = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, 4)  # NETLINK_SOCK_DIAG
    except OSError:
        return inodes
    with ask:
        # inet_diag_req_v2: TCP over IPv6, the listening state, no socket named.
        request = struct.pack("=BBBBI", socket.AF_INET6, socket.IPPROTO_TCP, 0, 0, 1 << 10) + bytes(48)
        # SOCK_DIAG_BY_FAMILY, with NLM_F_REQUEST | NLM_F_DUMP.
        ask.send(struct.pack("=IHHII", 16 + len(request), 20, 0x301, 1, 0) + request)
        while True:
            data = ask.recv(65536)
            at = 0
            while at + 16 <= len(data):
                length, kind = struct.unpack_from("=IH", data, at)
                if kind in (2, 3) or length < 16:  # NLMSG_ERROR, NLMSG_DONE
                    return inodes
                # inet_diag_msg: family, state, timer, retrans, id (its source port first after
                # those four bytes; 48 bytes), expires, rqueue, wqueue, uid, inode; attributes.
                message = at + 16
                listening = "%04X" % struct.unpack_from("!H", data, message + 4)[0]
                inode = struct.unpack_from("=I", data, message + 68)[0]
                attribute = message + 72
                while attribute + 4 <= at + length:
                    size, name = struct.unpack_from("=HH", data, attribute)
                    if size < 4:
                        break
                    # INET_DIAG_SKV6ONLY
                    if name == 11 and size >= 5 and data[attribute + 4] == 1 and listening == port:
                        inodes.add(inode)
                    attribute += (size + 3) & ~3
                at += (length + 3) & ~3

# What a connection to 127.0.0.1 reaches: that address, any IPv4 address, and their IPv6 forms
# (on an IPv6 socket that takes IPv4 too).
reach = {"0100007F", "00000000", "0000000000000000FFFF00000100007F", "00000000000000000000000000000000"}
only6 = ipv6_only()
found = set()
for table in ("/proc/net/tcp", "/proc/net/tcp6"):
    try:
        lines = open(table).read().splitlines()[1:]
    except OSError:
        continue
    for line in lines:
        f = line.split()
        address, _, at = f[1].partition(":")
        if at != port or f[3] != "0A" or address not in reach:
            continue
        if table.endswith("6") and int(f[9]) in only6:
            continue
        found.add(f[7] if what == "owners" else "socket:[%s]" % f[9])
print(" ".join(sorted(found)))
EOF
}

if [ "${1:-}" = --listener-of ]; then
  sockets="$(listeners inodes "$3")"
  [ -n "$sockets" ] || exit 2
  # shellcheck disable=SC2086 # one argument per socket
  python3 - "$2" $sockets <<'EOF'
import os, sys
pid, listeners = sys.argv[1], set(sys.argv[2:])
own = set()
try:
    for fd in os.listdir("/proc/%s/fd" % pid):
        try:
            own.add(os.readlink("/proc/%s/fd/%s" % (pid, fd)))
        except OSError:
            pass
except OSError:
    pass
sys.exit(0 if listeners <= own else 1)
EOF
  exit $?
fi

port="$1"
me="$(id -u)"
first="$port"
for _ in $(seq 20); do
  if ! listening "$port"; then
    echo "$port free"
    exit 0
  fi
  owners="$(listeners owners "$port")"
  if [ "$owners" != "$me" ]; then
    echo "run: port $port is held by a program of another user (user id ${owners:-unknown}), which the client would send the stored login; trying port $((port + 1))" >&2
    port=$((port + 1))
    continue
  fi
  if ! sample_server "$port"; then
    echo "run: port $port is taken by another program; choose a free port with QM_PORT=<port>" >&2
    exit 1
  fi
  echo "$port running"
  exit 0
done
echo "run: no port from $first to $((port - 1)) is free of other users' programs; choose one with QM_PORT=<port>" >&2
exit 1
