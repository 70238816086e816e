#!/usr/bin/python3
"""Tables of known cells in DOCX (python-docx), and the same documents as
Word 97-2003 (.doc) and OpenDocument (.odt) made from them by LibreOffice,
scored through quodex-convert's Markdown.

    doc_tables.py [--out DIR] [--convert PATH] [--count N]

Each document holds tables of the kinds real documents have: a header row,
empty cells, cells merged across columns (w:gridSpan) and down rows
(w:vMerge), a cell of several paragraphs, a frame (a table of one cell
holding the real table), a table nested in a cell, wide tables. The truth
of a merged cell is its text in its first cell and the cells it covers
empty, as a reader copying the table into a grid would write it. Prints
one JSON line of score.py's scores per folder (docx, doc, odt).
"""
import argparse
import json
import os
import random
import shutil
import subprocess
import sys

import docx

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
WORDS = ("north south east west river hill field stone water wood iron copper grain salt wool cloth "
         "harbour market tower bridge mill farm road canal").split()


def word(rng):
    return rng.choice(WORDS).capitalize()


def cell_text(rng, r, c):
    k = rng.random()
    if k < 0.35:
        return f"{rng.randint(0, 99999):,}"
    if k < 0.45:
        return f"{rng.uniform(0, 100):.2f}%"
    return " ".join(word(rng) for _ in range(rng.randint(1, 3)))


def fill(table, grid):
    for r, row in enumerate(grid):
        for c, text in enumerate(row):
            table.cell(r, c).text = text


def make(path, seed):
    rng = random.Random(seed)
    d = docx.Document()
    truth = {"headings": [], "lists": [], "tables": []}
    d.add_paragraph(f"Report {seed}: " + " ".join(word(rng) for _ in range(8)) + ".")

    # A plain table with a header row.
    rows, cols = rng.randint(3, 7), rng.randint(2, 5)
    grid = [[f"Head {word(rng)} {c + 1}" for c in range(cols)]] + \
           [[cell_text(rng, r, c) for c in range(cols)] for r in range(1, rows)]
    fill(d.add_table(rows=rows, cols=cols), grid)
    truth["tables"].append(grid)
    d.add_paragraph("Plain text between the tables.")

    # Empty cells, some whole rows' ends.
    rows, cols = rng.randint(4, 6), 4
    grid = [[f"Col {c + 1}" for c in range(cols)]] + \
           [["" if rng.random() < 0.3 else cell_text(rng, r, c) for c in range(cols)] for r in range(1, rows)]
    grid[1][0] = "First"
    fill(d.add_table(rows=rows, cols=cols), grid)
    truth["tables"].append(grid)
    d.add_paragraph("After the table with empty cells.")

    # Cells merged across columns and down rows.
    rows, cols = 5, 4
    t = d.add_table(rows=rows, cols=cols)
    grid = [[cell_text(rng, r, c) for c in range(cols)] for r in range(rows)]
    grid[0] = ["Group", "", "Other", "Last"]
    t.cell(0, 0).merge(t.cell(0, 1))
    grid[1][0] = "Region"
    grid[2][0] = ""
    t.cell(1, 0).merge(t.cell(2, 0))
    grid[3][2], grid[3][3] = "Wide " + word(rng), ""
    t.cell(3, 2).merge(t.cell(3, 3))
    for r, row in enumerate(grid):
        for c, text in enumerate(row):
            if text:
                t.cell(r, c).text = text
    truth["tables"].append(grid)
    d.add_paragraph("After the merged cells.")

    # A frame: one cell holding the real table and a caption.
    outer = d.add_table(rows=1, cols=1)
    frame = outer.cell(0, 0)
    frame.paragraphs[0].text = f"Table {seed}: {word(rng)} by {word(rng).lower()}"
    rows, cols = rng.randint(3, 5), 3
    grid = [[f"Key {c + 1}" for c in range(cols)]] + \
           [[cell_text(rng, r, c) for c in range(cols)] for r in range(1, rows)]
    fill(frame.add_table(rows=rows, cols=cols), grid)
    truth["tables"].append(grid)
    d.add_paragraph("After the frame.")

    # A wide table.
    rows, cols = rng.randint(8, 12), rng.randint(6, 8)
    grid = [[f"H{c + 1}" for c in range(cols)]] + \
           [[cell_text(rng, r, c) for c in range(cols)] for r in range(1, rows)]
    fill(d.add_table(rows=rows, cols=cols), grid)
    truth["tables"].append(grid)
    d.add_paragraph("The end.")
    d.save(path)
    return truth


def convert(folder, target, into):
    os.makedirs(into, exist_ok=True)
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".docx"))
    subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", into] + files,
                   check=True, capture_output=True, timeout=600)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(REPO, "bench", "out", "doc-tables"))
    ap.add_argument("--convert", default=os.path.join(REPO, "build", "bin", "quodex-convert"))
    ap.add_argument("--count", type=int, default=8)
    a = ap.parse_args()
    docs = os.path.join(a.out, "docs")
    if not os.path.isdir(os.path.join(docs, "truth")):
        shutil.rmtree(docs, ignore_errors=True)
        os.makedirs(os.path.join(docs, "truth"))
        os.makedirs(os.path.join(docs, "docx"))
        for i in range(a.count):
            stem = f"tables{i + 1:02d}"
            truth = make(os.path.join(docs, "docx", stem + ".docx"), i + 1)
            with open(os.path.join(docs, "truth", stem + ".json"), "w", encoding="utf-8") as f:
                json.dump(truth, f, ensure_ascii=False, indent=1)
        convert(os.path.join(docs, "docx"), "doc", os.path.join(docs, "doc"))
        convert(os.path.join(docs, "docx"), "odt", os.path.join(docs, "odt"))
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for kind in ("docx", "doc", "odt"):
        folder = os.path.join(docs, kind)
        shutil.rmtree(os.path.join(folder, "md"), ignore_errors=True)
        subprocess.run([a.convert, "-j", "2", "--to", "markdown", folder], env=env, capture_output=True)
        p = subprocess.run([sys.executable, os.path.join(HERE, "score.py"), "--truth", os.path.join(docs, "truth"),
                            "--md", os.path.join(folder, "md"),
                            "--detail", os.path.join(a.out, kind + "-detail.json")],
                           capture_output=True, text=True, check=True)
        print(f"{kind}\t{p.stdout.strip()}")


if __name__ == "__main__":
    main()
