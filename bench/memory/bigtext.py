#!/usr/bin/env python3
"""Writes a PDF with a lot of text in little space: PAGES pages, each drawing
one shared form of LINES lines of text, so the text grows with the pages
while the file stays small. For measuring memory against the text's size.

    bench/memory/bigtext.py OUT.pdf PAGES [LINES]
"""
import sys

out, pages = sys.argv[1], int(sys.argv[2])
lines = int(sys.argv[3]) if len(sys.argv) > 3 else 60
content = b"BT /F1 9 Tf 20 800 Td 11 TL\n" + b"".join(
    b"(Line %d of a page of text that is there to be extracted, again and again.) '\n" % i
    for i in range(lines)) + b"ET"
objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R >>",
    3: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    4: b"<< /Type /XObject /Subtype /Form /BBox [0 0 600 842] /Resources << /Font << /F1 3 0 R >> >> /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    5: b"<< /Length 5 >>\nstream\n/X Do\nendstream",
}
kids = []
for p in range(pages):
    n = 10 + p
    objects[n] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 842] /Contents 5 0 R /Resources << /XObject << /X 4 0 R >> >> >>"
    kids.append(b"%d 0 R" % n)
objects[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % pages
pdf = bytearray(b"%PDF-1.4\n")
offsets = {}
for k in sorted(objects):
    offsets[k] = len(pdf)
    pdf += b"%d 0 obj\n%s\nendobj\n" % (k, objects[k])
size = max(objects) + 1
xref = len(pdf)
pdf += b"xref\n0 %d\n" % size
for n in range(size):
    pdf += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 65535 f \n"
pdf += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
open(out, "wb").write(pdf)
