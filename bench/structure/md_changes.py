#!/usr/bin/env python3
"""Where two builds' Markdown of a folder of PDFs differs, and whether words were lost.

    md_changes.py --before OLD/quodex-convert --after NEW/quodex-convert DIR [DIR...] [--keep OUT]

Converts every DIR/*.pdf to Markdown with both builds (as black boxes) and
prints, per document whose Markdown changed, the lines changed, the number of
GFM tables before and after, and the words (multisets, Markdown's markup and
escapes left out) that only one of them has. A table's cells must hold the
words the text around them held: "lost" words are the fault to look at.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corpus_tables  # noqa: E402

WORD = re.compile(r"\w+")


def words(md):
    md = unicodedata.normalize("NFKC", md)
    md = re.sub(r"\\([\\`*_{}\[\]()#+\-.!|<>~])", r"\1", md)
    md = re.sub(r"\[\^\w+\]:?", " ", md)
    return Counter(WORD.findall(md.replace("**", " ").casefold()))


def convert(binary, folder, out):
    """The folder's PDFs as Markdown under out: stem -> text."""
    os.makedirs(out, exist_ok=True)
    pdfs = sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.lower().endswith(".pdf"))
    subprocess.run([binary, "--to", "markdown", "-j", "2", "--output-dir", out] + pdfs,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=3600)
    texts = {}
    for root, _, files in os.walk(out):
        for f in files:
            if f.endswith(".md"):
                with open(os.path.join(root, f), encoding="utf-8", errors="replace") as fh:
                    texts[f[:-3]] = fh.read()
    return texts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--before", required=True)
    ap.add_argument("--after", required=True)
    ap.add_argument("--keep")
    ap.add_argument("dirs", nargs="+")
    a = ap.parse_args()
    keep = a.keep or tempfile.mkdtemp(prefix="md_changes.")
    changed = lost_docs = 0
    for k, d in enumerate(a.dirs):
        olds = convert(a.before, d, os.path.join(keep, str(k), "before"))
        news = convert(a.after, d, os.path.join(keep, str(k), "after"))
        for name in sorted(set(olds) | set(news)):
            old, new = olds.get(name, ""), news.get(name, "")
            if old == new:
                continue
            changed += 1
            ow, nw = words(old), words(new)
            lost, gained = ow - nw, nw - ow
            ol, nl = old.split("\n"), new.split("\n")
            diff = len(set(ol) ^ set(nl))
            print(f"{name[:70]:70} lines±{diff:4} tables {len(corpus_tables.gfm_tables(old))}->"
                  f"{len(corpus_tables.gfm_tables(new))} lost {sum(lost.values())} gained {sum(gained.values())}")
            if lost:
                lost_docs += 1
                print("    lost:", " ".join(f"{w}×{n}" if n > 1 else w for w, n in lost.most_common(15)))
    print(f"{changed} documents changed, {lost_docs} lost words; Markdown kept in {keep}")


if __name__ == "__main__":
    main()
