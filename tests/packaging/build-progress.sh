#!/usr/bin/env bash
# The build's progress (scripts/build.sh) shows each line of make's as it comes, under every awk
# the machine has: a make that printed one step and waits for it to be seen must see it while it
# waits. Debian's own awk (mawk) held a pipe's lines until its buffer filled, so the first build
# said nothing for minutes, then jumped. The figure only grows, however make's jobs print theirs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
# How long make waits for its line to be seen, in seconds.
limit=60

# A cmake that configures nothing and builds one step: it prints the step's line, then waits until
# the test has seen it (or gives up), then ends the build.
mkdir -p "$scratch/bin"
cat >"$scratch/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
[ "$1" = --build ] || exit 0
echo "[ 40%] Building CXX object src/CMakeFiles/qmplatform.dir/Platform/QMLog.cpp.o"
for _ in $(seq $((LIMIT * 10))); do
  [ -e "$SEEN" ] && break
  sleep 0.1
done
[ -e "$SEEN" ] || echo "make: the step was not seen while make waited"
# Parallel jobs print their percentages out of order: the figure shown never goes back.
echo "[ 35%] Built target qmlog"
echo "[100%] Built target qmplatform"
CMAKE
chmod +x "$scratch/bin/cmake"

awks=()
for a in awk mawk gawk original-awk busybox; do
  command -v "$a" >/dev/null || continue
  [ "$a" != busybox ] || busybox awk 'BEGIN { }' 2>/dev/null || continue
  awks+=("$a")
done

for a in "${awks[@]}"; do
  # The awk under test is the one build.sh finds as `awk`.
  rm -rf "$scratch/awk" "$scratch/seen" "$scratch/out"
  mkdir "$scratch/awk"
  if [ "$a" = busybox ]; then
    printf '#!/bin/sh\nexec busybox awk "$@"\n' >"$scratch/awk/awk"
    chmod +x "$scratch/awk/awk"
  else
    ln -s "$(command -v "$a")" "$scratch/awk/awk"
  fi
  PATH="$scratch/awk:$scratch/bin:$PATH" LIMIT="$limit" SEEN="$scratch/seen" BUILD_DIR="$scratch/build" \
    bash "$root/scripts/build.sh" >"$scratch/out" 2>&1 &
  build=$!
  while kill -0 "$build" 2>/dev/null; do
    if grep -qx "build: 40%" "$scratch/out"; then
      touch "$scratch/seen"
      break
    fi
    sleep 0.1
  done
  wait "$build" || fail "$a: the build failed: $(cat "$scratch/out")"
  ! grep -q "not seen while make waited" "$scratch/out" || fail "$a: the step came only when make ended: $(cat "$scratch/out")"
  grep -qx "build: 100%" "$scratch/out" || fail "$a: no end of the build: $(cat "$scratch/out")"
  ! grep -qx "build: 35%" "$scratch/out" || fail "$a: the figure went back: $(cat "$scratch/out")"
  ! grep -Eqi "ignored|unrecognized|unknown option" "$scratch/out" || fail "$a: the awk had something to say: $(cat "$scratch/out")"
done
echo "the build shows each step as it comes under ${awks[*]}"
