#!/usr/bin/env python3
"""Makes one wide folder: FOLDERS subfolders holding one small sparse file each (none with
--empty), and FILES empty files directly in it. Usage: makeflat.py DIR FOLDERS FILES [--empty]"""
import os
import sys

root, folders, files = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
empty = sys.argv[4:] == ["--empty"]
tmp = root + ".partial"
os.makedirs(tmp, exist_ok=True)
for i in range(folders):
    folder = os.path.join(tmp, "d%06d" % i)
    os.mkdir(folder)
    if empty:
        continue
    with open(os.path.join(folder, "f.bin"), "wb") as f:
        f.truncate((i * 7919) % (1 << 20))
for i in range(files):
    open(os.path.join(tmp, "file%06d.txt" % i), "wb").close()
os.rename(tmp, root)
