#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), passing further arguments to CMake.
# JOBS sets how many compilers run at once (default: one per core), for shared machines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# TARGETS (space-separated) builds only those targets.
target_args=()
for t in ${TARGETS:-}; do target_args+=(--target "$t"); done
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "build: JOBS must be a positive whole number, not \"$jobs\"" >&2
  exit 2
fi
cmake --build "$build_dir" -j"$jobs" "${target_args[@]}" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' || true
test "${PIPESTATUS[0]}" -eq 0
