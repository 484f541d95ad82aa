#!/usr/bin/env python3
"""Makes a chain of LEVELS nested folders named "d", each holding one small sparse file. The
deep end lies far past PATH_MAX, so each folder is made relative to the one above.
Usage: makechain.py DIR LEVELS"""
import os
import sys

root, levels = sys.argv[1], int(sys.argv[2])
tmp = root + ".partial"
os.makedirs(tmp)
top = os.open(".", os.O_RDONLY)
os.chdir(tmp)
for i in range(levels):
    with open("f.bin", "wb") as f:
        f.truncate(i % 4096)
    os.mkdir("d")
    os.chdir("d")
os.fchdir(top)
os.rename(tmp, root)
