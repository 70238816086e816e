#!/usr/bin/env python3
"""Times two quodex-convert builds on the same folders, in turn, round after
round (the median of each), so that load falls on both alike:

    folder_times.py BASE_CONVERT NEW_CONVERT ROUNDS FOLDER...

Each run converts a fresh copy of the folder (--to text,markdown -j 2).
Prints a Markdown table: folder, files, base and new seconds, ratio.
"""
import os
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
    t = time.monotonic()
    subprocess.run([convert, "-j", "2", "--to", "text,markdown", d], capture_output=True, env=env)
    return time.monotonic() - t


def main():
    base, new, rounds, folders = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    print("| folder | files | base s | new s | new/base |\n|---|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as work:
        for folder in folders:
            times = {base: [], new: []}
            for _ in range(rounds):
                for c in (base, new):
                    times[c].append(run(c, folder, work))
            b, n = statistics.median(times[base]), statistics.median(times[new])
            files = len([f for f in os.listdir(folder) if os.path.isfile(os.path.join(folder, f))])
            print(f"| {os.path.basename(folder)} | {files} | {b:.2f} | {n:.2f} | {n / b:.2f} |", flush=True)


if __name__ == "__main__":
    main()
