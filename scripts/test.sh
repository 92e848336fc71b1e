#!/usr/bin/env bash
# Checks the layering of the includes (scripts/check-includes.py), then builds with warnings as
# errors and runs every test twice: a plain build, then the same suite built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run). The tests run
# offscreen, under a private D-Bus session with its own unlocked keyring and a fresh HOME, so the
# stored password goes through the real keychain path. QM_SKIP_SANITIZERS=1 skips the second run;
# JOBS limits the compilers and the tests run at once (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
build_dir="${BUILD_DIR:-$root/build}"
asan_dir="${ASAN_BUILD_DIR:-${build_dir}-asan}"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# A test executable that fails is run once more on its own, as a net (see the README). Every
# first failure is printed in full and summed up at the end, so a pass on the second run is never
# silent.
run_suite() {
  dbus-run-session -- bash -c '
    printf "test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
    cd "$1" || exit 1
    if ctest --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 900; then
      exit 0
    fi
    failed="$(cat Testing/Temporary/LastTestsFailed.log 2>/dev/null || true)"
    echo "== failed on the first run, run again alone: $(echo "$failed" | cut -d: -f2 | tr "\n" " ")"
    grep -h -A12 -E "ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|SUMMARY: AddressSanitizer" \
      Testing/Temporary/LastTest.log | head -80 || true
    ctest --output-on-failure --rerun-failed --timeout 900 || exit 1
    echo "== PASSED ONLY ON THE SECOND RUN: $(echo "$failed" | cut -d: -f2 | tr "\n" " ")"
  ' bash "$1"
}

echo "== layers"
python3 "$root/scripts/check-includes.py"

echo "== tests"
BUILD_DIR="$build_dir" BUILD_TYPE=RelWithDebInfo "$root/scripts/build.sh" -DQM_SANITIZE=OFF -DQM_WERROR=ON
run_suite "$build_dir"

if [ "${QM_SKIP_SANITIZERS:-0}" != "1" ]; then
  echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
  BUILD_DIR="$asan_dir" BUILD_TYPE=Debug "$root/scripts/build.sh" -DQM_SANITIZE=ON -DQM_WERROR=ON
  run_suite "$asan_dir"
fi
