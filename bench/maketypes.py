#!/usr/bin/env python3
"""Makes a tree of FILES empty files, each with an extension of its own (f.x0, f.x1, ...), a
thousand to a folder. Usage: maketypes.py DIR FILES"""
import os
import sys

root, files = sys.argv[1], int(sys.argv[2])
tmp = root + ".partial"
os.makedirs(tmp, exist_ok=True)
for i in range(files):
    folder = os.path.join(tmp, "d%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "f.x%d" % i), "wb").close()
os.rename(tmp, root)
