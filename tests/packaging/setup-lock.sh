#!/usr/bin/env bash
# The setup's wait for the package lock: while another package manager holds the lock of the
# package lists (apt-get update) or dpkg's (apt-get install), setup says so and waits, then goes
# on once it is free; held past the wait, it gives up and says what to do. apt-get and dpkg-query
# run for real, on a package database and lists of their own in a scratch folder (APT_CONFIG,
# DPKG_ADMINDIR), where every package is missing and none can be found: nothing is installed
# and the machine's own locks are never taken. The locks are taken as apt takes them (fcntl).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "$(id -u)" -ne 0 ]; then
  # As another user setup runs apt-get through sudo, which drops the scratch configuration.
  echo "the setup's apt-get runs through sudo for a user other than root"
  exit 77
fi
scratch="$(mktemp -d)"
holder=""
cleanup() {
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "$*" >&2
  exit 1
}

mkdir -p "$scratch"/{dpkg/updates,lists/partial,cache/archives/partial,log,etc/sources.list.d,etc/preferences.d}
: >"$scratch/dpkg/status"
: >"$scratch/etc/sources.list"
cat >"$scratch/apt.conf" <<CONF
Dir::State "$scratch";
Dir::State::Lists "$scratch/lists";
Dir::State::status "$scratch/dpkg/status";
Dir::Cache "$scratch/cache";
Dir::Log "$scratch/log";
Dir::Etc::sourcelist "$scratch/etc/sources.list";
Dir::Etc::sourceparts "$scratch/etc/sources.list.d";
Dir::Etc::preferencesparts "$scratch/etc/preferences.d";
CONF
export APT_CONFIG="$scratch/apt.conf" DPKG_ADMINDIR="$scratch/dpkg"
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3

# Holds `lock` as another apt would, until the file `go` exists; it writes "released" to `mark`
# just before it lets go. The test lets go only once setup has said that it waits: a loaded machine
# may take any time to get there, and no clock decides.
hold() { # LOCK MARK GO
  rm -f "$2" "$3"
  "$python" - "$1" "$2" "$3" >"$scratch/holder.out" <<'PY' &
import fcntl, os, sys, time
lock = open(sys.argv[1], "a")
fcntl.lockf(lock, fcntl.LOCK_EX)
print("held", flush=True)
while not os.path.exists(sys.argv[3]):
    time.sleep(0.05)
open(sys.argv[2], "w").write("released")
lock.close()
PY
  holder=$!
  for _ in $(seq 1200); do
    grep -q held "$scratch/holder.out" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "the lock holder did not start"
}

setup() { # WAIT
  status=0
  QM_APT_LOCK_WAIT="$1" "$root/scripts/setup.sh" >"$scratch/out" 2>&1 || status=$?
}

# Each lock in turn: setup waits for it, says so (naming the holder), and goes on once it is free
# (to apt-get's failure to find the packages in these empty lists, which it then says).
for lock in "$scratch/lists/lock" "$scratch/dpkg/lock-frontend"; do
  hold "$lock" "$scratch/released" "$scratch/go"
  QM_APT_LOCK_WAIT=600 "$root/scripts/setup.sh" >"$scratch/out" 2>&1 &
  waiting=$!
  said=0
  for _ in $(seq 3000); do
    if grep -q "holds the package lock" "$scratch/out" 2>/dev/null; then
      said=1
      break
    fi
    kill -0 "$waiting" 2>/dev/null || break
    sleep 0.1
  done
  touch "$scratch/go"
  status=0
  wait "$waiting" || status=$?
  wait "$holder" || true
  holder=""
  [ "$said" -eq 1 ] || fail "setup did not say it waits for $lock: $(cat "$scratch/out")"
  [ "$status" -ne 0 ] || fail "setup succeeded without packages: $(cat "$scratch/out")"
  grep -q "holds the package lock .*waiting for it to finish, at most 10 minutes" "$scratch/out" ||
    fail "setup did not say it waits for $lock: $(cat "$scratch/out")"
  grep -q "(process [0-9]*, python3)" "$scratch/out" || fail "setup did not name the holder: $(cat "$scratch/out")"
  grep -q "the package lock is free; going on" "$scratch/out" || fail "setup did not say it goes on: $(cat "$scratch/out")"
  grep -q "Unable to locate package" "$scratch/out" || fail "apt-get did not go on after $lock: $(cat "$scratch/out")"
done

# Held past the wait: setup gives up, says what to do, and fails.
hold "$scratch/dpkg/lock-frontend" "$scratch/released" "$scratch/never"
setup 1
[ ! -f "$scratch/released" ] || fail "the lock was let go before setup gave up"
[ "$status" -ne 0 ] || fail "setup succeeded while the lock was held: $(cat "$scratch/out")"
grep -q "still holds the package lock after 1s; run this again once it has finished" "$scratch/out" ||
  fail "setup did not say what to do: $(cat "$scratch/out")"
echo "setup waits for the package lock and says so"
