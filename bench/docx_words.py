#!/usr/bin/env python3
"""Compares Quodex's DOCX text with LibreOffice's and pandoc's, word by word,
on the real documents of ../shared/corpus/docx.

    bench/docx_words.py [--convert PATH] [--corpus DIR] [--out DIR] [--list N]

For each document: the words that LibreOffice (soffice --convert-to txt) and
pandoc (-t plain) both produce but Quodex does not ("lost"), and the words
Quodex produces that neither of them does ("extra"). Words are runs of letters
and digits of the NFKC-normalised text, compared case-insensitively as
multisets, so order and layout do not count. The references' texts are kept
in OUT/lo and OUT/pandoc and reused while the corpus is unchanged (LibreOffice
takes minutes); Quodex's are made again on every run.

Prints a summary, the documents with the most lost words and the lost words
that come up most often: the causes left to look at. Standard library only.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata
from collections import Counter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
_INVISIBLE = dict.fromkeys(map(ord, "\u00ad\u200b\u200c\u200d\u2060\ufeff"))
_WORD = re.compile(r"[^\W_]+")


def words(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except FileNotFoundError:
        return None
    text = unicodedata.normalize("NFKC", text).translate(_INVISIBLE).casefold()
    return Counter(_WORD.findall(text))


# A line that starts with a list label: "1.", "a)", "IV.", "1.2.3", "(b)".
_LABEL = re.compile(r"^\s*(\(?[0-9A-Za-z]{1,6}(?:\.[0-9A-Za-z]{1,4})*[.)])\s")


def labels(path):
    """The list labels that start lines, in order: LibreOffice writes them
    as Word shows them, so the order of numbers can be compared too."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().lstrip("\ufeff").splitlines()
    except FileNotFoundError:
        return None
    return [m.group(1) for m in map(_LABEL.match, lines) if m]


def corpus_stamp(docs):
    h = hashlib.sha256()
    for d in docs:
        h.update(os.path.basename(d).encode())
        h.update(str(os.path.getsize(d)).encode())
    return h.hexdigest()[:16]


def link_all(docs, folder):
    os.makedirs(folder, exist_ok=True)
    for d in docs:
        target = os.path.join(folder, os.path.basename(d))
        if not os.path.lexists(target):
            os.symlink(d, target)


def run_libreoffice(docs, out):
    # A profile of our own: another soffice on the machine would otherwise
    # take the conversion over, or lock us out.
    with tempfile.TemporaryDirectory(prefix="docx-words-lo-") as profile:
        base = ["soffice", "-env:UserInstallation=file://" + profile, "--headless",
                "--convert-to", "txt:Text (encoded):UTF8", "--outdir", out]
        # In batches: one broken document must not cost the whole run.
        for i in range(0, len(docs), 20):
            try:
                subprocess.run(base + docs[i:i + 20], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, timeout=600)
            except subprocess.TimeoutExpired:
                print(f"soffice: batch {i // 20} timed out", file=sys.stderr)


def run_pandoc(docs, out):
    for d in docs:
        stem = os.path.splitext(os.path.basename(d))[0]
        try:
            subprocess.run(["pandoc", "-f", "docx", "-t", "plain", "--wrap=none",
                            "-o", os.path.join(out, stem + ".txt"), d],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        except subprocess.TimeoutExpired:
            print(f"pandoc: {stem} timed out", file=sys.stderr)


def references(docs, out):
    stamp = corpus_stamp(docs)
    stamp_file = os.path.join(out, "references.stamp")
    if os.path.exists(stamp_file) and open(stamp_file).read() == stamp:
        return
    for name in ("lo", "pandoc"):
        shutil.rmtree(os.path.join(out, name), ignore_errors=True)
        os.makedirs(os.path.join(out, name))
    print("making the reference texts (LibreOffice takes a few minutes)...", file=sys.stderr)
    run_pandoc(docs, os.path.join(out, "pandoc"))
    run_libreoffice(docs, os.path.join(out, "lo"))
    with open(stamp_file, "w") as f:
        f.write(stamp)


def run_quodex(convert, docs, out):
    folder = os.path.join(out, "quodex-in")
    shutil.rmtree(folder, ignore_errors=True)
    link_all(docs, folder)
    subprocess.run([convert, folder], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(folder, "txt")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--convert", default=os.path.join(ROOT, "build", "bin", "quodex-convert"))
    p.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus", "docx"))
    p.add_argument("--out", default=os.path.join(HERE, "out", "docx-words"))
    p.add_argument("--list", type=int, default=15, help="how many documents and words to list")
    p.add_argument("--json", help="also write the per-document figures here")
    a = p.parse_args()

    corpus = os.path.abspath(a.corpus)
    if not os.path.isdir(corpus):
        print(f"docx_words: no corpus at {corpus}: skipped")
        return 0
    convert = a.convert
    if not os.path.exists(convert):
        found = shutil.which("quodex-convert")
        for candidate in (os.path.join(ROOT, "build", "quodex-convert"),
                          os.path.join(ROOT, "build", "src", "quodex-convert")):
            if os.path.exists(candidate):
                found = candidate
        if not found:
            print("docx_words: no quodex-convert (build it, or give --convert)", file=sys.stderr)
            return 2
        convert = found
    for tool in ("soffice", "pandoc"):
        if not shutil.which(tool):
            print(f"docx_words: {tool} is missing: run bench/install-deps", file=sys.stderr)
            return 2

    docs = sorted(os.path.join(corpus, f) for f in os.listdir(corpus) if f.lower().endswith(".docx"))
    out = os.path.abspath(a.out)
    os.makedirs(out, exist_ok=True)
    references(docs, out)
    quodex_txt = run_quodex(os.path.abspath(convert), docs, out)

    rows = []
    lost_words, extra_words = Counter(), Counter()
    no_reference = failed = 0
    label_diffs = []
    for d in docs:
        stem = os.path.splitext(os.path.basename(d))[0]
        lo = words(os.path.join(out, "lo", stem + ".txt"))
        pd = words(os.path.join(out, "pandoc", stem + ".txt"))
        q = words(os.path.join(quodex_txt, stem + ".txt"))
        if lo is None or pd is None:
            no_reference += 1
            continue
        if q is None:
            failed += 1
            q = Counter()
        both = lo & pd                       # what both references agree on
        lost = both - q
        extra = q - (lo | pd)                # neither reference has these
        lost_words.update(lost)
        extra_words.update(extra)
        lo_labels = labels(os.path.join(out, "lo", stem + ".txt"))
        q_labels = labels(os.path.join(quodex_txt, stem + ".txt")) or []
        if lo_labels and lo_labels != q_labels:
            label_diffs.append((stem, lo_labels, q_labels))
        rows.append({"doc": stem, "both": sum(both.values()), "lost": sum(lost.values()),
                     "extra": sum(extra.values()), "lost_words": dict(lost.most_common(12)),
                     "extra_words": dict(extra.most_common(12))})

    both_total = sum(r["both"] for r in rows)
    lost_total = sum(r["lost"] for r in rows)
    extra_total = sum(r["extra"] for r in rows)
    print(f"DOCX word comparison: {len(docs)} documents, {len(rows)} compared "
          f"({no_reference} without both references, {failed} Quodex did not convert)")
    print(f"  words both references give: {both_total}")
    print(f"  lost (both give, Quodex not): {lost_total} in {sum(1 for r in rows if r['lost'])} documents")
    print(f"  extra (Quodex gives, neither reference): {extra_total} in "
          f"{sum(1 for r in rows if r['extra'])} documents")
    print(f"  list labels in another order than LibreOffice's: {len(label_diffs)} documents")
    print()
    print("Most lost:")
    for r in sorted(rows, key=lambda r: (-r["lost"], r["doc"]))[:a.list]:
        if r["lost"]:
            print(f"  {r['lost']:5}  {r['doc']}: {' '.join(r['lost_words'])}")
    print("Most extra:")
    for r in sorted(rows, key=lambda r: (-r["extra"], r["doc"]))[:a.list]:
        if r["extra"]:
            print(f"  {r['extra']:5}  {r['doc']}: {' '.join(r['extra_words'])}")
    print("Lost words, most frequent:", " ".join(f"{w}×{n}" for w, n in lost_words.most_common(a.list * 2)))
    print("Extra words, most frequent:", " ".join(f"{w}×{n}" for w, n in extra_words.most_common(a.list * 2)))
    for stem, lo_labels, q_labels in label_diffs[:a.list]:
        print(f"Labels of {stem}:\n  LibreOffice {' '.join(lo_labels[:20])}\n  Quodex      {' '.join(q_labels[:20])}")
    if a.json:
        with open(a.json, "w") as f:
            json.dump(rows, f, indent=1, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
