#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), passing further arguments to CMake.
# JOBS sets how many compilers run at once (default: one per core), for shared machines.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "build: the first build compiles everything into $build_dir and takes several minutes; later ones only what changed"
fi
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
# TARGETS (space-separated) builds only those targets.
target_args=()
for t in ${TARGETS:-}; do target_args+=(--target "$t"); done
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "build: JOBS must be a positive whole number, not \"$jobs\"" >&2
  exit 2
fi
# The compiler's own lines (warnings, errors) show in full; of make's progress lines only each new
# percentage, in place on a terminal.
tty=0
if [ -t 1 ]; then tty=1; fi
cmake --build "$build_dir" -j"$jobs" "${target_args[@]}" -- --no-print-directory 2>&1 |
  awk -v tty="$tty" '
    /^\[ *[0-9]+%\]/ {
      p = $0; sub(/^\[ */, "", p); sub(/%.*/, "", p)
      if (p != last) {
        last = p
        if (tty) { printf "\rbuild: %3d%%", p; open = 1 } else printf "build: %d%%\n", p
        fflush()
      }
      next
    }
    { if (open) { printf "\n"; open = 0 } print; fflush() }
    END { if (open) printf "\n" }'
test "${PIPESTATUS[0]}" -eq 0
