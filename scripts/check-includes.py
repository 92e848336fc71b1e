#!/usr/bin/env python3
"""Checks the client's layering from its includes of its own headers, each a path from src/
("Platform/QMFoo.h"), quoted or in angle brackets: both forms reach every include root.

Layers, lowest first: platform (src/Platform), foundation (src/Config, src/Expand), common
(src/Class/Common), areas (src/Class/<Area>), start-up (src/AppDelegate, src/main.cpp). A file may
include its own layer and the layers below. Two areas may not include each other, nor may areas
include each other in a longer circle. tests/, bench/ and tools/ may include anything; plugins/
may not include an area. A relative include ("../Class/...", "./QMFoo.h", or a path the compiler
finds beside the including file rather than under src/) is refused: the compiler looks beside the
file first, past the layers' include roots, so such an include would reach any layer. Exits
non-zero with the list of offending includes.
"""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SRC = os.path.join(ROOT, "src")
RANKS = {"platform": 0, "foundation": 1, "common": 2, "area": 3, "startup": 4}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)
SOURCE_EXT = (".h", ".cpp")


def layer_of(path):
    """(layer, area) of a file under src/ or plugins/, or None for files outside the layers."""
    rel = os.path.relpath(path, ROOT).replace(os.sep, "/")
    parts = rel.split("/")
    if parts[0] == "plugins":
        return ("plugin", None)
    if parts[0] != "src":
        return None
    if len(parts) == 2:
        return ("startup", None)  # src/main.cpp
    top = parts[1]
    if top == "Platform":
        return ("platform", None)
    if top in ("Config", "Expand"):
        return ("foundation", None)
    if top == "AppDelegate":
        return ("startup", None)
    if top == "Class" and len(parts) > 3:
        return ("common", None) if parts[2] == "Common" else ("area", parts[2])
    return None


def source_files(*tops):
    for top in tops:
        for d, _, names in os.walk(os.path.join(ROOT, top)):
            for n in names:
                if n.endswith(SOURCE_EXT):
                    yield os.path.join(d, n)


def describe(layer, area):
    return f"area {area}" if layer == "area" else layer


def main():
    by_name = {}
    for f in source_files("src"):
        by_name.setdefault(os.path.basename(f), []).append(f)
    problems = []

    area_edges = {}  # (from area, to area) -> first include seen
    for f in sorted(source_files("src", "plugins")):
        src_layer = layer_of(f)
        if src_layer is None:
            continue
        with open(f, encoding="utf-8") as fh:
            text = fh.read()
        for m in INCLUDE.finditer(text):
            quoted = m.group(1) is not None
            path = m.group(1) if quoted else m.group(2)
            where = f"{os.path.relpath(f, ROOT)}: " + (f'"{path}"' if quoted else f"<{path}>")
            if {".", ".."} & set(path.split("/")):
                problems.append(f"{where} (relative: include it by its path from src/)")
                continue
            target = os.path.join(SRC, path)
            # The compiler takes a quoted include from beside the including file first.
            beside = os.path.normpath(os.path.join(os.path.dirname(f), path))
            if quoted and beside != target and beside.startswith(SRC + os.sep) and os.path.isfile(beside):
                problems.append(f"{where} (found beside the file: include it by its path from src/)")
                continue
            if not os.path.isfile(target):
                if "/" not in path and by_name.get(path):
                    problems.append(f"{where} (include it by its path from src/)")
                continue  # a Qt, system, generated or test header
            dst_layer = layer_of(target)
            if dst_layer is None:
                continue
            (sl, sa), (dl, da) = src_layer, dst_layer
            if sl == "plugin":
                if dl in ("area", "common", "startup"):
                    problems.append(f"{where} (a plugin includes {describe(dl, da)})")
                continue
            if RANKS[dl] > RANKS[sl]:
                problems.append(f"{where} (upward: {describe(sl, sa)} includes {describe(dl, da)})")
            elif sl == "area" and dl == "area" and sa != da:
                area_edges.setdefault((sa, da), where)

    # Areas that reach each other, directly or round a longer circle.
    graph = {}
    for a, b in area_edges:
        graph.setdefault(a, set()).add(b)

    def reaches(start, goal):
        seen, todo = set(), [start]
        while todo:
            n = todo.pop()
            for m in graph.get(n, ()):
                if m == goal:
                    return True
                if m not in seen:
                    seen.add(m)
                    todo.append(m)
        return False

    for (a, b), where in sorted(area_edges.items()):
        if reaches(b, a):
            problems.append(f"{where} (area cycle: {a} includes {b}, and {b} reaches back to {a})")

    if problems:
        print("check-includes: the layering is broken:", file=sys.stderr)
        for p in problems:
            print("  " + p, file=sys.stderr)
        print("Layers, lowest first: Platform, Config and Expand, Class/Common, Class/<Area>, AppDelegate; "
              "a file includes only its own layer and those below, and areas do not include each other "
              "in a circle.", file=sys.stderr)
        return 1
    print("check-includes: no upward include, no area cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
