#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), passing further arguments to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# TARGETS (space-separated) builds only those targets.
target_args=()
for t in ${TARGETS:-}; do target_args+=(--target "$t"); done
cmake --build "$build_dir" -j"$(nproc)" "${target_args[@]}" -- --no-print-directory 2>&1 | grep -vE '^\[ *[0-9]+%\]' || true
test "${PIPESTATUS[0]}" -eq 0
