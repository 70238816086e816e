#!/usr/bin/env python3
"""Writes DOCX files of known structure, and beside each its structure as JSON.

    makedocs.py DOCXDIR COUNT

Document i is drawn from a random stream seeded by i, so the corpus is the
same on every run. Each has a running header and a footer with page-number
fields (so its PDF has furniture), a Title in some, sections under built-in
"Heading 1".."Heading 4" styles, paragraphs long enough to wrap (some with
bold and italic words, some with a footnote), bulleted and numbered lists
nested up to three deep (some numbered lists start at another value) and
tables of 2-5 columns and 3-8 rows. Heading sizes fall with the level, all
above the 11 pt body, so a PDF reader without an outline can still tell them.

STEM.json holds: title, headings [{level, text}], paragraphs [{text, note}],
lists [[{text, depth, ordered, label}]], tables [[[cell text]]], notes
[text], furniture {header, footer ("page of" or "page"), pages unknown}.
Standard library only.
"""

import json
import os
import random
import sys
import zipfile
from xml.sax.saxutils import escape

WORDS = (
    "river market system window paper letter engine garden station energy history council budget "
    "harbour bridge weather quarter review summary example number method sample value measure "
    "survey island forest valley mountain village harvest journey lantern meadow orchard signal "
    "archive bakery canal castle cellar chapel compass copper crystal desert falcon ferry harbor "
    "ladder marble mirror needle pepper pillar pocket ribbon saddle silver timber tunnel velvet "
    "walnut wander yellow amber cobalt violet scarlet crimson indigo"
).split()
GLUE = "the of and to in with for on by at from as over under near through".split()
TOPICS = (
    "Budget and planning|Field results|Methods used|Background|Open questions|Site visits|"
    "Water quality|Staff and roles|Timeline|Costs by region|Risks|Data sources|Next steps|"
    "Summary of findings|Equipment|Training|Safety rules|Transport|Housing survey|Archive notes"
).split("|")

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' \
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
BULLETS = ["\u2022", "o", "\u25aa"]
ORDERED_FMT = [("decimal", "%1."), ("lowerLetter", "%2)"), ("lowerRoman", "%3.")]
SIZES = {1: 36, 2: 30, 3: 26, 4: 24}  # half-points; body is 22


def sentence(rnd, n):
    words = []
    for k in range(n):
        words.append(rnd.choice(GLUE) if k % 3 == 1 else rnd.choice(WORDS))
    s = " ".join(words)
    return s[0].upper() + s[1:]


def run(text, bold=False, italic=False):
    props = ("<w:b/>" if bold else "") + ("<w:i/>" if italic else "")
    rpr = f"<w:rPr>{props}</w:rPr>" if props else ""
    return f'<w:r>{rpr}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def para(style, runs, extra_ppr=""):
    ppr = f'<w:pStyle w:val="{style}"/>' if style else ""
    return f"<w:p><w:pPr>{ppr}{extra_ppr}</w:pPr>{runs}</w:p>"


def roman(n):
    out = ""
    for v, s in ((10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= v:
            out += s
            n -= v
    return out


class Doc:
    def __init__(self, i):
        self.rnd = random.Random(1000 + i)
        self.i = i
        self.body = []
        self.truth = {"title": None, "headings": [], "paragraphs": [], "lists": [], "tables": [],
                      "notes": [], "furniture": {}}
        self.notes = []
        self.nums = []  # (numId, abstractNumId, start)
        self.used = set()

    def unique(self, make):
        while True:
            t = make()
            if t not in self.used:
                self.used.add(t)
                return t

    def title(self):
        t = self.unique(lambda: f"Report {self.i + 1} on the {self.rnd.choice(WORDS)} {self.rnd.choice(WORDS)}")
        self.truth["title"] = t
        self.body.append(para("Title", run(t)))

    def heading(self, level):
        t = self.unique(lambda: f"{self.rnd.choice(TOPICS)} {self.rnd.choice(WORDS)}")
        self.truth["headings"].append({"level": level, "text": t})
        self.body.append(para(f"Heading{level}", run(t)))

    def paragraph(self):
        rnd = self.rnd
        n = rnd.randint(35, 80)
        words = sentence(rnd, n).split() 
        runs, plain = [], []
        k = 0
        while k < len(words):
            span = rnd.randint(3, 9)
            chunk = words[k:k + span]
            style = rnd.random()
            bold, italic = (style < 0.12), (0.12 <= style < 0.22)
            text = " ".join(chunk) + (" " if k + span < len(words) else ".")
            # Spaces stay outside bold and italic runs, as Markdown needs them.
            if (bold or italic) and text.endswith(" "):
                runs.append(run(text[:-1], bold, italic) + run(" "))
            else:
                runs.append(run(text, bold, italic))
            plain.append(text)
            k += span
        note = rnd.random() < 0.25
        if note:
            nid = len(self.notes) + 1
            body = sentence(rnd, rnd.randint(6, 14)) + "."
            self.notes.append((nid, body))
            self.truth["notes"].append(body)
            runs.append(f'<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr>'
                        f'<w:footnoteReference w:id="{nid}"/></w:r>')
        self.truth["paragraphs"].append({"text": "".join(plain), "note": note})
        self.body.append(para(None, "".join(runs)))

    def add_list(self, ordered):
        rnd = self.rnd
        start = rnd.choice([1, 1, 3, 5, 10]) if ordered else 1
        num_id = len(self.nums) + 1
        self.nums.append((num_id, ordered, start))
        items, counters, depth = [], [start - 1, 0, 0], 0
        for _ in range(rnd.randint(3, 8)):
            depth = max(0, min(2, depth + rnd.choice([-1, 0, 0, 1]) if items else 0))
            counters[depth] += 1
            for d in range(depth + 1, 3):
                counters[d] = 0
            t = self.unique(lambda: sentence(rnd, rnd.randint(2, 7)))
            if ordered:
                n = counters[depth]
                label = [f"{n}.", f"{chr(96 + n)})", f"{roman(n)}."][depth]
            else:
                label = BULLETS[depth]
            items.append({"text": t, "depth": depth, "ordered": ordered, "label": label})
            self.body.append(para("ListParagraph", run(t),
                                  f'<w:numPr><w:ilvl w:val="{depth}"/><w:numId w:val="{num_id}"/></w:numPr>'))
        self.truth["lists"].append(items)

    def table(self):
        rnd = self.rnd
        cols, rows = rnd.randint(2, 5), rnd.randint(3, 8)
        grid = []
        xml = ['<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="5000" w:type="pct"/>'
               '<w:tblBorders>' + "".join(f'<w:{s} w:val="single" w:sz="4" w:space="0" w:color="000000"/>'
                                          for s in ("top", "left", "bottom", "right", "insideH", "insideV"))
               + '</w:tblBorders></w:tblPr><w:tblGrid>'
               + "".join(f'<w:gridCol w:w="{9000 // cols}"/>' for _ in range(cols)) + '</w:tblGrid>']
        for r in range(rows):
            line = []
            xml.append("<w:tr>")
            for c in range(cols):
                if r == 0:
                    t = self.unique(lambda: rnd.choice(WORDS).capitalize())
                else:
                    t = self.unique(lambda: f"{rnd.choice(WORDS)} {rnd.randint(1, 999)}")
                line.append(t)
                xml.append(f'<w:tc><w:tcPr><w:tcW w:w="{9000 // cols}" w:type="dxa"/></w:tcPr>'
                           + para(None, run(t, bold=(r == 0))) + "</w:tc>")
            xml.append("</w:tr>")
            grid.append(line)
        xml.append("</w:tbl>")
        self.truth["tables"].append(grid)
        self.body.append("".join(xml))
        self.body.append(para(None, ""))

    def build(self):
        rnd = self.rnd
        if self.i % 3 != 2:
            self.title()
        for _ in range(rnd.randint(2, 4)):
            self.heading(1)
            self.paragraph()
            for _ in range(rnd.randint(1, 3)):
                level = 2
                self.heading(level)
                for _ in range(rnd.randint(1, 3)):
                    self.paragraph()
                if rnd.random() < 0.5:
                    self.heading(3)
                    self.paragraph()
                    if rnd.random() < 0.5:
                        self.heading(4)
                        self.paragraph()
                x = rnd.random()
                if x < 0.35:
                    self.add_list(ordered=rnd.random() < 0.5)
                elif x < 0.6:
                    self.table()
                self.paragraph()
        if not self.truth["lists"]:
            self.add_list(ordered=True)
        if not self.truth["tables"]:
            self.table()
        header = f"Quodex bench memo {self.i + 1:02d} draft"
        footer = "page of" if self.i % 2 == 0 else "page"
        self.truth["furniture"] = {"header": header, "footer": footer}
        return header, footer


def styles_xml():
    def hstyle(level):
        return (f'<w:style w:type="paragraph" w:styleId="Heading{level}"><w:name w:val="heading {level}"/>'
                f'<w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:qFormat/>'
                f'<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="120"/><w:outlineLvl w:val="{level - 1}"/></w:pPr>'
                f'<w:rPr><w:b/><w:sz w:val="{SIZES[level]}"/></w:rPr></w:style>')
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles {W}>'
            '<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/>'
            '<w:sz w:val="22"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="120"/></w:pPr>'
            '</w:pPrDefault></w:docDefaults>'
            '<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>'
            '<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/>'
            '<w:next w:val="Normal"/><w:qFormat/><w:pPr><w:jc w:val="center"/><w:spacing w:after="240"/></w:pPr>'
            '<w:rPr><w:sz w:val="48"/></w:rPr></w:style>'
            + "".join(hstyle(k) for k in range(1, 5)) +
            '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/>'
            '<w:basedOn w:val="Normal"/><w:pPr><w:spacing w:after="40"/></w:pPr></w:style>'
            '<w:style w:type="paragraph" w:styleId="FootnoteText"><w:name w:val="footnote text"/>'
            '<w:basedOn w:val="Normal"/><w:rPr><w:sz w:val="18"/></w:rPr></w:style>'
            '<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/></w:style>'
            '<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/></w:style>'
            '<w:style w:type="character" w:styleId="FootnoteReference"><w:name w:val="footnote reference"/>'
            '<w:rPr><w:vertAlign w:val="superscript"/></w:rPr></w:style>'
            '<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/></w:style>'
            '</w:styles>')


def numbering_xml(nums):
    out = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:numbering {W}>']
    for num_id, ordered, start in nums:
        lvls = []
        for d in range(3):
            if ordered:
                fmt, text = ORDERED_FMT[d]
                st = start if d == 0 else 1
            else:
                fmt, text, st = "bullet", BULLETS[d], 1
            lvls.append(f'<w:lvl w:ilvl="{d}"><w:start w:val="{st}"/><w:numFmt w:val="{fmt}"/>'
                        f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>'
                        f'<w:pPr><w:ind w:left="{720 * (d + 1)}" w:hanging="360"/></w:pPr></w:lvl>')
        out.append(f'<w:abstractNum w:abstractNumId="{num_id}">{"".join(lvls)}</w:abstractNum>')
    for num_id, _, _ in nums:
        out.append(f'<w:num w:numId="{num_id}"><w:abstractNumId w:val="{num_id}"/></w:num>')
    out.append("</w:numbering>")
    return "".join(out)


def footnotes_xml(notes):
    out = [f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes {W}>'
           '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
           '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>']
    for nid, body in notes:
        out.append(f'<w:footnote w:id="{nid}"><w:p><w:pPr><w:pStyle w:val="FootnoteText"/></w:pPr>'
                   f'<w:r><w:rPr><w:rStyle w:val="FootnoteReference"/></w:rPr><w:footnoteRef/></w:r>'
                   f'{run(" " + body)}</w:p></w:footnote>')
    out.append("</w:footnotes>")
    return "".join(out)


def field(instr, shown):
    return f'<w:fldSimple w:instr=" {instr} "><w:r><w:t>{shown}</w:t></w:r></w:fldSimple>'


def write_docx(path, doc, header, footer):
    hdr = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr {W}>{para("Header", run(header))}</w:hdr>'
    if footer == "page of":
        fruns = run("Page ") + field("PAGE", "1") + run(" of ") + field("NUMPAGES", "1")
    else:
        fruns = field("PAGE", "1")
    ftr = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:ftr {W}>'
           f'{para("Footer", fruns, chr(60) + "w:jc w:val=" + chr(34) + "center" + chr(34) + "/>")}</w:ftr>')
    sect = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:footerReference w:type="default" r:id="rIdF"/>'
            '<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
            'w:header="708" w:footer="708" w:gutter="0"/></w:sectPr>')
    document = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document {W}><w:body>'
                + "".join(doc.body) + sect + "</w:body></w:document>")
    ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
          '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/>'
          '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
          '<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
          '<Override PartName="/word/numbering.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"/>'
          '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/>'
          '<Override PartName="/word/header1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"/>'
          '<Override PartName="/word/footer1.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>'
          '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>'
            '</Relationships>')
    R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    drels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             f'<Relationship Id="rIdS" Type="{R}styles" Target="styles.xml"/>'
             f'<Relationship Id="rIdN" Type="{R}numbering" Target="numbering.xml"/>'
             f'<Relationship Id="rIdFn" Type="{R}footnotes" Target="footnotes.xml"/>'
             f'<Relationship Id="rIdH" Type="{R}header" Target="header1.xml"/>'
             f'<Relationship Id="rIdF" Type="{R}footer" Target="footer1.xml"/>'
             '</Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("[Content_Types].xml", ct), ("_rels/.rels", rels), ("word/document.xml", document),
                           ("word/_rels/document.xml.rels", drels), ("word/styles.xml", styles_xml()),
                           ("word/numbering.xml", numbering_xml(doc.nums)),
                           ("word/footnotes.xml", footnotes_xml(doc.notes)),
                           ("word/header1.xml", hdr), ("word/footer1.xml", ftr)):
            zi = zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0))
            zi.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(zi, data)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out, count = sys.argv[1], int(sys.argv[2])
    os.makedirs(out, exist_ok=True)
    for i in range(count):
        doc = Doc(i)
        header, footer = doc.build()
        stem = f"struct-{i + 1:02d}"
        write_docx(os.path.join(out, stem + ".docx"), doc, header, footer)
        with open(os.path.join(out, stem + ".json"), "w", encoding="utf-8") as f:
            json.dump(doc.truth, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
