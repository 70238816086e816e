#!/usr/bin/env python3
"""The python-docx way, as its documentation shows it: every paragraph's text,
one per line. One process for all files, so the interpreter starts once.

    python_docx_text.py OUTDIR FILE.docx...   -> OUTDIR/<stem>.txt
"""
import os
import sys

import docx

out_dir = sys.argv[1]
for path in sys.argv[2:]:
    stem = os.path.splitext(os.path.basename(path))[0]
    try:
        text = "\n".join(p.text for p in docx.Document(path).paragraphs)
    except Exception as e:  # a damaged file must not end the run
        print("%s: %s" % (path, e), file=sys.stderr)
        continue
    with open(os.path.join(out_dir, stem + ".txt"), "w", encoding="utf-8") as f:
        f.write(text + "\n")
