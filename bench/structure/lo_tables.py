#!/usr/bin/env python3
"""Table cell F1 on PDFs that LibreOffice makes from documents of known tables.

    lo_tables.py --convert BUILD/bin/quodex-convert [--keep DIR]

Writes a few HTML documents with tables (ruled with spans, borderless, one
long enough for a page break with its header repeated, header cells that
wrap, and prose and lists that must stay prose), has LibreOffice Writer make
PDFs of them (libreoffice --headless --convert-to pdf, a profile of its own),
converts those to Markdown and scores the tables with corpus_tables.score_tables.
Prints per document the cell F1 and the number of tables found where none
were written.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_tables import gfm_tables, score_tables  # noqa: E402

SENTENCES = ["The survey went to every house in the town in the spring.",
             "It asked about the water each house used and the garden it kept.",
             "Most people answered within a week, and the rest were asked again by letter.",
             "The answers were counted by hand in the town hall over the summer.",
             "A few houses stood empty, and their rows were left out of the count.",
             "The figures below are the ones the council published in the autumn."]


class Prose:
    """Paragraphs that differ from each other, so that none reads as a running header."""
    n = 0

    def __str__(self):
        Prose.n += 1
        k = Prose.n
        return "<p>" + " ".join(SENTENCES[(k + i) % len(SENTENCES)] for i in range(3)) + f" (Note {k}.)</p>"

    def __add__(self, other):
        return str(self) + other

    def __radd__(self, other):
        return other + str(self)

    def __mul__(self, n):
        return "".join(str(self) for _ in range(n))


PROSE = Prose()


def html_table(rows, border, header_rows=1, spans=None, widths=None):
    """rows: lists of cells; spans: {(r, c): (rowspan, colspan)}; covered cells are None."""
    spans = spans or {}
    style = "border-collapse:collapse" if border else "border:none"
    cell_style = "border:1px solid black;padding:3px" if border else "border:none;padding:3px 12px"
    out = [f'<table style="{style}" cellspacing="0" cellpadding="4"'
           + (' border="1"' if border else ' border="0"') + '>']
    if header_rows:
        out.append("<thead>")
    for r, row in enumerate(rows):
        out.append("<tr>")
        for c, cell in enumerate(row):
            if cell is None:
                continue
            tag = "th" if r < header_rows else "td"
            rs, cs = spans.get((r, c), (1, 1))
            attrs = f' style="{cell_style}"'
            if rs > 1:
                attrs += f' rowspan="{rs}"'
            if cs > 1:
                attrs += f' colspan="{cs}"'
            if widths and r == 0:
                attrs += f' width="{widths[c]}"'
            out.append(f"<{tag}{attrs}>{cell}</{tag}>")
        out.append("</tr>")
        if header_rows and r == header_rows - 1:
            out.append("</thead><tbody>")
    out.append("</tbody></table>" if header_rows else "</table>")
    return "\n".join(out)


def truth_of(rows):
    return [["" if c is None else c.replace("<br>", " ") for c in r] for r in rows]


def documents():
    docs = []
    # A ruled grid with a cell across two columns and one down two rows.
    rows = [["Region", "Sales", None, "Staff"],
            ["", "2022", "2023", ""],
            ["North", "120", "135", "14"],
            ["South", "98", "101", "11"],
            ["East", "143", "150", "17"],
            ["West", "87", "92", "9"]]
    spans = {(0, 1): (1, 2), (0, 0): (2, 1), (0, 3): (2, 1)}
    rows[1][0] = None
    rows[1][3] = None
    t = [["Region", "Sales", "", "Staff"], ["", "2022", "2023", ""], ["North", "120", "135", "14"],
         ["South", "98", "101", "11"], ["East", "143", "150", "17"], ["West", "87", "92", "9"]]
    docs.append(("ruled_spans", PROSE + html_table(rows, True, 2, spans) + PROSE, [t]))
    # Borderless, numbers and names.
    rows = [["Town", "Houses", "Answered", "Share"]] + [
        [n, str(h), str(a), f"{100 * a / h:.1f}"] for n, h, a in
        [("Ashby", 410, 322), ("Barton", 1290, 871), ("Crowle", 233, 201), ("Dunham", 760, 444),
         ("Epworth", 1502, 1010), ("Fenton", 95, 80), ("Gunness", 388, 212)]]
    docs.append(("borderless", PROSE + html_table(rows, False, 1) + PROSE, [truth_of(rows)]))
    # Header cells wrapped over two lines, ruled.
    rows = [["Item", "Quantity in stock at the start of the month", "Quantity sold during the month", "Unit price"],
            ["Bolts", "1200", "340", "0.10"], ["Nuts", "900", "410", "0.05"], ["Washers", "3000", "780", "0.02"],
            ["Screws", "2500", "1230", "0.08"]]
    docs.append(("wrapped_header", PROSE + html_table(rows, True, 1, widths=["20%", "30%", "30%", "20%"]) + PROSE,
                 [truth_of(rows)]))
    # A long borderless table over a page break, its header repeated.
    rows = [["Code", "Name", "Count"]] + [[f"A{n:03d}", f"Part number {n}", str(n * 7 % 97)] for n in range(1, 71)]
    docs.append(("page_break", PROSE + html_table(rows, False, 1) + PROSE, [truth_of(rows)]))
    # A long ruled table over a page break.
    rows = [["Code", "Name", "Count"]] + [[f"B{n:03d}", f"Item {n}", str(n * 13 % 89)] for n in range(1, 71)]
    docs.append(("page_break_ruled", PROSE + html_table(rows, True, 1) + PROSE, [truth_of(rows)]))
    # No tables: prose, a list, two columns.
    items = "".join(f"<li>Step {n}: turn the valve a quarter and wait for the gauge to settle.</li>" for n in range(1, 8))
    docs.append(("prose_list", PROSE * 3 + f"<ol>{items}</ol>" + PROSE * 2, []))
    return docs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--convert", required=True)
    ap.add_argument("--keep")
    a = ap.parse_args()
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        names = []
        for name, body, _ in documents():
            with open(os.path.join(work, name + ".html"), "w", encoding="utf-8") as f:
                f.write(f"<html><head><meta charset='utf-8'></head><body>{body}</body></html>")
            names.append(os.path.join(work, name + ".html"))
        subprocess.run(["libreoffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", "pdf:writer_pdf_Export", "--outdir", work] + names,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        scores, false_tables = [], 0
        for name, _, truth in documents():
            pdf = os.path.join(work, name + ".pdf")
            if not os.path.exists(pdf):
                print(f"{name}: LibreOffice made no PDF")
                continue
            md = subprocess.run([a.convert, "--to", "markdown", "--stdout", pdf], stdout=subprocess.PIPE).stdout.decode()
            if a.keep:
                os.makedirs(a.keep, exist_ok=True)
                subprocess.run(["cp", pdf, a.keep])
                with open(os.path.join(a.keep, name + ".md"), "w", encoding="utf-8") as f:
                    f.write(md)
            found = len(gfm_tables(md))
            extra = max(0, found - len(truth))
            false_tables += extra
            for s in score_tables(md, truth):
                scores.append(s)
                print(f"{name:<18} cells {s['true']:>4}  P {s['p']:.2f}  R {s['r']:.2f}  F1 {s['f1']:.2f}  rowF1 {s['row_f1']:.2f}")
            if not truth:
                print(f"{name:<18} no table written; {found} found")
        if scores:
            print(f"\n{len(scores)} tables: cell F1 {sum(s['f1'] for s in scores) / len(scores):.3f}; "
                  f"tables found beyond the truth: {false_tables}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
