#!/usr/bin/env python3
"""Headings of PDFs that other producers make, against truth written by looking.

    producers.py [--convert PATH] [--out DIR]

Writes two small documents of known structure as Markdown (a paper with a
title, authors, an abstract, numbered sections and a footnote marked with a
symbol; a report with unnumbered sections and sub-sections), makes a PDF of
each through pandoc and pdfTeX (pandoc x.md -o x.pdf) and through pandoc's
DOCX and LibreOffice (soffice --convert-to pdf), converts the PDFs with
quodex-convert and scores the Markdown's ATX headings: text F1 (matched in
order, as corpus.py matches them) and level agreement up to one shift.

The truth below was written by looking at the rendered pages (pdftoppm -r 60):
the title is neither right nor wrong, the authors are no headings. A tool
that is missing (pdflatex, soffice) skips its producer with a message.
"""

import argparse
import os
import shutil
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, here)
import corpus  # noqa: E402  (its heading matching)

PAPER = """---
title: Learning to Read Documents Made Elsewhere
author:
- Ada Lovelace
- Charles Babbage
---

# Abstract

We study how the structure of a document survives its printing. The
pages keep their words but lose the marks that said which of them were
headings, which were notes and which ran along the page's edge.[^eq]

[^eq]: Both authors contributed equally to this work.

# Introduction

A reader sees the structure of a page at once. A program has to find it
again from the places of the glyphs alone, with the fonts as a guide.

## Background

Earlier tools read the lines in the order the producer wrote them, which
is seldom the order a reader takes them in.

## Contributions

We give rules that work from the page's white space and its type.

# Method

The method has two parts that we describe in turn.

## Reading order

The page is cut along its widest clear gaps, across and then down.

## Block roles

Each block is told apart for what it is: heading, paragraph, note.

# Results

The rules keep the headings of most documents whole and in order.

# Conclusion

Structure can be read back from a printed page with simple rules.
"""

PAPER_TRUTH = [(1, "Abstract"), (1, "Introduction"), (2, "Background"), (2, "Contributions"), (1, "Method"),
               (2, "Reading order"), (2, "Block roles"), (1, "Results"), (1, "Conclusion")]

REPORT = """# Annual report

The year saw the network grow in every region it serves.

## Water levels

Levels stayed within their usual range for most of the year.

### Spring floods

The spring floods came early and left little damage behind them.

### Summer drought

A dry summer lowered the lakes of the north by half a metre.

## Finances

The accounts closed with a small surplus for the third year running.

## Outlook

Next year the survey of the eastern basins will be finished.
"""

REPORT_TRUTH = [(1, "Annual report"), (2, "Water levels"), (3, "Spring floods"), (3, "Summer drought"),
                (2, "Finances"), (2, "Outlook")]


def make(out):
    """The PDFs that the tools at hand can make: {name: (pdf, truth, title)}."""
    made = {}
    for stem, text, truth, title in (("paper", PAPER, PAPER_TRUTH, "Learning to Read Documents Made Elsewhere"),
                                     ("report", REPORT, REPORT_TRUTH, None)):
        md = os.path.join(out, stem + ".md")
        with open(md, "w", encoding="utf-8") as f:
            f.write(text)
        if shutil.which("pdflatex"):
            pdf = os.path.join(out, "pdftex", stem + ".pdf")
            os.makedirs(os.path.dirname(pdf), exist_ok=True)
            if subprocess.run(["pandoc", md, "-o", pdf], capture_output=True).returncode == 0:
                made[f"pdfTeX {stem}"] = (pdf, truth, title)
        else:
            print("producers.py: no pdflatex: pandoc through pdfTeX skipped", file=sys.stderr)
        if shutil.which("soffice"):
            docx = os.path.join(out, "lo", stem + ".docx")
            os.makedirs(os.path.dirname(docx), exist_ok=True)
            subprocess.run(["pandoc", md, "-o", docx], check=True)
            subprocess.run(["soffice", f"-env:UserInstallation=file://{out}/lo-profile", "--headless", "--convert-to",
                            "pdf", "--outdir", os.path.dirname(docx), docx], capture_output=True)
            pdf = docx[:-5] + ".pdf"
            if os.path.exists(pdf):
                made[f"DOCX->LibreOffice {stem}"] = (pdf, truth, title)
    return made


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--convert", default=os.path.join(repo, "build", "bin", "quodex-convert"))
    ap.add_argument("--out", default=os.path.join(repo, "bench", "out", "producers"))
    args = ap.parse_args()
    if not shutil.which("pandoc"):
        print("producers.py: skipped: no pandoc")
        return 0
    out = os.path.abspath(args.out)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    made = make(out)
    hit = true = found = 0
    print("| document | headings F1 (hit/true/found) | levels | extra | missed |\n|---|---|---|---|---|")
    for name, (pdf, truth, title) in made.items():
        res = subprocess.run([args.convert, "--ocr", "off", "--to", "markdown", "--stdout", pdf],
                             capture_output=True, text=True)
        # The title is neither right nor wrong.
        headings = [h for h in corpus.markdown_headings(res.stdout) if not title or h[1] != corpus.heading_key(title)]
        keys = [(level, corpus.heading_key(text)) for level, text in truth]
        pairs = corpus.align(keys, headings)
        h, t, f = len(pairs), len(truth), len(headings)
        hit, true, found = hit + h, true + t, found + f
        shifts = {}
        for i, j in pairs:
            k = headings[j][0] - truth[i][0]
            shifts[k] = shifts.get(k, 0) + 1
        levels = f"{max(shifts.values()) / len(pairs):.3f}" if pairs else "-"
        missed = [truth[i][1] for i in range(t) if i not in {a for a, _ in pairs}]
        extra = [headings[j][1] for j in range(f) if j not in {b for _, b in pairs}]
        print(f"| {name} | {corpus.f1(h, t, f) or 0:.2f} ({h}/{t}/{f}) | {levels} | {'; '.join(extra)} | "
              f"{'; '.join(missed)} |")
    print(f"\n- heading text F1: {corpus.f1(hit, true, found) or 0:.3f} ({hit} of {true} true, {found} found)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
