#!/usr/bin/env python3
"""Writes a DOCX with a great deal of text: its body, its footnotes and its
endnotes each hold PARAGRAPHS paragraphs of MIB mebibytes of words (not one
word repeated: the parts must stay under the reader's 1000:1 compression
limit). For measuring the DOCX reader's memory against the text's size.

    bench/memory/bigdocx.py OUT.docx [PARAGRAPHS [MIB]]   (default 150 1: 470 MB of text)
"""
import random
import sys
import zipfile

out = sys.argv[1]
paragraphs = int(sys.argv[2]) if len(sys.argv) > 2 else 150
mib = float(sys.argv[3]) if len(sys.argv) > 3 else 1
W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
rng = random.Random(7)
words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(5000)]


def paragraph():
    size, parts = 0, []
    while size < mib * (1 << 20):
        w = rng.choice(words)
        parts.append(w)
        size += len(w) + 1
    return "<w:p><w:r><w:t>" + " ".join(parts) + "</w:t></w:r></w:p>"


def story(root, inner):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:%s %s>' % (root, W)) + inner + "</w:%s>" % root


def write_story(z, name, root, wrap):
    with z.open(name, "w") as f:
        f.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:%s %s>' % (root, W)).encode())
        if root == "document":
            f.write(b"<w:body>")
        for i in range(paragraphs):
            f.write(wrap(i, paragraph()).encode())
        if root == "document":
            f.write(b"</w:body>")
        f.write(("</w:%s>" % root).encode())


with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
               '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
               '<Default Extension="xml" ContentType="application/xml"/></Types>')
    z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % R)
    z.writestr("word/_rels/document.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
               '<Relationship Id="rId1" Type="%s/footnotes" Target="footnotes.xml"/>'
               '<Relationship Id="rId2" Type="%s/endnotes" Target="endnotes.xml"/></Relationships>' % (R, R))
    write_story(z, "word/document.xml", "document", lambda i, p: p)
    write_story(z, "word/footnotes.xml", "footnotes", lambda i, p: '<w:footnote w:id="%d">%s</w:footnote>' % (i + 1, p))
    write_story(z, "word/endnotes.xml", "endnotes", lambda i, p: '<w:endnote w:id="%d">%s</w:endnote>' % (i + 1, p))
