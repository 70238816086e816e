#!/usr/bin/env python3
"""Times several commands in turn, round after round, so that whatever else
the machine does falls on all of them alike (hyperfine would time one
command's runs back to back, and a build starting next door would land on
one row only).

    timer.py --runs N [--out FILE.tsv] LIST.tsv

LIST has one command a line: SLUG<TAB>HOW<TAB>COMMAND, run by bash -c in the
environment given. HOW is "wall" (the time from start to exit) or "self"
(the command times itself: the first field of the last line it prints is
its seconds, as bench_window prints them). Each round starts one command
further along, so no command always follows the same one.

Writes SLUG<TAB>MEDIAN<TAB>STDDEV<TAB>RUNS<TAB>CPU<TAB>EXITS, CPU being the
mean user + system seconds of the whole process tree (wait4 counts every
descendant that was waited for), EXITS the exit statuses seen, comma-joined
("?" for a self-timed run that printed no time). A status other than 0 is
not an error by itself: quodex-convert exits 1 when a document fails.
"""
import argparse
import os
import statistics
import subprocess
import sys
import time


def run(how, cmd):
    start = time.perf_counter()
    p = subprocess.Popen(["bash", "-c", cmd], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE if how == "self" else subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL)
    out = p.stdout.read() if how == "self" else b""
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    p.returncode = os.waitstatus_to_exitcode(status)
    if how == "self":
        lines = out.decode(errors="replace").strip().splitlines()
        try:
            wall = float(lines[-1].split()[0])
        except (IndexError, ValueError):
            return None, usage.ru_utime + usage.ru_stime, "?"
    return wall, usage.ru_utime + usage.ru_stime, str(p.returncode)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, required=True)
    ap.add_argument("--out")
    ap.add_argument("listing")
    args = ap.parse_args()
    commands = []
    with open(args.listing, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                slug, how, cmd = line.rstrip("\n").split("\t", 2)
                commands.append((slug, how, cmd))
    walls = {s[0]: [] for s in commands}
    cpus = {s[0]: [] for s in commands}
    exits = {s[0]: set() for s in commands}
    for r in range(args.runs):
        for i in range(len(commands)):
            slug, how, cmd = commands[(r + i) % len(commands)]
            wall, cpu, status = run(how, cmd)
            exits[slug].add(status)
            if wall is not None:
                walls[slug].append(wall)
            cpus[slug].append(cpu)
    lines = []
    for slug, _, _ in commands:
        w = walls[slug]
        lines.append("%s\t%.6f\t%.6f\t%d\t%.6f\t%s" % (
            slug, statistics.median(w) if w else float("nan"), statistics.stdev(w) if len(w) > 1 else 0.0,
            len(w), statistics.mean(cpus[slug]) if cpus[slug] else 0.0, ",".join(sorted(exits[slug]))))
    text = "\n".join(lines) + "\n"
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    sys.stdout.write(text)


if __name__ == "__main__":
    main()
