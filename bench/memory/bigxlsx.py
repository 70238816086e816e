#!/usr/bin/env python3
"""Writes an XLSX whose one sheet holds ROWS rows of COLUMNS cells (numbers,
dates, shared and inline strings), written as it goes, and, with --measure,
converts it with quodex-convert -j 1 under treepeak.py and prints the peak
of quodex-extract (the helper that reads it) and of the whole tree. For
measuring the XLSX reader's memory against a sheet's length.

    bench/memory/bigxlsx.py OUT.xlsx [ROWS [COLUMNS]] [--measure BUILD/bin]
    (default 200000 rows of 8 columns)
"""
import json
import os
import random
import subprocess
import sys
import tempfile
import zipfile

args = [a for a in sys.argv[1:]]
bindir = None
if "--measure" in args:
    i = args.index("--measure")
    bindir = args[i + 1]
    del args[i:i + 2]
out = args[0]
rows = int(args[1]) if len(args) > 1 else 200000
columns = int(args[2]) if len(args) > 2 else 8
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
S = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
rng = random.Random(7)
words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(5000)]


def column_name(n):
    name = ""
    while n:
        n, r = divmod(n - 1, 26)
        name = chr(65 + r) + name
    return name


names = [column_name(c + 1) for c in range(columns)]

with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % R)
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="%s" xmlns:r="%s"><sheets>'
               '<sheet name="Big" sheetId="1" r:id="rId1"/></sheets></workbook>' % (S, R))
    z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
               '<Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
               '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/></Relationships>' % (R, R, R))
    z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><sst xmlns="%s">' % S
               + "".join("<si><t>%s</t></si>" % w for w in words) + "</sst>")
    z.writestr("xl/styles.xml", '<?xml version="1.0"?><styleSheet xmlns="%s"><cellXfs count="2"><xf numFmtId="0"/>'
               '<xf numFmtId="14"/></cellXfs></styleSheet>' % S)
    with z.open("xl/worksheets/sheet1.xml", "w") as f:
        f.write(('<?xml version="1.0"?><worksheet xmlns="%s"><sheetData>' % S).encode())
        chunk = []
        for r in range(1, rows + 1):
            cells = []
            for c, name in enumerate(names):
                ref = "%s%d" % (name, r)
                kind = c % 4
                if kind == 0:
                    cells.append('<c r="%s"><v>%r</v></c>' % (ref, rng.random() * 1000))
                elif kind == 1:
                    cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, 40000 + rng.randint(0, 9000)))
                elif kind == 2:
                    cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, rng.randrange(len(words))))
                else:
                    cells.append('<c r="%s" t="inlineStr"><is><t>%s %s</t></is></c>' % (ref, rng.choice(words), rng.choice(words)))
            chunk.append('<row r="%d">%s</row>' % (r, "".join(cells)))
            if len(chunk) == 1000:
                f.write("".join(chunk).encode())
                chunk = []
        f.write(("".join(chunk) + "</sheetData></worksheet>").encode())

if bindir:
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as outdir, tempfile.NamedTemporaryFile(suffix=".json") as report:
        subprocess.run([sys.executable, os.path.join(here, "treepeak.py"), "--json", report.name, "--",
                        os.path.join(bindir, "quodex-convert"), "-j", "1", "--output-dir", outdir, out],
                       check=True, stdout=subprocess.DEVNULL)
        result = json.load(open(report.name))
        print(json.dumps(result))
