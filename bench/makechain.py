#!/usr/bin/env python3
"""Makes a chain of LEVELS nested folders whose names are LENGTH bytes long (1 unless given),
one small sparse file in each. Its paths pass PATH_MAX soon, so it is made one level at a time
from the level above.
Usage: makechain.py DIR LEVELS [LENGTH]"""
import os
import sys

root, levels = sys.argv[1], int(sys.argv[2])
length = int(sys.argv[3]) if len(sys.argv) > 3 else 1
tmp = root + ".partial"
os.makedirs(tmp, exist_ok=True)
name = "n" * length
fd = os.open(tmp, os.O_RDONLY | os.O_DIRECTORY)
for level in range(levels):
    os.mkdir(name, dir_fd=fd)
    below = os.open(name, os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = below
    with open(os.open("f.bin", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd), "wb") as f:
        f.truncate(level % 1000 + 1)
os.close(fd)
os.rename(tmp, root)
