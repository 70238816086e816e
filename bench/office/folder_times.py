#!/usr/bin/env python3
"""Times two quodex-convert builds on the same folders, in turn, round after
round (the median of each), so that load falls on both alike:

    folder_times.py BASE_CONVERT NEW_CONVERT ROUNDS FOLDER...

Each run converts a fresh copy of the folder (--to text,markdown -j 2).
Prints a Markdown table: folder, files, base and new seconds, ratio, and
the same for CPU time (user + sys of the converter and its helpers).
"""
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(convert, folder, work):
    d = os.path.join(work, "copy")
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(folder, d)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.monotonic()
    subprocess.run([convert, "-j", "2", "--to", "text,markdown", d], capture_output=True, env=env)
    wall = time.monotonic() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    base, new, rounds, folders = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    print("| folder | files | base s | new s | new/base | base CPU s | new CPU s | CPU new/base |\n"
          "|---|---:|---:|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as work:
        for folder in folders:
            times = {base: [], new: []}
            for _ in range(rounds):
                for c in (base, new):
                    times[c].append(run(c, folder, work))
            b, n = (statistics.median(w for w, _ in times[c]) for c in (base, new))
            bc, nc = (statistics.median(u for _, u in times[c]) for c in (base, new))
            files = len([f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f))])
            print(f"| {os.path.basename(folder)} | {files} | {b:.2f} | {n:.2f} | {n / b:.2f} "
                  f"| {bc:.2f} | {nc:.2f} | {nc / bc:.2f} |", flush=True)


if __name__ == "__main__":
    main()
