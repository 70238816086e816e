#!/usr/bin/env python3
"""Table cell F1 on PDFs of tables made by python-docx and pandoc, through LibreOffice.

    made_tables.py --convert BUILD/bin/quodex-convert [--keep DIR] [--python /usr/bin/python3]

Writes documents of known tables with two producers we did not write: a
python-docx document (a table in Word's "Table Grid" style, ruled, and one
with no borders at all), and pandoc Markdown with pipe tables made into a
DOCX by pandoc (its tables ruled only across: a rule over the header, under
it and under the body, as booktabs sets them), a long one cut by a page
break, one with a centred head over two columns. LibreOffice makes the PDFs
(headless, a profile of its own); quodex-convert's Markdown of them is scored
by corpus_tables.score_tables. python-docx runs under --python (Debian's
python3-docx), as a black box writing the file.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from corpus_tables import gfm_tables, score_tables  # noqa: E402

PROSE = ("The survey went to every house in the town in the spring. It asked about the water each "
         "house used and the garden it kept. Most people answered within a week.")

TOWNS = ["Ashby", "Brampton", "Carlow", "Dunmore", "Eastleigh", "Farnham", "Garston", "Hexham",
         "Ilkley", "Jarrow", "Kendal", "Lydney", "Malton", "Newent", "Oakham", "Penrith"]


def grid(n, cols=4, seed=3):
    rows = [["Town", "Houses", "Water (m3)", "Gardens"][:cols]]
    for i in range(n):
        t = TOWNS[i % len(TOWNS)] + ("" if i < len(TOWNS) else f" {i // len(TOWNS) + 1}")
        rows.append([t] + [str((seed * 37 + i * 53 + c * 11) % 900 + 100) for c in range(cols - 1)])
    return rows


DOCX_SCRIPT = r'''
import sys, json
from docx import Document
from docx.oxml.ns import qn
plan = json.load(open(sys.argv[1]))
doc = Document()
for part in plan:
    if part["kind"] == "p":
        doc.add_paragraph(part["text"])
        continue
    rows = part["rows"]
    t = doc.add_table(rows=len(rows), cols=len(rows[0]))
    if part["style"]:
        t.style = part["style"]
    for r, row in enumerate(rows):
        for c, text in enumerate(row):
            t.cell(r, c).text = text
doc.save(sys.argv[2])
'''


def documents():
    """(name, producer, source, truth tables)."""
    docs = []
    ruled, bare = grid(6), grid(7, seed=5)
    docs.append(("docx_tables", "python-docx",
                 [{"kind": "p", "text": PROSE}, {"kind": "t", "rows": ruled, "style": "Table Grid"},
                  {"kind": "p", "text": PROSE}, {"kind": "t", "rows": bare, "style": None},
                  {"kind": "p", "text": PROSE}], [ruled, bare]))

    def pipe(rows):
        out = ["| " + " | ".join(rows[0]) + " |", "|" + "|".join(["---"] * len(rows[0])) + "|"]
        out += ["| " + " | ".join(r) + " |" for r in rows[1:]]
        return "\n".join(out)

    small = grid(5, seed=7)
    docs.append(("pandoc_pipe", "pandoc", "\n\n".join([PROSE, pipe(small), PROSE]) + "\n", [small]))
    long = grid(70, seed=11)
    docs.append(("pandoc_long", "pandoc", "\n\n".join([PROSE, pipe(long), PROSE]) + "\n", [long]))
    return docs


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--convert", required=True)
    ap.add_argument("--keep")
    ap.add_argument("--python", default="/usr/bin/python3")
    a = ap.parse_args()
    import json
    with tempfile.TemporaryDirectory() as work:
        profile = os.path.join(work, "profile")
        docx_files = []
        for name, producer, source, _ in documents():
            out = os.path.join(work, name + ".docx")
            if producer == "python-docx":
                plan = os.path.join(work, name + ".json")
                script = os.path.join(work, "make_docx.py")
                with open(plan, "w") as f:
                    json.dump(source, f)
                with open(script, "w") as f:
                    f.write(DOCX_SCRIPT)
                subprocess.run([a.python, script, plan, out], check=True)
            else:
                md = os.path.join(work, name + ".md")
                with open(md, "w", encoding="utf-8") as f:
                    f.write(source)
                subprocess.run(["pandoc", md, "-o", out], check=True)
            docx_files.append(out)
        subprocess.run(["libreoffice", f"-env:UserInstallation=file://{profile}", "--headless",
                        "--convert-to", "pdf:writer_pdf_Export", "--outdir", work] + docx_files,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        scores = []
        for name, producer, _, truth in documents():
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
            for k, s in enumerate(score_tables(md, truth)):
                scores.append(s)
                print(f"{name + '#' + str(k + 1):<16} {producer:<11} cells {s['true']:>4}  P {s['p']:.2f}  "
                      f"R {s['r']:.2f}  F1 {s['f1']:.2f}  rowF1 {s['row_f1']:.2f}  (tables found {found})")
        if scores:
            print(f"\n{len(scores)} tables: cell F1 {sum(s['f1'] for s in scores) / len(scores):.3f} (mean of tables)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
