#!/usr/bin/env bash
# The build elsewhere, configured in scratch folders with Qt's optional parts hidden: the client
# alone needs neither Qt HttpServer, nor Qt Test, nor the web engine; without the web engine the
# targets the test command's clang step builds all exist.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}
# Configures into $1 with the rest of the arguments; prints the targets it makes.
targets() {
  local dir="$scratch/$1"
  shift
  cmake -S "$root" -B "$dir" "$@" >"$dir.log" 2>&1 || fail "configure $*: $(tail -n 20 "$dir.log")"
  cmake --build "$dir" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p'
}
has() { grep -qx "$2" <<<"$1"; }

hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6HttpServer=ON -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6WebEngineWidgets=ON)
made="$(targets alone -DQM_BUILD_TESTS=OFF "${hidden[@]}")"
has "$made" zento || fail "the client alone makes no zento"
! has "$made" sample-server || fail "a sample server without Qt HttpServer"
! has "$made" qmarticleweb || fail "an article module without the web engine"

# The clang step's configuration, on a machine without the web engine.
made="$(targets noweb -DQM_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6WebEngineWidgets=ON)"
clang_targets="$(sed -n 's/.*clang_dir.*TARGETS="\([^"]*\)".*/\1/p' "$root/scripts/test.sh")"
[ -n "$clang_targets" ] || fail "no clang step found in scripts/test.sh"
for t in $clang_targets; do
  has "$made" "$t" || fail "the clang step builds $t, which a build without the web engine does not make"
done
echo "the client configures alone; the clang step's targets exist without the web engine"
