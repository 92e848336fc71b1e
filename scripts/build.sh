#!/usr/bin/env bash
# Configures and builds into BUILD_DIR (default build/), passing further arguments to CMake.
# JOBS sets how many compilers run at once (default: one per core), for shared machines.
# It says what it is doing: configuring, then one percentage of the whole build that only grows
# (on a terminal in place, with the step under way).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "build: the first build compiles everything into $build_dir and takes several minutes; later ones only what changed"
  echo "build: configuring (finding Qt and the other libraries)"
fi
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@" >/dev/null
jobs="${JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "build: JOBS must be a positive whole number, not \"$jobs\"" >&2
  exit 2
fi

# TARGETS (space-separated) builds only those targets, one after another. Make counts each one's
# percentage from 0; its steps (progress marks) weigh them into one figure for the whole build.
read -r -a targets <<<"${TARGETS:-all}"
weights=()
for t in "${targets[@]}"; do
  if [ "$t" = all ]; then
    w="$(cat "$build_dir/CMakeFiles/progress.marks" 2>/dev/null || echo 1)"
  else
    w="$(awk -v t="/$t.dir/rule:" 'index($0, t) { getline; print $NF; exit }' "$build_dir/CMakeFiles/Makefile2" 2>/dev/null)"
  fi
  [[ "${w:-}" =~ ^[0-9]+$ ]] && [ "$w" -gt 0 ] || w=1
  weights+=("$w")
done
total=0
for w in "${weights[@]}"; do total=$((total + w)); done

tty=0
if [ -t 1 ]; then tty=1; fi
# Debian's awk (mawk) reads a pipe a buffer at a time, so make's lines would come in bursts minutes
# apart; its -W interactive reads each line as it comes. Other awks do that anyway, and warn of
# the option they do not know, so it is given only where it passes without a word.
line_awk=(awk)
if said="$(awk -W interactive 'BEGIN { }' </dev/null 2>&1)" && [ -z "$said" ]; then
  line_awk=(awk -W interactive)
fi
# Each target starts where the ones before it ended, so the figure never goes back.
done_weight=0
last=$((${#targets[@]} - 1))
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  args=()
  [ "$t" = all ] || args=(--target "$t")
  # The compiler's own lines (warnings, errors) show in full; of make's progress lines only each
  # new percentage, and on a terminal the step under way, in place.
  cmake --build "$build_dir" -j"$jobs" "${args[@]}" -- --no-print-directory 2>&1 |
    "${line_awk[@]}" -v tty="$tty" -v before="$done_weight" -v weight="${weights[$i]}" -v total="$total" \
      -v open="$([ "$tty" = 1 ] && [ "$i" -gt 0 ] && echo 1 || echo 0)" -v last="$([ "$i" = "$last" ] && echo 1 || echo 0)" '
      BEGIN { shown = -1 }
      /^\[ *[0-9]+%\]/ {
        p = $0; sub(/^\[ */, "", p); sub(/%.*/, "", p)
        step = $0; sub(/^\[ *[0-9]+%\] /, "", step)
        if (step ~ /^Building [A-Z]+ object /) {
          n = step; sub(/\.dir\/.*/, "", n); sub(/.*\//, "", n)
          what = "compiling " n
        } else if (step ~ /^Linking /) {
          n = step; sub(/.* /, "", n); sub(/.*\//, "", n)
          what = "linking " n
        } else if (step ~ /^Automatic (MOC|RCC)/) {
          n = step; sub(/.* /, "", n)
          what = "generating the Qt code of " n
        } else if (step ~ /^Built target /) {
          what = ""
        }
        p = int((before + weight * p / 100) * 100 / total)
        # Parallel jobs print their percentages out of order: the figure never goes back.
        if (p < shown) p = shown
        if (tty) { printf "\rbuild: %3d%% %s\033[K", p, what; open = 1 }
        else if (p != shown) printf "build: %d%%\n", p
        shown = p
        fflush()
        next
      }
      { if (open) { printf "\n"; open = 0 } print; fflush() }
      END { if (open && last) printf "\rbuild: %3d%%\033[K\n", shown }'
  status="${PIPESTATUS[0]}"
  if [ "$status" -ne 0 ]; then
    exit "$status"
  fi
  done_weight=$((done_weight + weights[i]))
done
