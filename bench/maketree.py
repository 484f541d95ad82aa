#!/usr/bin/env python3
"""Makes a synthetic tree of sparse files: FANOUT folders per level for the given levels, FILES
files in each deepest folder. Sizes cost no disk space. Usage: maketree.py DIR FILES FANOUT..."""
import os
import random
import sys

root, files, fanouts = sys.argv[1], int(sys.argv[2]), [int(f) for f in sys.argv[3:]]
rng = random.Random(1)
extensions = [".txt", ".jpg", ".bin", ".dat"]


def make(path, levels):
    os.makedirs(path, exist_ok=True)
    if not levels:
        for i in range(files):
            name = os.path.join(path, "file%03d%s" % (i, extensions[i % 4]))
            with open(name, "wb") as f:
                f.truncate(rng.randrange(0, 1 << 20))
        return
    for i in range(levels[0]):
        make(os.path.join(path, "d%03d" % i), levels[1:])


tmp = root + ".partial"
make(tmp, fanouts)
os.rename(tmp, root)
