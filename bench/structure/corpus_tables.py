#!/usr/bin/env python3
"""Table cell F1 of quodex-convert's Markdown on the structure corpus.

    corpus_tables.py --convert BUILD/bin/quodex-convert [--corpus DIR] [--keep DIR] [--only WORD]

Converts each PDF of CORPUS/pdf that has table truth (CORPUS/truth/*.tableN.json,
and the "tables" of the hand-written CORPUS/truth/<pdf>.json) to Markdown, reads
the GFM tables out of it, and prints per truth table and in all the cell
precision, recall and F1 by position, and a lenient F1 over rows (each row the
sequence of its non-empty cells).

How a truth table is scored (score_table):
- both sides normalised: NFKC, whitespace runs as one space, Markdown markup,
  pipes' escapes and camelot's <s></s> left out, compared case-insensitively;
- rows and columns wholly empty dropped on both sides (camelot makes some);
- only non-empty cells count, so the "" a spanning cell covers in camelot's
  grid neither gains nor loses;
- the truth's columns are matched to the output's in order, then its rows in
  order (a row the output lacks or adds shifts nothing after it); a cell is
  found when the matched row and column hold its text.
Each truth table is matched to the output table of its document that scores
best (the Markdown does not say which page a table is on). The encrypted PDF
is opened with the password its truth gives (decrypted by qpdf to a copy).

score_tables(markdown_text, truth_list) is what other benches import: truth_list
holds grids (lists of rows of strings); it returns one dict per truth table.
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CORPUS = os.path.normpath(os.path.join(HERE, "..", "..", "..", "shared", "corpus", "structure"))


def norm(text):
    text = unicodedata.normalize("NFKC", text or "")
    text = re.sub(r"</?s>", "", text)
    text = re.sub(r"<br\s*/?>", " ", text)
    text = re.sub(r"\\([\\`*_{}\[\]()#+\-.!|<>~])", r"\1", text)
    text = text.replace("**", "").replace("`", "")
    text = re.sub(r"(^|\s)_+|_+($|\s)", r"\1\2", text)
    return " ".join(text.split()).casefold()


def split_row(line):
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|") and not line.endswith("\\|"):
        line = line[:-1]
    cells, cur, i = [], "", 0
    while i < len(line):
        c = line[i]
        if c == "\\" and i + 1 < len(line):
            cur += line[i:i + 2]
            i += 2
            continue
        if c == "|":
            cells.append(cur)
            cur = ""
        else:
            cur += c
        i += 1
    cells.append(cur)
    return cells


DELIM = re.compile(r"^\s*\|?\s*:?-{1,}:?\s*(\|\s*:?-{1,}:?\s*)*\|?\s*$")


def gfm_tables(markdown_text):
    """The GFM tables of a Markdown text, each a list of rows of cell strings."""
    lines = markdown_text.split("\n")
    tables, i = [], 0
    while i + 1 < len(lines):
        if "|" in lines[i] and DELIM.match(lines[i + 1]) and "-" in lines[i + 1]:
            rows = [split_row(lines[i])]
            j = i + 2
            while j < len(lines) and lines[j].strip() and "|" in lines[j]:
                rows.append(split_row(lines[j]))
                j += 1
            tables.append(rows)
            i = j
        else:
            i += 1
    return tables


def clean(grid):
    """The grid normalised, its wholly empty rows and columns dropped."""
    rows = [[norm(c) for c in r] for r in grid]
    rows = [r for r in rows if any(r)]
    if not rows:
        return []
    width = max(len(r) for r in rows)
    rows = [r + [""] * (width - len(r)) for r in rows]
    keep = [c for c in range(width) if any(r[c] for r in rows)]
    return [[r[c] for c in keep] for r in rows]


def align(n, m, score):
    """The best order-keeping matching of 0..n-1 to 0..m-1 by score(i, j):
    its total and the pairs."""
    best = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            best[i][j] = max(best[i + 1][j], best[i][j + 1], best[i + 1][j + 1] + score(i, j))
    pairs, i, j = [], 0, 0
    while i < n and j < m:
        s = score(i, j)
        if s > 0 and best[i][j] == best[i + 1][j + 1] + s:
            pairs.append((i, j))
            i, j = i + 1, j + 1
        elif best[i][j] == best[i + 1][j]:
            i += 1
        else:
            j += 1
    return best[0][0], pairs


def cell_tp(truth, out):
    """Cells found by position: columns matched in order by the texts they
    share, then rows in order by the cells they share in matched columns."""
    if not truth or not out:
        return 0
    tw, ow = len(truth[0]), len(out[0])
    tcols = [[r[c] for r in truth] for c in range(tw)]
    ocols = [set(r[c] for r in out if r[c]) for c in range(ow)]
    _, colpairs = align(tw, ow, lambda i, j: sum(1 for t in tcols[i] if t and t in ocols[j]))
    cmap = dict(colpairs)

    def rowscore(i, j):
        return sum(1 for c, oc in cmap.items() if truth[i][c] and truth[i][c] == out[j][oc])

    total, _ = align(len(truth), len(out), rowscore)
    return total


def row_tp(truth, out):
    """Rows as the sequences of their non-empty cells, matched in order."""
    t = [tuple(c for c in r if c) for r in truth]
    o = [tuple(c for c in r if c) for r in out]
    total, _ = align(len(t), len(o), lambda i, j: 1 if t[i] and t[i] == o[j] else 0)
    return total, sum(1 for r in t if r), sum(1 for r in o if r)


def f1(tp, found, true):
    p = tp / found if found else 0.0
    r = tp / true if true else 0.0
    return (2 * p * r / (p + r) if p + r else 0.0), p, r


def score_table(truth_grid, out_grids):
    """A truth grid against the output's tables: the best one's scores."""
    truth = clean(truth_grid)
    true_cells = sum(1 for r in truth for c in r if c)
    true_rows = sum(1 for r in truth if any(r))
    best = {"tp": 0, "found": 0, "true": true_cells, "f1": 0.0, "p": 0.0, "r": 0.0,
            "row_tp": 0, "row_found": 0, "row_true": true_rows, "row_f1": 0.0, "table": -1}
    tset = set(c for r in truth for c in r if c)
    for k, grid in enumerate(out_grids):
        out = clean(grid)
        oset = set(c for r in out for c in r if c)
        if not tset & oset:
            continue
        tp = cell_tp(truth, out)
        found = sum(1 for r in out for c in r if c)
        f, p, r = f1(tp, found, true_cells)
        rtp, rtrue, rfound = row_tp(truth, out)
        rf, _, _ = f1(rtp, rfound, rtrue)
        if (f, rf) > (best["f1"], best["row_f1"]):
            best = {"tp": tp, "found": found, "true": true_cells, "f1": f, "p": p, "r": r,
                    "row_tp": rtp, "row_found": rfound, "row_true": rtrue, "row_f1": rf, "table": k}
    return best


def score_tables(markdown_text, truth_list):
    """One score dict per truth grid (a list of rows of strings), each against
    the best-matching GFM table of markdown_text."""
    out = gfm_tables(markdown_text)
    return [score_table(t, out) for t in truth_list]


def score(markdown_text, tables):
    """corpus.py's figures for one document: its truth tables (dicts with
    "rows") against its Markdown, as cells right, true and found."""
    from collections import Counter
    scores = score_tables(markdown_text, [t["rows"] for t in tables])
    return Counter(cell_hit=sum(s["tp"] for s in scores), cell_true=sum(s["true"] for s in scores),
                   cell_found=sum(s["found"] for s in scores))


def truth_tables(corpus):
    """{pdf path: [(name, grid, extra)]} for every table with truth."""
    found = {}
    for path in sorted(glob.glob(os.path.join(corpus, "truth", "*.json"))):
        name = os.path.basename(path)
        if name.endswith(".lines.json"):
            continue
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
        pdf = os.path.join(corpus, d["pdf"])
        if re.search(r"\.table\d+\.json$", name):
            found.setdefault(pdf, []).append((name[:-5], d["rows"], d))
        else:
            for n, t in enumerate(d.get("tables", []), 1):
                found.setdefault(pdf, []).append((f"{name[:-5]}#{n}", t["rows"], d))
    return found


def convert(quodex, pdf, work, keep=None):
    src = pdf
    stem = os.path.splitext(os.path.basename(pdf))[0]
    with open(pdf, "rb") as f:
        head = f.read()
    if b"/Encrypt" in head:
        password = None
        truth_dir = os.path.join(os.path.dirname(os.path.dirname(pdf)), "truth")
        for t in glob.glob(os.path.join(truth_dir, stem + "*.json")):
            with open(t, encoding="utf-8") as f:
                password = json.load(f).get("password") or password
        if password and shutil.which("qpdf"):
            src = os.path.join(work, stem + ".pdf")
            subprocess.run(["qpdf", "--password=" + password, "--decrypt", pdf, src],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    r = subprocess.run([quodex, "--to", "markdown", "--stdout", src], stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE)
    text = r.stdout.decode("utf-8", "replace")
    if keep:
        os.makedirs(keep, exist_ok=True)
        with open(os.path.join(keep, stem + ".md"), "w", encoding="utf-8") as f:
            f.write(text)
    return text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--convert", required=True, help="quodex-convert to run")
    ap.add_argument("--corpus", default=DEFAULT_CORPUS)
    ap.add_argument("--keep", help="write each PDF's Markdown into this folder")
    ap.add_argument("--only", help="only PDFs whose name has this")
    ap.add_argument("--json", help="write the per-table scores here")
    a = ap.parse_args()
    if not os.path.isdir(os.path.join(a.corpus, "truth")):
        print(f"no structure corpus at {a.corpus}: skipped")
        return 0
    tables = truth_tables(a.corpus)
    rows, tp, found, true, rtp, rfound, rtrue = [], 0, 0, 0, 0, 0, 0
    with tempfile.TemporaryDirectory() as work:
        for pdf, truths in sorted(tables.items()):
            if a.only and a.only not in pdf:
                continue
            md = convert(a.convert, pdf, work, a.keep)
            for (name, grid, d), s in zip(truths, score_tables(md, [g for _, g, _ in truths])):
                s["name"] = name
                s["flavor"] = d.get("flavor", "hand")
                s["lenient"] = bool(d.get("options")) or "kind" in d
                rows.append(s)
                tp, found, true = tp + s["tp"], found + s["found"], true + s["true"]
                rtp, rfound, rtrue = rtp + s["row_tp"], rfound + s["row_found"], rtrue + s["row_true"]
    print(f"{'table':<78} {'flavor':<8} {'cells':>5} {'P':>5} {'R':>5} {'F1':>5} {'rowF1':>5}")
    for s in rows:
        print(f"{s['name'][:78]:<78} {s['flavor']:<8} {s['true']:>5} {s['p']:5.2f} {s['r']:5.2f} "
              f"{s['f1']:5.2f} {s['row_f1']:5.2f}" + ("  (no table)" if s["table"] < 0 else ""))
    n = len(rows)
    mean = sum(s["f1"] for s in rows) / n if n else 0.0
    rmean = sum(s["row_f1"] for s in rows) / n if n else 0.0
    micro, _, _ = f1(tp, found, true)
    rmicro, _, _ = f1(rtp, rfound, rtrue)
    print(f"\n{n} tables: cell F1 {mean:.3f} (mean of tables), {micro:.3f} (over all {true} cells); "
          f"row F1 {rmean:.3f} (mean), {rmicro:.3f} (all)")
    for flavor in ("lattice", "stream", "network", "hand"):
        sel = [s for s in rows if s["flavor"] == flavor]
        if sel:
            print(f"  {flavor:<8} {len(sel):>3} tables: cell F1 {sum(s['f1'] for s in sel) / len(sel):.3f}, "
                  f"row F1 {sum(s['row_f1'] for s in sel) / len(sel):.3f}")
    if a.json:
        with open(a.json, "w", encoding="utf-8") as f:
            json.dump(rows, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
