#!/usr/bin/env python3
"""Runs commands in turns (round-robin, so drift hits all alike) with the page cache warm and
prints each one's median wall and CPU seconds (with DIRWEIGHT_COLD set, the page cache is
dropped before each run instead), peak RSS and ratio to its floor. A command that prints a line
"scan seconds: S" is timed by that S (its own start-up left out); one that prints
"longest stall ms: M" also gets the median of M, the longest its GUI thread left events waiting. Peak RSS below
the measuring Python's own size reads as that size.
Usage: measure.py ROUNDS < list, one command a line: NAME<TAB>FLOOR-NAME<TAB>shell words..."""
import os
import shlex
import statistics
import subprocess
import sys
import time

rounds = int(sys.argv[1])
commands = []
for line in sys.stdin:
    if line.strip():
        name, floor, words = line.rstrip("\n").split("\t")
        commands.append((name, floor, shlex.split(words)))


cold = bool(os.environ.get("DIRWEIGHT_COLD"))


def run(argv):
    if cold:
        os.sync()
        with open("/proc/sys/vm/drop_caches", "w") as caches:
            caches.write("3\n")
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("failed: %s" % " ".join(argv))
    stall = None
    for line in out.decode(errors="replace").splitlines():
        if line.startswith("scan seconds: "):
            wall = float(line.split(": ")[1])
        if line.startswith("longest stall ms: "):
            stall = float(line.split(": ")[1])
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, stall


for _, _, argv in [] if cold else commands:  # warm the page cache and the dentry cache
    run(argv)
results = {name: [] for name, _, _ in commands}
for _ in range(rounds):
    for name, _, argv in commands:
        results[name].append(run(argv))

medians = {name: [statistics.median(r[k] for r in runs) for k in range(3)] for name, runs in results.items()}
print("%-28s %9s %9s %10s %8s" % ("command", "wall s", "cpu s", "peak MiB", "x floor"))
for name, floor, _ in commands:
    wall, cpu, rss = medians[name]
    ratio = wall / medians[floor][0] if floor in medians else float("nan")
    print("%-28s %9.3f %9.3f %10.1f %8.2f" % (name, wall, cpu, rss, ratio))
for name, _, _ in commands:
    stalls = [r[3] for r in results[name] if r[3] is not None]
    if stalls:
        print("%s: longest GUI stall %.0f ms (median)" % (name, statistics.median(stalls)))
