#!/usr/bin/env python3
"""Regenerates src/Resources/images.qrc from the files in src/Resources/images/."""
import os

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "Resources")
names = sorted(os.listdir(os.path.join(root, "images")))
lines = ["<RCC>", '  <qresource prefix="/">']
lines += [f"    <file>images/{n}</file>" for n in names]
lines += ["  </qresource>", "</RCC>", ""]
with open(os.path.join(root, "images.qrc"), "w") as f:
    f.write("\n".join(lines))
