#!/usr/bin/env bash
# Builds the client and the benchmark programs in release mode (into build-bench/), starts the
# sample server on a free loopback port, runs every benchmark RUNS times (5 unless given) and
# prints one table: each figure against its floor, with minimum and median. Not part of the test
# command; nothing here is a pass or a fail.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BENCH_BUILD_DIR:-$root/build-bench}"
runs="${RUNS:-5}"

"$root/scripts/setup.sh"
echo "== building (release) into $build_dir" >&2
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=ON \
  -DQM_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" -j"$(nproc)" --target sample-server qmbench-floor qmbench-homefloor qmbench-startup qmbench-requests \
  qmbench-mapping qmbench-lists qmbench-table -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' >&2 || true
test "${PIPESTATUS[0]}" -eq 0

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Every program runs offscreen (the floor too, so both sides paint the same way), with a fresh
# home per run so no settings, stored login or picture cache carry over from one run to the next.
export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox --disable-dev-shm-usage"
export QT_LOGGING_RULES="qt.qpa.*=false;qt.webenginecontext.debug=false"

"$build_dir/tools/sample-server/sample-server" --port 0 >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
  grep -q "serving" "$work/server.out" 2>/dev/null && break
  sleep 0.05
done
endpoint="$(sed -n 's/^sample-server: serving //p' "$work/server.out" | head -n1)"
[ -n "$endpoint" ] || { echo "the sample server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
export QM_BENCH_ENDPOINT="$endpoint"
echo "== sample server at $endpoint; $runs runs each" >&2

# One run of one program in a fresh home; its figures are appended to results.txt. The client's
# debug log goes to a file, as it would slow the terminal rather than the client.
bench() {
  local name="$1" home
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -m 700 "$home/run"
  if ! HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
      XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" \
      QM_BENCH_T0="$(date +%s%N)" "$build_dir/bench/qmbench-$name" >>"$work/results.txt" 2>>"$work/$name.log"; then
    echo "qmbench-$name failed; its log:" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  fi
  rm -rf "$home"
}

for i in $(seq "$runs"); do
  echo "   run $i of $runs" >&2
  for name in floor homefloor startup requests mapping lists; do
    bench "$name"
  done
done

"$build_dir/bench/qmbench-table" "$work/results.txt"
