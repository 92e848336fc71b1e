#!/usr/bin/env bash
# The layering check (scripts/check-includes.py) on a scratch tree of a few files: a tree that keeps
# the layers passes; each way round them is refused and named, in quotes or angle brackets (both
# reach every include root), the relative ones included (the compiler finds those beside the
# including file, past the layers' include roots).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "$*" >&2
  exit 1
}

tree="$scratch/tree"
mkdir -p "$tree/scripts" "$tree/src/Platform/Kits" "$tree/src/Config" "$tree/src/Class/My/M" "$tree/src/Class/Gift/C" \
  "$tree/src/Class/Game/C" "$tree/plugins/web"
cp "$root/scripts/check-includes.py" "$tree/scripts/"
printf '#pragma once\n' >"$tree/src/Platform/QMLow.h"
printf '#pragma once\n' >"$tree/src/Platform/Kits/QMKit.h"
printf '#pragma once\n#include "Platform/QMLow.h"\n' >"$tree/src/Config/QMMiddle.h"
printf '#pragma once\n#include "Config/QMMiddle.h"\n' >"$tree/src/Class/My/M/QMLoignModel.h"
printf '#pragma once\n#include "Class/My/M/QMLoignModel.h"\n' >"$tree/src/Class/Gift/C/QMGift.h"
printf '#pragma once\n' >"$tree/src/Class/Game/C/QMGame.h"
printf '#pragma once\n#include "Platform/QMLow.h"\n' >"$tree/plugins/web/QMPlugin.h"
printf '#include "QMPlugin.h"\n#include <QWidget>\n#include "moc_QMPlugin.cpp"\n' >"$tree/plugins/web/QMPlugin.cpp"
printf '#include "Platform/QMLow.h"\n#include <Platform/Kits/QMKit.h>\n#include <QObject>\n' >"$tree/src/Platform/QMLow.cpp"

check() {
  python3 "$tree/scripts/check-includes.py" >"$scratch/out" 2>&1
}
check || fail "a layered tree is refused: $(cat "$scratch/out")"

# Each row: the file, a line added to it, and what the refusal must say.
while IFS='|' read -r file line said; do
  cp "$tree/$file" "$scratch/kept"
  printf '%s\n' "$line" >>"$tree/$file"
  if check; then
    fail "$file: $line passed the check"
  fi
  grep -qF -- "$said" "$scratch/out" || fail "$file: $line: the check says $(cat "$scratch/out"), not $said"
  cp "$scratch/kept" "$tree/$file"
done <<'ROWS'
src/Platform/QMLow.cpp|#include "Class/My/M/QMLoignModel.h"|src/Platform/QMLow.cpp: "Class/My/M/QMLoignModel.h" (upward: platform includes area My)
src/Platform/QMLow.cpp|#include <Class/My/M/QMLoignModel.h>|src/Platform/QMLow.cpp: <Class/My/M/QMLoignModel.h> (upward: platform includes area My)
src/Config/QMMiddle.h|  #  include   <Class/My/M/QMLoignModel.h>|src/Config/QMMiddle.h: <Class/My/M/QMLoignModel.h> (upward: foundation includes area My)
src/Platform/QMLow.cpp|#include "../Class/My/M/QMLoignModel.h"|src/Platform/QMLow.cpp: "../Class/My/M/QMLoignModel.h" (relative
src/Platform/QMLow.cpp|#include "./QMLow.h"|src/Platform/QMLow.cpp: "./QMLow.h" (relative
src/Platform/QMLow.cpp|#include <../Config/QMMiddle.h>|src/Platform/QMLow.cpp: <../Config/QMMiddle.h> (relative
src/Platform/QMLow.cpp|#include "Kits/QMKit.h"|src/Platform/QMLow.cpp: "Kits/QMKit.h" (found beside the file
src/Platform/QMLow.cpp|#include "QMLow.h"|src/Platform/QMLow.cpp: "QMLow.h" (found beside the file
src/Config/QMMiddle.h|#include "QMKit.h"|src/Config/QMMiddle.h: "QMKit.h" (include it by its path from src/)
src/Config/QMMiddle.h|#include <QMKit.h>|src/Config/QMMiddle.h: <QMKit.h> (include it by its path from src/)
plugins/web/QMPlugin.h|#include "../../src/Platform/QMLow.h"|plugins/web/QMPlugin.h: "../../src/Platform/QMLow.h" (relative
plugins/web/QMPlugin.h|#include "Class/Game/C/QMGame.h"|(a plugin includes area Game)
plugins/web/QMPlugin.h|#include <Class/Game/C/QMGame.h>|plugins/web/QMPlugin.h: <Class/Game/C/QMGame.h> (a plugin includes area Game)
ROWS
# Two areas may not include each other, whichever form either include takes.
printf '#include "Class/Game/C/QMGame.h"\n' >>"$tree/src/Class/Gift/C/QMGift.h"
check || fail "one area including another is refused: $(cat "$scratch/out")"
for back in '#include "Class/Gift/C/QMGift.h"' '#include <Class/Gift/C/QMGift.h>'; do
  cp "$tree/src/Class/Game/C/QMGame.h" "$scratch/kept"
  printf '%s\n' "$back" >>"$tree/src/Class/Game/C/QMGame.h"
  if check; then
    fail "a circle of two areas passed the check: $back"
  fi
  grep -qF "(area cycle: Game includes Gift" "$scratch/out" || fail "the circle, $back: $(cat "$scratch/out")"
  cp "$scratch/kept" "$tree/src/Class/Game/C/QMGame.h"
done
echo "the layering check refuses every include round the layers"
