#!/usr/bin/env bash
# Builds the client and the benchmark programs in release mode (into build-bench/), starts the
# sample server on a free loopback port, runs every benchmark RUNS times (5 unless given) and
# prints one table: each figure against its floor, with minimum and median. No figure is a pass or
# a fail.
#
# --short is the test command's check that the benchmarks still run: every program once, each
# doing a little of its work (QM_BENCH_SHORT=1), in an existing build (BENCH_BUILD_DIR, by default
# build/; the benchmark programs are added to it). It fails when a program fails or the table
# lacks a figure, never on a time: its figures measure nothing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
short=0
if [ "${1:-}" = "--short" ]; then
  short=1
fi

if [ "$short" = 1 ]; then
  build_dir="${BENCH_BUILD_DIR:-$root/build}"
  runs=1
  export QM_BENCH_SHORT=1
  if ! grep -qx 'QM_BUILD_BENCH:BOOL=ON' "$build_dir/CMakeCache.txt" 2>/dev/null; then
    cmake -S "$root" -B "$build_dir" -DQM_BUILD_BENCH=ON >/dev/null
  fi
else
  build_dir="${BENCH_BUILD_DIR:-$root/build-bench}"
  runs="${RUNS:-5}"
  "$root/scripts/setup.sh"
  echo "== building (release) into $build_dir" >&2
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQM_BUILD_TESTS=OFF -DQM_BUILD_BENCH=ON \
    -DQM_SANITIZE=OFF >/dev/null
fi
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" --target sample-server qmbench-floor qmbench-homefloor qmbench-startup qmbench-requests \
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
# Waited for as long as it runs (a minute at most: a loaded machine starts it slowly).
for _ in $(seq 1200); do
  grep -q "serving" "$work/server.out" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || break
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

if [ "$short" = 1 ]; then
  echo "== short run: every benchmark once, each doing a little of its work; these figures measure nothing"
  "$build_dir/bench/qmbench-table" --check "$work/results.txt"
else
  "$build_dir/bench/qmbench-table" "$work/results.txt"
fi
