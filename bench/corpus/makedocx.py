#!/usr/bin/env python3
"""Writes varied DOCX files together with the text each one shows.

    makedocx.py DOCXDIR TRUTHDIR COUNT [--first N]
    makedocx.py DOCXDIR TRUTHDIR --big PAGES --name NAME

Document i gets a kind chosen by i and a random stream seeded by i, so the
corpus is the same on every run. TRUTHDIR/<name>.txt holds what a reader sees
in Word: body paragraphs and table cells in document order, the accepted view
of tracked changes (insertions in, deletions out), field results rather than
field codes, hyperlink and content-control text. List numbering, headers,
footers and footnotes are left out of the documents so the truth has no
matter of taste in it. Standard library only.
"""

import argparse
import os
import random
import zipfile
from xml.sax.saxutils import escape

COMMON = (
    "the of and to in is was that for on with as by at from this which are be or an not have it their "
    "were been report figure table result method sample value measure river market system window paper "
    "letter engine garden station energy history council budget harbour bridge weather quarter review "
    "summary example number between against during without because although several however therefore "
    "moreover significant particular available following important development information production "
    "population university temperature well-known long-term north-east co-operation up-to-date Smith "
    "Lagos Helsinki Montréal Zürich Kraków São Paulo Dvořák Ibáñez"
).split()
FOREIGN = (
    "café naïve façade Übermaß Straße garçon smörgåsbord élève Ærøskøbing Łódź żółć čeština crème "
    "brûlée jalapeño fjörður λόγος αλήθεια θάλασσα пример город здравствуйте ЖУРНАЛ Ελλάδα 東京 한국어"
).split()
NUMBERS = "42 1,234 3.14 2026 17% £12.50 €9.99 No.7 12:45 0.001 98.6°F".split()
# Characters that must be escaped in XML, so readers that unescape badly show it.
MARKUP = ["R&D", "<draft>", "AT&T", "\"quoted\"", "it's", "x<y", "a>b", "Q&A"]
SYLLABLES = "ka lo min ter va son dri pel qua ris to ne bar vel im os gra un".split()

KINDS = ["plain", "headings", "runs", "table", "list", "fields", "unicode", "breaks"]

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


class Words:
    def __init__(self, rng, foreign=False):
        self.rng = rng
        self.foreign = foreign

    def word(self):
        r = self.rng.randrange(100)
        if self.foreign and r < 30:
            return self.rng.choice(FOREIGN)
        if r < 5:
            return self.rng.choice(NUMBERS)
        if r < 7:
            return self.rng.choice(MARKUP)
        if r < 20:
            return "".join(self.rng.choice(SYLLABLES) for _ in range(1 + self.rng.randrange(3)))
        return self.rng.choice(COMMON)

    def sentence(self):
        ws = [self.word() for _ in range(5 + self.rng.randrange(14))]
        ws[0] = ws[0][:1].upper() + ws[0][1:]
        ws[-1] += "?" if self.rng.random() < 0.1 else "."
        return ws

    def paragraph(self, sentences=None):
        n = sentences or 1 + self.rng.randrange(5)
        out = []
        for _ in range(n):
            out += self.sentence()
        return out


def t(text):
    """A w:t element, keeping edge spaces."""
    space = ' xml:space="preserve"' if text != text.strip() or "  " in text else ""
    return "<w:t%s>%s</w:t>" % (space, escape(text))


def run(text, props=""):
    return "<w:r>%s%s</w:r>" % ("<w:rPr>%s</w:rPr>" % props if props else "", t(text))


class Doc:
    """Collects body XML and the matching true text."""

    def __init__(self):
        self.body = []
        self.truth = []
        self.links = []

    def para(self, xml_runs, text, style=None):
        ppr = '<w:pPr><w:pStyle w:val="%s"/></w:pPr>' % style if style else ""
        self.body.append("<w:p>%s%s</w:p>" % (ppr, "".join(xml_runs)))
        self.truth.append(text)

    def simple(self, words, style=None):
        text = " ".join(words)
        self.para([run(text)], text, style)

    def link(self, url):
        self.links.append(url)
        return "rIdLink%d" % len(self.links)


def styled_runs(rng, words):
    """Splits a paragraph into runs with formatting, sometimes in mid-word,
    with the spaces at run edges."""
    text = " ".join(words)
    runs, i = [], 0
    props = ["", "<w:b/>", "<w:i/>", '<w:u w:val="single"/>', '<w:color w:val="C00000"/>',
             '<w:sz w:val="28"/>', "<w:b/><w:i/>", '<w:rFonts w:ascii="Courier New" w:hAnsi="Courier New"/>']
    while i < len(text):
        n = 1 + rng.randrange(18)
        runs.append(run(text[i:i + n], rng.choice(props)))
        i += n
    return runs, text


def table_xml(rng, w, doc, rows, cols, nested=False):
    xml = ['<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>']
    xml += ['<w:gridCol w:w="%d"/>' % (9000 // cols) for _ in range(cols)]
    xml.append("</w:tblGrid>")
    for r in range(rows):
        xml.append("<w:tr>")
        for c in range(cols):
            xml.append('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>' % (9000 // cols))
            for _ in range(1 if r == 0 else 1 + (rng.random() < 0.2)):
                words = [w.word() for _ in range(1 if r == 0 else 1 + rng.randrange(5))]
                text = " ".join(words)
                xml.append("<w:p>%s</w:p>" % run(text, "<w:b/>" if r == 0 else ""))
                doc.truth.append(text)
            if nested and r == 1 and c == 0:
                xml.append(table_xml(rng, w, doc, 2, 2))
                xml.append("<w:p/>")  # a cell must end with a paragraph
                doc.truth.append("")
            xml.append("</w:tc>")
        xml.append("</w:tr>")
    xml.append("</w:tbl>")
    return "".join(xml)


def add_fields_paragraph(rng, w, doc):
    """Tabs, breaks, hyperlinks, simple and complex fields, content controls,
    tracked changes: everything inside one paragraph that a reader shows as text."""
    a, b, c = w.paragraph(1), w.paragraph(1), w.paragraph(1)
    parts, text = [], []
    parts.append(run(" ".join(a)))
    text.append(" ".join(a))
    choice = rng.randrange(7)
    if choice == 0:
        parts.append("<w:r><w:tab/>%s</w:r>" % t(b[0]))
        text.append("\t" + b[0])
    elif choice == 1:
        parts.append("<w:r><w:br/>%s</w:r>" % t(b[0]))
        text.append("\n" + b[0])
    elif choice == 2:
        rid = doc.link("https://example.org/%s" % rng.randrange(10**6))
        parts.append('<w:hyperlink r:id="%s" w:history="1"><w:r><w:rPr><w:rStyle w:val="Hyperlink"/></w:rPr>%s</w:r></w:hyperlink>'
                     % (rid, t(" " + " ".join(b[:3]))))
        text.append(" " + " ".join(b[:3]))
    elif choice == 3:
        parts.append('<w:fldSimple w:instr=" DATE \\@ &quot;d MMMM yyyy&quot; "><w:r>%s</w:r></w:fldSimple>' % t(" 16 December 2026"))
        text.append(" 16 December 2026")
    elif choice == 4:
        page = str(1 + rng.randrange(400))
        parts.append('<w:r><w:t xml:space="preserve"> page </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r>'
                     '<w:r><w:instrText xml:space="preserve"> PAGE \\* MERGEFORMAT </w:instrText></w:r>'
                     '<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>%s</w:t></w:r>'
                     '<w:r><w:fldChar w:fldCharType="end"/></w:r>' % page)
        text.append(" page " + page)
    elif choice == 5:
        parts.append('<w:sdt><w:sdtPr><w:alias w:val="Client"/><w:tag w:val="client"/></w:sdtPr>'
                     '<w:sdtContent>%s</w:sdtContent></w:sdt>' % run(" " + " ".join(b[:2])))
        text.append(" " + " ".join(b[:2]))
    else:
        parts.append('<w:ins w:id="%d" w:author="Editor" w:date="2026-01-02T10:00:00Z">%s</w:ins>'
                     % (rng.randrange(1000), run(" " + " ".join(b[:2]))))
        parts.append('<w:del w:id="%d" w:author="Editor" w:date="2026-01-02T10:00:00Z"><w:r><w:delText xml:space="preserve"> %s</w:delText></w:r></w:del>'
                     % (rng.randrange(1000, 2000), escape("withdrawn wording")))
        text.append(" " + " ".join(b[:2]))
    parts.append(run(" " + " ".join(c)))
    text.append(" " + " ".join(c))
    doc.para(parts, "".join(text))


def build(kind, rng, paragraphs, page_break_every=0, doc=None):
    w = Words(rng, foreign=(kind == "unicode"))
    doc = doc or Doc()
    since_break = 0
    for p in range(paragraphs):
        if kind == "headings" and (p == 0 or rng.random() < 0.2):
            doc.simple(w.sentence()[:4], "Heading%d" % (1 + rng.randrange(2)))
        if kind == "runs":
            runs, text = styled_runs(rng, w.paragraph())
            doc.para(runs, text)
        elif kind == "table" and rng.random() < 0.3:
            doc.body.append(table_xml(rng, w, doc, 2 + rng.randrange(8), 2 + rng.randrange(5), nested=rng.random() < 0.3))
        elif kind == "list" and rng.random() < 0.6:
            words = w.sentence()
            doc.para(['<w:r><w:t>%s</w:t></w:r>' % escape(" ".join(words))], " ".join(words))
            doc.body[-1] = doc.body[-1].replace(
                "<w:p>", '<w:p><w:pPr><w:pStyle w:val="ListBullet"/><w:numPr><w:ilvl w:val="%d"/><w:numId w:val="1"/></w:numPr></w:pPr>'
                % rng.randrange(2), 1)
        elif kind == "fields":
            add_fields_paragraph(rng, w, doc)
        elif kind == "breaks" and rng.random() < 0.15:
            doc.para([], "")  # an empty paragraph
        elif kind == "block-sdt" or (kind == "plain" and rng.random() < 0.05):
            words = w.paragraph()
            doc.body.append('<w:sdt><w:sdtPr><w:tag w:val="block"/></w:sdtPr><w:sdtContent><w:p>%s</w:p></w:sdtContent></w:sdt>'
                            % run(" ".join(words)))
            doc.truth.append(" ".join(words))
        else:
            doc.simple(w.paragraph())
        since_break += 1
        if (page_break_every and since_break >= page_break_every) or (kind == "breaks" and rng.random() < 0.1):
            doc.body.append('<w:p><w:r><w:br w:type="page"/></w:r></w:p>')
            doc.truth.append("")
            since_break = 0
    return doc


CONTENT_TYPES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
<Default Extension="xml" ContentType="application/xml"/>
<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>
<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>
<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>
</Types>"""

ROOT_RELS = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>
</Relationships>"""

CORE = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/">
<dc:title>%s</dc:title><dc:creator>makedocx</dc:creator></cp:coreProperties>"""

STYLES = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="%s">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:pPr><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/><w:sz w:val="26"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="ListBullet"><w:name w:val="List Bullet"/><w:basedOn w:val="Normal"/></w:style>
<w:style w:type="character" w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:color w:val="0563C1"/><w:u w:val="single"/></w:rPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:tblPr><w:tblBorders>
<w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/>
<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/>
<w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/>
</w:tblBorders></w:tblPr></w:style>
</w:styles>""" % W_NS

NUMBERING = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:numbering xmlns:w="%s">
<w:abstractNum w:abstractNumId="0">
<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="\u2022"/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>
<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="bullet"/><w:lvlText w:val="\u25e6"/><w:pPr><w:ind w:left="1440" w:hanging="360"/></w:pPr></w:lvl>
</w:abstractNum>
<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num>
</w:numbering>""" % W_NS


def write(doc, path, title):
    rels = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>',
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">',
            '<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>',
            '<Relationship Id="rIdNumbering" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering" Target="numbering.xml"/>']
    for k, url in enumerate(doc.links, 1):
        rels.append('<Relationship Id="rIdLink%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="%s" TargetMode="External"/>'
                    % (k, escape(url)))
    rels.append("</Relationships>")
    body = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s'
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>'
            '</w:body></w:document>') % (W_NS, R_NS, "".join(doc.body))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", CONTENT_TYPES)
        z.writestr("_rels/.rels", ROOT_RELS)
        z.writestr("docProps/core.xml", CORE % escape(title))
        z.writestr("word/document.xml", body)
        z.writestr("word/styles.xml", STYLES)
        z.writestr("word/numbering.xml", NUMBERING)
        z.writestr("word/_rels/document.xml.rels", "\n".join(rels))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("docxdir")
    ap.add_argument("truthdir")
    ap.add_argument("count", nargs="?", type=int, default=0)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--big", type=int, default=0, help="one document of this many pages")
    ap.add_argument("--name", default="big")
    ap.add_argument("--kinds", help="comma-separated kinds to keep (default: all)")
    ap.add_argument("--prefix", default="", help="put before every file name")
    args = ap.parse_args()
    os.makedirs(args.docxdir, exist_ok=True)
    os.makedirs(args.truthdir, exist_ok=True)

    jobs = []
    if args.big:
        # Every kind of content in turn, a page break after every 8 paragraphs
        # (about 500 words), so the document has at least that many pages.
        jobs.append((args.name, None, args.big * 8, 8))
    keep = args.kinds.split(",") if args.kinds else KINDS
    i = args.first
    while len(jobs) < args.count + bool(args.big):
        if KINDS[i % len(KINDS)] in keep:
            jobs.append(("%s%03d-%s" % (args.prefix, i, KINDS[i % len(KINDS)]), i, 0, 0))
        i += 1

    for name, i, paragraphs, every in jobs:
        if i is None:
            rng = random.Random(4242)
            doc = Doc()
            for chunk in range(paragraphs // 40):
                build(KINDS[chunk % len(KINDS)], rng, 40, every, doc)
        else:
            rng = random.Random(1000003 * i + 11)
            doc = build(KINDS[i % len(KINDS)], rng, 6 + rng.randrange(40))
        write(doc, os.path.join(args.docxdir, name + ".docx"), name)
        with open(os.path.join(args.truthdir, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(doc.truth) + "\n")


if __name__ == "__main__":
    main()
