#!/usr/bin/env python3
"""The text form's time on the corpus, this build against another (the base),
interleaved A B A B ..., wall and CPU (user+sys of the converter and its
helpers), median of the rounds; and the same with --json, which now reads
what each document is apart.

    bench/metadata_time.py NEW/quodex-convert BASE/quodex-convert CORPUS [rounds]
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

FOLDERS = ["pdf", "docx", "odt", "ods", "odp", "pptx", "xlsx", "epub", "html", "rtf"]


def run(cli, folders, extra):
    with tempfile.TemporaryDirectory() as out:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.monotonic()
        subprocess.run([cli, "-j", "2", "--to", "text", "--output-dir", out] + extra + folders,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        wall = time.monotonic() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    new, base, corpus = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    folders = [os.path.join(corpus, f) for f in FOLDERS]
    print("load average before: %.2f %.2f %.2f" % os.getloadavg())
    for label, extra in (("text", []), ("text --json", ["--json"])):
        times = {"new": [], "base": []}
        for _ in range(rounds):
            for name, cli in (("base", base), ("new", new)):
                times[name].append(run(cli, folders, extra))
        med = {k: (statistics.median(w for w, _ in v), statistics.median(c for _, c in v)) for k, v in times.items()}
        print("%-12s base wall %.2f s cpu %.2f s | new wall %.2f s cpu %.2f s | ratio wall %.3f cpu %.3f"
              % (label, med["base"][0], med["base"][1], med["new"][0], med["new"][1],
                 med["new"][0] / med["base"][0], med["new"][1] / med["base"][1]))
    print("load average after: %.2f %.2f %.2f" % os.getloadavg())


if __name__ == "__main__":
    main()
