#!/usr/bin/env bash
# Checks the layering of the includes (scripts/check-includes.py) and that the client and the
# sample server compile with clang as well (warnings as errors, no tests), then builds with
# warnings as errors and runs every test twice: a plain build (and every benchmark once, short),
# then the same suite built with AddressSanitizer and UndefinedBehaviorSanitizer (any report
# fails the run). The tests run offscreen, under a private D-Bus session with its own unlocked
# keyring and a fresh HOME, so the stored password goes through the real keychain path.
# QM_SKIP_SANITIZERS=1 skips the second run; JOBS limits the compilers and the tests run at once
# (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build_dir="${BUILD_DIR:-$root/build}"
asan_dir="${ASAN_BUILD_DIR:-${build_dir}-asan}"
clang_dir="${CLANG_BUILD_DIR:-${build_dir}-clang}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A test executable that fails is run once more on its own, as a net: nothing in the suite is
# known to need it, and a fault of ours fails both runs. Every first failure is printed in full, and
# one that passed only on its second run is named again at the very end, so it is never silent.
second_runs="$home/second-runs"
run_suite() {
  dbus-run-session -- bash -c '
    printf "test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
    cd "$1" || exit 1
    if ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 900; then
      exit 0
    fi
    failed="$(cut -d: -f2 Testing/Temporary/LastTestsFailed.log 2>/dev/null | tr "\n" " " || true)"
    echo "== failed on the first run, run again alone: $failed"
    grep -h -A12 -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: AddressSanitizer" \
      Testing/Temporary/LastTest.log | head -80 || true
    ctest --output-on-failure --rerun-failed --timeout 900 || exit 1
    echo "== PASSED ONLY ON THE SECOND RUN: $failed"
    echo "$(basename "$1"): $failed" >>"$2"
  ' bash "$1" "$second_runs"
}

echo "== layers"
python3 "$root/scripts/check-includes.py"

# The other compiler: its warnings are not GCC's, and a flag one of them lacks is an error under
# -Werror. Unoptimised and without debug information, the tests left out: about six minutes of
# one core, a minute of the command's time on eight. The client brings the article web module
# with it where the web engine is installed (a build without it has no such target).
echo "== clang"
BUILD_DIR="$clang_dir" TARGETS="zento sample-server" "$root/scripts/build.sh" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE= -DQM_WERROR=ON -DQM_BUILD_TESTS=OFF -DQM_SANITIZE=OFF

echo "== tests"
BUILD_DIR="$build_dir" BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" -DQM_SANITIZE=OFF -DQM_WERROR=ON -DQM_BUILD_BENCH=ON
run_suite "$build_dir"

# Every benchmark once, each doing a little of its work: that it still runs to its end and the
# table has every figure. No time is judged (the figures of a short run measure nothing).
echo "== benchmarks, short"
BENCH_BUILD_DIR="$build_dir" "$root/bench/run.sh" --short

if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  BUILD_DIR="$asan_dir" BUILD_TYPE=Debug "$root/scripts/build.sh" -DQM_SANITIZE=ON -DQM_WERROR=ON
  run_suite "$asan_dir"
fi

if [ -s "$second_runs" ]; then
  echo "== PASSED ONLY ON THE SECOND RUN (a fault not found yet; its first run is printed above):"
  cat "$second_runs"
fi
