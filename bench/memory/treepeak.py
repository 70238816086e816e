#!/usr/bin/env python3
"""Peak memory of a command and every process it starts, together.

    treepeak.py [--interval S] [--json FILE] -- COMMAND [ARG...]

GNU time's %M (and getrusage(RUSAGE_CHILDREN), which it reads) is the
largest single process of the tree, not their sum: for quodex-convert that
leaves out the quodex-extract helpers that read the PDF. So this samples
/proc every S seconds (default 0.002) while the command runs, and over every
process whose parent chain leads to the command it reports:

- sum_hwm_kb: the sum of each process's own peak (VmHWM, the kernel's high
  water mark, monotonic, so a sample taken late still holds an earlier peak).
  What a process gains after its last sample is not seen, except for the
  largest one: its exact peak (below) replaces its sampled one. Processes that never lived at the same time are
  added all the same: an upper bound on what the tree held at one moment.
- peak_rss_kb: the largest sum of VmRSS seen in one sample: what the tree
  held at once, as far as the samples caught it (a lower bound).
- peak_pss_kb: the same with PSS (smaps_rollup), which shares a library's
  pages among the processes that map it instead of counting them in each.
- maxrss_kb: the largest single process's exact peak, ru_maxrss as GNU
  time reports it; the command runs under /usr/bin/time for that, since a
  child of this Python process would start its count with the interpreter's
  own 15 MiB, copied by fork (or shared by vfork) and counted before exec.

Prints one line of JSON (also to FILE). Standard library only; Linux only.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile
import time


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return b""


def ppid_of(pid):
    stat = read("/proc/%d/stat" % pid)
    # "pid (comm) state ppid ...": comm may hold spaces and brackets.
    end = stat.rfind(b")")
    if end < 0:
        return None, ""
    fields = stat[end + 2:].split()
    comm = stat[stat.find(b"(") + 1:end].decode(errors="replace")
    return (int(fields[1]) if len(fields) > 1 else None), comm


def status_kb(pid):
    """VmRSS, VmHWM and the name (after exec: a helper starts as a copy of its parent)."""
    rss = hwm = None
    name = ""
    for line in read("/proc/%d/status" % pid).splitlines():
        if line.startswith(b"Name:"):
            name = line.split(None, 1)[1].decode(errors="replace") if len(line.split()) > 1 else ""
        elif line.startswith(b"VmRSS:"):
            rss = int(line.split()[1])
        elif line.startswith(b"VmHWM:"):
            hwm = int(line.split()[1])
    return rss, hwm, name


def pss_kb(pid):
    for line in read("/proc/%d/smaps_rollup" % pid).splitlines():
        if line.startswith(b"Pss:"):
            return int(line.split()[1])
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--interval", type=float, default=0.002)
    ap.add_argument("--json")
    ap.add_argument("command", nargs=argparse.REMAINDER)
    args = ap.parse_args()
    cmd = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not cmd:
        ap.error("no command")

    parents = {}  # pid -> (ppid, comm), read once per pid
    procs = {}  # pid in the tree -> {"comm", "hwm_kb"}
    peak_rss = peak_pss = 0
    samples = 0
    start = time.perf_counter()
    timed = tempfile.NamedTemporaryFile(prefix="treepeak-", suffix=".rss")
    timed.close()
    gnu_time = os.path.exists("/usr/bin/time")
    if gnu_time:
        cmd = ["/usr/bin/time", "-f", "%M", "-o", timed.name, "--"] + cmd
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL)
    root = child.pid
    status = None
    while True:
        pids = [int(p) for p in os.listdir("/proc") if p.isdigit()]
        for p in pids:
            if p not in parents:
                parents[p] = ppid_of(p)
        tree = []
        for p in pids:
            q, hops = p, 0
            while q is not None and q != root and hops < 64:
                q, hops = parents.get(q, (None, ""))[0], hops + 1
            if q == root:
                tree.append(p)
        rss_sum = pss_sum = 0
        for p in tree:
            if gnu_time and p == root:
                continue
            rss, hwm, name = status_kb(p)
            if rss is None:  # gone, or a zombie not yet reaped
                continue
            entry = procs.setdefault(p, {"comm": name, "hwm_kb": 0})
            entry["comm"] = name or entry["comm"]
            entry["hwm_kb"] = max(entry["hwm_kb"], hwm or 0)
            rss_sum += rss
            pss_sum += pss_kb(p) or 0
        peak_rss, peak_pss = max(peak_rss, rss_sum), max(peak_pss, pss_sum)
        samples += 1
        pid, st, usage = os.wait4(root, os.WNOHANG)
        if pid == root:
            status = st
            break
        time.sleep(args.interval)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    maxrss = usage.ru_maxrss
    if gnu_time:
        try:
            with open(timed.name) as f:
                maxrss = int(f.read().split()[-1])
        except (OSError, ValueError, IndexError):
            maxrss = 0
        cmd = cmd[6:]
    os.unlink(timed.name)
    # The exact peak of the largest process stands for the largest sampled
    # one, which the samples may have caught short.
    hwms = [e["hwm_kb"] for e in procs.values()]
    sum_hwm = sum(hwms) - max(hwms, default=0) + max(max(hwms, default=0), maxrss)
    result = {
        "command": cmd,
        "exit": child.returncode,
        "seconds": round(seconds, 4),
        "samples": samples,
        "processes": [{"pid": p, **e} for p, e in sorted(procs.items())],
        "sum_hwm_kb": sum_hwm,
        "peak_rss_kb": peak_rss,
        "peak_pss_kb": peak_pss,
        "maxrss_kb": maxrss,
    }
    text = json.dumps(result)
    if args.json:
        with open(args.json, "w") as f:
            f.write(text + "\n")
    print(text)
    return 0 if child.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
