#!/usr/bin/env python3
"""Quodex's text of the real PDFs of ../shared/corpus against pdftotext's.

    pdf_words.py [--convert PATH] [--corpus DIR] [--out DIR] [--list N]

For every corpus/pdf/*.pdf: quodex-convert --stdout (with -j 1 and -j 2, which
must give the same bytes) and pdftotext, as black boxes. Per document, the
words (multisets, NFKC as in quality.py) only one of them has, the empty
lines of each, how many of pdftotext's paragraph breaks Quodex also makes
(a break is named by the words either side of it) and the line-end hyphens
left between a letter and a lower-case letter. For the documents with a
ground truth (corpus/truth/), both tools' Levenshtein ratio and word F1
against it, and their paragraph breaks against the truth's.

The texts are kept in OUT (default bench/out/pdf_words) for reading. Exits 1
when -j 1 and -j 2 differ; skips (exit 0) when the corpus is absent.
"""

import argparse
import os
import re
import subprocess
import sys
import unicodedata
from collections import Counter

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(here)
sys.path.insert(0, here)
import quality  # noqa: E402

TRUTHS = {"py-pdf_sample-files-009-pdflatex-geotopo_GeoTopo-komprimiert": "GeoTopo-book.txt"}
_HYPHEN_LEFT = re.compile(r"[^\W\d_][-\u00ad]\n(?=[^\W\d_])")


def words(text):
    return quality._WORD.findall(unicodedata.normalize("NFKC", text))


def breaks(text, pages_break=False):
    """The paragraph breaks inside pages, each named by the last word before
    it and the first word after it."""
    found = Counter()
    pages = [text.replace("\f", "\n\n")] if pages_break else text.split("\f")
    for page in pages:
        paragraphs = [words(p) for p in re.split(r"\n[ \t]*\n", page)]
        paragraphs = [p for p in paragraphs if p]
        for before, after in zip(paragraphs, paragraphs[1:]):
            found[(before[-1], after[0])] += 1
    return found


def hyphens_left(text):
    return sum(1 for m in _HYPHEN_LEFT.finditer(text) if text[m.end()].islower())


def empty_lines(text):
    return sum(1 for line in text.split("\n") if line.strip("\f") == "" and line != "\f") - 1


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.returncode, done.stdout.decode("utf-8", errors="replace")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--convert", default=os.path.join(repo, "build", "bin", "quodex-convert"))
    ap.add_argument("--corpus", default=os.path.join(repo, "..", "shared", "corpus"))
    ap.add_argument("--out", default=os.path.join(repo, "bench", "out", "pdf_words"))
    ap.add_argument("--list", type=int, default=8, help="words listed per document and side")
    args = ap.parse_args()

    pdf_dir = os.path.join(args.corpus, "pdf")
    if not os.path.isdir(pdf_dir):
        print(f"pdf_words: no corpus at {args.corpus}: skipped")
        return 0
    for sub in ("quodex", "pdftotext"):
        os.makedirs(os.path.join(args.out, sub), exist_ok=True)

    totals = Counter()
    rows, differing = [], []
    for name in sorted(os.listdir(pdf_dir)):
        if not name.lower().endswith(".pdf"):
            continue
        stem, path = name[:-4], os.path.join(pdf_dir, name)
        rc, q = run([args.convert, "-j", "1", "--stdout", "--", path])
        _, q2 = run([args.convert, "-j", "2", "--stdout", "--", path])
        if q2 != q:
            differing.append(stem)
        prc, p = run(["pdftotext", "-enc", "UTF-8", path, "-"])
        for sub, text in (("quodex", q), ("pdftotext", p)):
            with open(os.path.join(args.out, sub, stem + ".txt"), "w", encoding="utf-8") as f:
                f.write(text)
        if rc != 0 and prc != 0:
            continue  # neither reads it (a password): nothing to compare
        qw, pw = Counter(words(q)), Counter(words(p))
        qb, pb = breaks(q), breaks(p)
        row = {
            "stem": stem,
            "lost": pw - qw, "extra": qw - pw,
            "empty_q": empty_lines(q), "empty_p": empty_lines(p),
            "breaks_p": sum(pb.values()), "breaks_both": sum((qb & pb).values()),
            "breaks_q": sum(qb.values()), "hyphens": hyphens_left(q),
        }
        for key in ("empty_q", "empty_p", "breaks_p", "breaks_both", "breaks_q", "hyphens"):
            totals[key] += row[key]
        totals["lost"] += sum(row["lost"].values())
        totals["extra"] += sum(row["extra"].values())
        totals["words_p"] += sum(pw.values())
        rows.append(row)

        truth_name = TRUTHS.get(stem)
        truth_path = os.path.join(args.corpus, "truth", truth_name) if truth_name else None
        if truth_path and os.path.isfile(truth_path):
            truth = quality.read(truth_path)
            tn = quality.normalise(truth)
            tb = breaks(truth, pages_break=True)
            print(f"## {stem} against its ground truth\n")
            print("| tool | Levenshtein ratio | word F1 | its breaks also in the truth | truth's breaks it has |")
            print("|---|---|---|---|---|")
            for tool, text in (("quodex-convert", q), ("pdftotext", p)):
                n = quality.normalise(text)
                b = breaks(text, pages_break=True)
                both = sum((b & tb).values())
                print(f"| {tool} | {quality.lev_ratio(tn, n):.5f} | {quality.word_f1(tn, n):.5f} "
                      f"| {both}/{sum(b.values())} | {both}/{sum(tb.values())} |")
            print()

    print("## Every document against pdftotext\n")
    print(f"{len(rows)} documents that at least one tool reads; {len(differing)} differ between -j 1 and -j 2"
          + (": " + ", ".join(differing) if differing else ""))
    print(f"- words: pdftotext {totals['words_p']}, only pdftotext's {totals['lost']}, "
          f"only Quodex's {totals['extra']}")
    print(f"- empty lines: Quodex {totals['empty_q']}, pdftotext {totals['empty_p']}")
    print(f"- paragraph breaks: Quodex {totals['breaks_q']}, pdftotext {totals['breaks_p']}, "
          f"both {totals['breaks_both']}")
    print(f"- line-end hyphens left before a lower-case letter: {totals['hyphens']}\n")
    print("| document | only pdftotext's words | only Quodex's words | empty lines Q / p | breaks both / p / Q | hyphens left |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        if not (r["lost"] or r["extra"] or r["hyphens"] or r["breaks_both"] != r["breaks_p"]
                or r["breaks_q"] != r["breaks_p"]):
            continue

        def listed(c):
            items = [w if k == 1 else f"{w}×{k}" for w, k in c.most_common(args.list)]
            more = len(c) - len(items)
            return " ".join(items) + (f" (+{more})" if more > 0 else "") if c else ""
        print(f"| {r['stem']} | {sum(r['lost'].values())}: {listed(r['lost'])} "
              f"| {sum(r['extra'].values())}: {listed(r['extra'])} | {r['empty_q']} / {r['empty_p']} "
              f"| {r['breaks_both']} / {r['breaks_p']} / {r['breaks_q']} | {r['hyphens']} |")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main())
