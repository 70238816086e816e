#!/usr/bin/env python3
"""Turns the measurements of bench/run into the Markdown report.

Reads the results table that bench/run wrote (one row per tool and workload:
mean wall time, peak RSS, where its text files are), scores those files with
quality.py against the generated truth, and prints the tables and the check of
each performance target. Standard library only.
"""

import argparse
import csv
import datetime
import glob
import json
import os
import platform
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import quality  # noqa: E402

WORKLOADS = [
    ("pdf", "PDF folder"),
    ("realpdf", "Real PDF folder"),
    ("book", "The book (one long PDF)"),
    ("docx", "DOCX folder"),
    ("bigdocx", "The long DOCX"),
    ("realdocx", "Real DOCX folder"),
    ("onepdf", "One small PDF, the whole process"),
    ("window", "The window on the real PDF folder"),
]
# Levenshtein over a whole book would take hours in Python; those get word F1 only.
WITH_LEV = {"pdf", "docx"}


def sh(*cmd):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, check=False).stdout.strip()
    except OSError:
        return ""


def machine():
    cpu = ""
    try:
        with open("/proc/cpuinfo") as f:
            cpu = next((l.split(":", 1)[1].strip() for l in f if l.startswith("model name")), "")
    except OSError:
        pass
    mem = ""
    try:
        with open("/proc/meminfo") as f:
            kb = int(next(l for l in f if l.startswith("MemTotal")).split()[1])
            mem = "%.0f GiB" % (kb / 1024 / 1024)
    except (OSError, StopIteration):
        pass
    osname = ""
    try:
        with open("/etc/os-release") as f:
            osname = next((l.split("=", 1)[1].strip().strip('"') for l in f if l.startswith("PRETTY_NAME")), "")
    except OSError:
        pass
    return "%s, %d cores, %s, %s, Linux %s" % (cpu or platform.processor(), os.cpu_count() or 0, mem, osname, platform.release())


def versions():
    pkgs = ["poppler-utils", "libpoppler-qt5-1", "mupdf-tools", "python3-pdfminer", "pandoc", "docx2txt",
            "python3-docx", "libxml2-utils", "qpdf", "time", "libreoffice-writer-nogui"]
    out = []
    for p in pkgs:
        v = sh("dpkg-query", "-W", "-f=${Version}", p)
        if v:
            out.append("%s %s" % (p, v))
    return ", ".join(out)


def kind_of(name):
    """The kind a generated file's name tells: 003-table -> table,
    lo-500-plain -> lo (LibreOffice), aes256-001-report -> aes256, merged-2 -> merged."""
    return next((p for p in name.split("-") if not p.isdigit()), name)


def load():
    try:
        with open("/proc/loadavg") as f:
            return " ".join(f.read().split()[:3])
    except OSError:
        return "?"


def mean_min(score, key):
    if score is None or score.get(key + "_mean") is None:
        return "—"
    return "%.3f (%.3f)" % (score[key + "_mean"], score[key + "_min"])


def quodex_counts(logs, wl, slug):
    created = failed = 0
    try:
        with open(os.path.join(logs, "%s-%s.out" % (wl, slug)), encoding="utf-8", errors="replace") as f:
            for line in f:
                parts = line.rstrip("\n").split("\t")
                if len(parts) >= 3:
                    created += parts[2] == "Created"
                    failed += parts[2] == "Failed"
    except OSError:
        pass
    return created, failed


def same_files(a, b):
    names = sorted(os.listdir(a)) if os.path.isdir(a) else []
    if not names or names != (sorted(os.listdir(b)) if os.path.isdir(b) else []):
        return False
    for n in names:
        with open(os.path.join(a, n), "rb") as x, open(os.path.join(b, n), "rb") as y:
            if x.read() != y.read():
                return False
    return True


def pages_of(files):
    pages = 0
    for f in files:
        n = sh("qpdf", "--show-npages", f)
        pages += int(n) if n.isdigit() else 0
    return pages


def describe(wl, corpus, truth):
    folder = "realpdf" if wl == "window" else wl
    files = sorted(glob.glob(os.path.join(corpus, folder, "*.pdf")) + glob.glob(os.path.join(corpus, folder, "*.docx")))
    size = sum(os.path.getsize(f) for f in files) / 1e6
    pages = pages_of(files)
    extra = ", %d page%s" % (pages, "" if pages == 1 else "s") if any(f.endswith(".pdf") for f in files) else ""
    if wl == "onepdf" and files:
        return "`%s`%s, %.1f kB" % (os.path.basename(files[0]), extra, size * 1e3)
    head = "%d file%s%s, %.1f MB" % (len(files), "" if len(files) == 1 else "s", extra, size)
    if not os.path.isdir(os.path.join(truth, wl)):
        return head + ", no true text"
    words = 0
    for t in glob.glob(os.path.join(truth, wl, "*.txt")):
        with open(t, encoding="utf-8") as f:
            words += len(quality._WORD.findall(f.read()))
    return "%s, %d words of true text" % (head, words)


def median(values):
    v = sorted(values)
    return v[len(v) // 2] if len(v) % 2 else (v[len(v) // 2 - 1] + v[len(v) // 2]) / 2


def memory(logs):
    """The memory runs on the book: per command, the median of each figure
    over the runs, and the processes of the first run."""
    out = {}
    for slug in ("quodex", "pdftotext"):
        runs = []
        for path in sorted(glob.glob(os.path.join(logs, "memory-%s-*.json" % slug))):
            try:
                with open(path) as f:
                    r = json.load(f)
            except (OSError, ValueError):
                continue
            if r.get("exit") == 0:
                runs.append(r)
        if runs:
            m = {k: median([r[k] for r in runs]) for k in ("sum_hwm_kb", "peak_rss_kb", "peak_pss_kb", "maxrss_kb", "seconds")}
            m["range"] = (min(r["sum_hwm_kb"] for r in runs), max(r["sum_hwm_kb"] for r in runs))
            m["runs"] = len(runs)
            m["processes"] = runs[0]["processes"]
            m["command"] = runs[0]["command"]
            out[slug] = m
    return out


def hugedocx(logs):
    """The helper's own peak (KiB) on the DOCX of 470 MB of text, or None."""
    try:
        with open(os.path.join(logs, "memory-hugedocx-1.json")) as f:
            r = json.load(f)
    except (OSError, ValueError):
        return None
    helpers = [p["hwm_kb"] for p in r.get("processes", []) if p["comm"] == "quodex-extract"]
    return max(helpers) if r.get("exit") == 0 and helpers else None


def main():
    ap = argparse.ArgumentParser()
    for a in ("--results", "--logs", "--truth", "--corpus", "--mode", "--commit", "--convert"):
        ap.add_argument(a, required=True)
    ap.add_argument("--runs", type=int, default=0)
    ap.add_argument("--one-runs", type=int, default=0)
    ap.add_argument("--slow", type=float, default=0)
    ap.add_argument("--seconds", type=int, default=0)
    ap.add_argument("--load", default="", help="load averages when the run started")
    ap.add_argument("--real", default="", help="the folder the real documents were copied from")
    args = ap.parse_args()
    cores = os.cpu_count() or 0

    with open(args.results, newline="") as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    for r in rows:
        r["seconds"] = float(r["seconds"])
        r["stddev"] = float(r["stddev"])
        r["rss_kb"] = int(r["rss_kb"] or 0)
        r["cpu_s"] = float(r["cpu_s"] or 0)
        r["score"] = None
        truth = os.path.join(args.truth, r["workload"])
        if r["pred"] and os.path.isdir(truth):
            r["score"] = quality.score_dirs(truth, r["pred"], with_lev=r["workload"] in WITH_LEV)
    by = {(r["workload"], r["slug"]): r for r in rows}
    mem = memory(args.logs)
    try:
        with open(os.path.join(args.logs, "skipped.txt"), encoding="utf-8") as f:
            skipped = [l.strip() for l in f if l.strip()]
    except OSError:
        skipped = []

    out = []
    w = out.append
    w("# Quodex benchmark (%s run)" % args.mode)
    w("")
    w("- date: %s" % datetime.datetime.now().strftime("%Y-%m-%d %H:%M"))
    w("- machine: %s" % machine())
    w("- quodex-convert: `%s`, commit %s" % (args.convert, args.commit))
    w("- tools: %s" % versions())
    w("- timing: one measured run of each command (which also gives the peak RSS and the scored text), then"
      " the commands of a table timed in turn, round after round, %d rounds (%d for the one small PDF):"
      " the median and standard deviation of those; a command whose measured run took %g s or more is timed"
      " by that run alone (the window's two rows always go the rounds)" % (args.runs, args.one_runs, args.slow))
    w("- load average (1, 5, 15 min) at the start: %s; at the end: %s; each table gives its own, before and"
      " after its rounds" % (args.load or "?", load()))
    w("- whole bench/run: %d min %02d s" % divmod(args.seconds, 60))
    w("- real documents: %s" % ("copied from `%s`" % args.real if args.real else "none"))
    for s_ in skipped:
        w("- skipped: %s" % s_)
    w("- × quodex-convert: the tool's wall time divided by quodex-convert's (2.00: it takes twice as long);"
      " quality columns: the mean over the documents, the worst one in brackets; \"—\" where there is no true text")
    w("")

    for wl, title in WORKLOADS:
        wrows = [r for r in rows if r["workload"] == wl]
        if not wrows:
            continue
        base = by.get((wl, "quodex"))
        w("## %s: %s" % (title, describe(wl, args.corpus, args.truth)))
        w("")
        if wl == "realpdf":
            w("quodex-convert with `--ocr off`: the other tools read no scanned pages either.")
            w("")
        if wl == "window":
            w("`bench_window` (`bench/window/windowrun.cpp`): the program's window, offscreen, the folder dropped"
              " on its list, Start clicked, the clock stopped when the end notice shows. quodex-convert as the"
              " window converts: OCR as the default (auto), so the scanned pages are read by both.")
            w("")
        w("load average before and after the rounds: %s" % wrows[0]["load"])
        w("")
        w("| tool | wall time (s) | × quodex-convert | CPU (s) | peak RSS (MiB) | Levenshtein ratio, mean (min) | word F1, mean (min) | notes |")
        w("|---|---:|---:|---:|---:|---:|---:|---|")
        for r in wrows:
            ratio = "%.2f" % (r["seconds"] / base["seconds"]) if base and base["seconds"] > 0 else "—"
            notes = []
            if r["slug"].startswith("quodex"):
                c, fl = quodex_counts(args.logs, wl, r["slug"])
                notes.append("%d created, %d failed" % (c, fl))
            if r["slug"] == "window":
                try:
                    with open(os.path.join(args.logs, "window-window.out"), encoding="utf-8") as f:
                        notes.append(f.read().strip().split("\t")[-1])
                except OSError:
                    pass
            if r["score"] and r["score"]["missing"]:
                notes.append("%d of %d outputs missing" % (r["score"]["missing"], r["score"]["count"]))
            if r["status"] != "0" and not r["slug"].startswith("quodex"):
                notes.append("exit status %s" % r["status"])
            if r.get("exits") and r["exits"] != r["status"]:
                notes.append("exit status %s in the timed runs" % r["exits"])
            if not r["pred"] and r["slug"] == "floor":
                notes.append("no text: parse only")
            digits = 4 if wl == "onepdf" else 3
            timing = ("%.*f ± %.*f" % (digits, r["seconds"], digits, r["stddev"]) if int(r["runs"]) > 1
                      else "%.2f (1 run)" % r["seconds"])
            w("| %s | %s | %s | %.2f | %.1f | %s | %s | %s |" % (
                r["label"].replace("|", "\\|"), timing, ratio, r["cpu_s"], r["rss_kb"] / 1024,
                mean_min(r["score"], "lev"), mean_min(r["score"], "f1"), "; ".join(notes)))
        w("")

    if mem:
        w("## Peak memory on the book, every process of the command together")
        w("")
        w("`memory/treepeak.py`, median of %d runs each: the sum of each process's own peak RSS (the target's"
          " figure; an upper bound, as if all peaked at once), the largest sum of RSS and of PSS seen at one"
          " moment (samples of /proc), and the largest single process (what `time -v` gives)."
          % max(m["runs"] for m in mem.values()))
        w("")
        w("| command | processes | sum of peak RSS (MiB) | RSS at once (MiB) | PSS at once (MiB) | largest process (MiB) |")
        w("|---|---|---:|---:|---:|---:|")
        for slug, m in mem.items():
            names = {}
            for p in m["processes"]:
                names[p["comm"]] = names.get(p["comm"], []) + ["%.1f" % (p["hwm_kb"] / 1024)]
            procs = ", ".join("%s (%s)" % (n, " + ".join(v)) for n, v in names.items())
            w("| %s | %s | %.1f (%.1f–%.1f) | %.1f | %.1f | %.1f |" % (
                " ".join(os.path.basename(c) if c.startswith("/") else c for c in m["command"][:-1]) + " book.pdf"
                if slug == "quodex" else "pdftotext book.pdf OUT",
                procs, m["sum_hwm_kb"] / 1024, m["range"][0] / 1024, m["range"][1] / 1024,
                m["peak_rss_kb"] / 1024, m["peak_pss_kb"] / 1024, m["maxrss_kb"] / 1024))
        w("")

    for wl, title in WORKLOADS:
        # -j 1 gives the same text as the default row; one column of quodex-convert is enough
        scored = [r for r in rows if r["workload"] == wl and r["slug"] != "quodex-j1"
                  and r["score"] and r["score"]["lev_mean"] is not None]
        if not scored:
            continue
        kinds = sorted({kind_of(n) for r in scored for n in r["score"]["docs"]})
        w("## %s: quality by kind of document (Levenshtein ratio / word F1, means)" % title)
        w("")
        w("| kind | files | " + " | ".join(r["label"].replace("|", "\\|") for r in scored) + " |")
        w("|---|---:|" + "---:|" * len(scored))
        for k in kinds:
            cells = []
            count = 0
            for r in scored:
                docs = [d for n, d in r["score"]["docs"].items() if kind_of(n) == k]
                count = len(docs)
                cells.append("%.3f / %.3f" % (sum(d["lev"] for d in docs) / count, sum(d["f1"] for d in docs) / count))
            w("| %s | %d | %s |" % (k, count, " | ".join(cells)))
        w("")

    def ratio(wl, ours, theirs):
        a, b = by.get((wl, ours)), by.get((wl, theirs))
        return a["seconds"] / b["seconds"] if a and b and b["seconds"] > 0 else None

    w("## Other targets and checks (generated corpus)")
    w("")
    w("| work | target | measured | |")
    w("|---|---|---:|---|")

    def t(work, target, value, ok):
        w("| %s | %s | %s | %s |" % (work, target, value, "met" if ok else "**missed**"))

    for wl, work, theirs, target, limit in [
            ("pdf", "PDF folder", "pdftotext", "≤ 0.35× the pdftotext loop", 0.35),
            ("pdf", "PDF folder", "pdftotext-xargs", "≤ 0.7× `xargs -P` pdftotext", 0.7),
            ("pdf", "PDF folder", "mutool", "≤ 0.8× the mutool loop", 0.8),
            ("docx", "DOCX folder", "python-docx", "≤ 0.5× python-docx", 0.5),
            ("bigdocx", "500-page DOCX", "floor", "≤ 2× the unzip + streaming-XML floor", 2.0)]:
        x = ratio(wl, "quodex", theirs)
        if x is not None:
            t(work, target, "%.2f×" % x, x <= limit)
    seq = "quodex-j1" if ("book", "quodex-j1") in by else "quodex"
    x = ratio("book", seq, "poppler")
    if x is not None:
        t("sequential overhead over bare Poppler (book)", "≤ 5 %", "%+.1f %%" % ((x - 1) * 100), x <= 1.05)
    x = ratio("docx", "pandoc", "quodex")
    if x is not None:
        t("DOCX folder", "≥ 50× faster than the pandoc loop", "%.1f× faster" % x, x >= 50)
    a, b = by.get(("pdf", "quodex")), by.get(("pdf", "pdftotext"))
    if a and b and a["score"] and b["score"]:
        worse = []
        for name, d in a["score"]["docs"].items():
            o = b["score"]["docs"].get(name)
            if o and (d["lev"] < o["lev"] - 1e-9 or d["f1"] < o["f1"] - 1e-9):
                worse.append((d["lev"] - o["lev"], name, d, o))
        worse.sort()
        detail = "below on %d of %d" % (len(worse), len(a["score"]["docs"]))
        if worse:
            _, name, d, o = worse[0]
            detail += "; worst %s: Levenshtein %.3f vs %.3f, F1 %.3f vs %.3f" % (name, d["lev"], o["lev"], d["f1"], o["f1"])
        t("quality, PDF folder", "never below pdftotext on any generated PDF", detail, not worse)
    for wl, work in (("docx", "DOCX folder"), ("bigdocx", "500-page DOCX")):
        a = by.get((wl, "quodex"))
        if a and a["score"]:
            t("quality, " + work, "word F1 1.00", "min %.4f" % a["score"]["f1_min"], a["score"]["f1_min"] >= 1.0)
    for wl in ("pdf", "realpdf", "book", "docx", "bigdocx", "realdocx"):
        a, b = by.get((wl, "quodex")), by.get((wl, "quodex-j1"))
        if a and b and a["pred"] and b["pred"]:
            same = same_files(a["pred"], b["pred"])
            t("%s: `-j %d` output" % (dict(WORKLOADS)[wl], cores), "byte-identical to `-j 1`",
              "identical" if same else "differs", same)
    w("")

    # The targets, each a ratio measured within this run.
    w("## Targets")
    w("")
    w("`-j %d`: quodex-convert's default, every core of this machine. \"missed by X %%\": the measured ratio is"
      " X %% above the limit." % cores)
    w("")
    w("| work | target | measured | |")
    w("|---|---|---|---|")

    def target(work, goal, x, limit, detail=""):
        if x is None:
            w("| %s | %s | not measured%s | — |" % (work, goal, " (%s)" % detail if detail else ""))
            return
        over = (x / limit - 1) * 100
        verdict = "met" if x <= limit else "**missed** by %.*f %%" % (1 if over < 10 else 0, over)
        w("| %s | %s | %.*f×%s | %s |" % (work, goal, 3 if abs(x - limit) < 0.01 else 2, x,
                                         " (%s)" % detail if detail else "", verdict))

    q = by.get(("realpdf", "quodex"))
    peers = [by[k] for k in (("realpdf", "pdftotext-xargs"), ("realpdf", "mutool")) if k in by]
    faster = min(peers, key=lambda r: r["seconds"]) if peers else None
    target("real PDF folder, -j %d" % cores, "≤ 0.75× the faster of `xargs -P %d pdftotext` and the mutool loop" % cores,
           q["seconds"] / faster["seconds"] if q and faster else None, 0.75,
           "%.2f s against %s, %.2f s" % (q["seconds"], faster["label"], faster["seconds"]) if q and faster
           else "no real PDFs")
    x = ratio("realpdf", "quodex-j1", "pdftotext")
    target("real PDF folder, -j 1", "≤ 0.85× a pdftotext loop", x, 0.85,
           "%.2f s against %.2f s" % (by[("realpdf", "quodex-j1")]["seconds"], by[("realpdf", "pdftotext")]["seconds"])
           if x is not None else "no real PDFs")
    x = ratio("onepdf", "quodex", "pdftotext")
    target("one small PDF, whole process", "≤ 2.0× pdftotext", x, 2.0,
           "%.1f ms against %.1f ms" % (by[("onepdf", "quodex")]["seconds"] * 1e3, by[("onepdf", "pdftotext")]["seconds"] * 1e3)
           if x is not None else "no one-page real PDF")
    q, fl = by.get(("book", "quodex")), by.get(("book", "poppler"))
    pages = pages_of(glob.glob(os.path.join(args.corpus, "book", "*.pdf")))
    book = "%s-page book, -j %d" % ("{:,}".format(pages), cores)
    floor = fl["cpu_s"] / cores if fl and fl["cpu_s"] > 0 else None
    target(book, "≤ 1.05× Poppler's own %d-core floor (the bare page loop's CPU time / %d)" % (cores, cores),
           q["seconds"] / floor if q and floor else None, 1.05,
           "%.2f s against %.2f s CPU / %d = %.2f s" % (q["seconds"], fl["cpu_s"], cores, floor) if q and floor else "")
    x = ratio("book", "quodex", "pdftotext")
    target(book, "≤ 0.6× pdftotext", x, 0.6,
           "%.2f s against %.2f s" % (q["seconds"], by[("book", "pdftotext")]["seconds"]) if x is not None else "")
    x = ratio("realdocx", "quodex", "python-docx")
    target("real DOCX folder, -j %d" % cores, "≤ 0.2× python-docx in one process", x, 0.2,
           "%.3f s against %.3f s" % (by[("realdocx", "quodex")]["seconds"], by[("realdocx", "python-docx")]["seconds"])
           if x is not None else "no real DOCX files")
    x = ratio("window", "window", "quodex")
    files = len(glob.glob(os.path.join(args.corpus, "realpdf", "*.pdf")))
    target("window, %d real PDFs, Start to end notice" % files, "≤ 1.1× quodex-convert on the same folder", x, 1.1,
           "%.2f s against %.2f s" % (by[("window", "window")]["seconds"], by[("window", "quodex")]["seconds"])
           if x is not None else "no window row")
    huge = hugedocx(args.logs)
    target("peak memory of quodex-extract, a DOCX of 470 MB of text", "≤ 1× 300 MiB",
           huge / 1024 / 300 if huge else None, 1.0, "%.1f MiB" % (huge / 1024) if huge else "not run (a quick run)")
    a, b = mem.get("quodex"), mem.get("pdftotext")
    target("peak memory, book, both processes together", "≤ 1.5× pdftotext",
           a["sum_hwm_kb"] / b["sum_hwm_kb"] if a and b and b["sum_hwm_kb"] else None, 1.5,
           "%.1f MiB against %.1f MiB" % (a["sum_hwm_kb"] / 1024, b["sum_hwm_kb"] / 1024) if a and b else "")
    w("")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
