#!/usr/bin/env python3
"""Presentations whose bullets and levels come from their layouts and
master alone, as PowerPoint writes them: PowerPoint's own default template
(TEMPLATE, e.g. the shared corpus's python-pptx test_slides.pptx, whose
masters and layouts PowerPoint made) with its slides replaced by a title
slide and slides of a title and a body placeholder (p:ph idx="1") whose
paragraphs say only their level (a:pPr lvl), no bullet of their own.

    pptx_decks.py TEMPLATE OUTDIR [COUNT]

Writes OUTDIR/pptx-inherited/deckNN.pptx and OUTDIR/truth/deckNN.json
(headings, list items with their depth), in makedocs.py's form.
"""
import json
import os
import random
import sys
import zipfile
from xml.sax.saxutils import escape

WORDS = ("amber basin cedar delta ember fjord garnet harbor island juniper kestrel lagoon meadow "
         "nectar orchid prairie quartz ridge summit timber upland valley willow yonder zephyr").split()
NS = ('xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"')
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def phrase(r, lo=2, hi=5):
    return " ".join(r.choice(WORDS) for _ in range(r.randint(lo, hi))).capitalize()


def shape(sid, ph, paragraphs):
    def ppr(lvl):
        return f'<a:pPr lvl="{lvl}"/>' if lvl else ""
    paras = "".join(f'<a:p>{ppr(lvl)}<a:r><a:rPr lang="en-US" dirty="0"/>'
                    f'<a:t>{escape(t)}</a:t></a:r></a:p>' for t, lvl in paragraphs)
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="{sid}" name="Placeholder {sid}"/><p:cNvSpPr><a:spLocks noGrp="1"/>'
            f'</p:cNvSpPr><p:nvPr>{ph}</p:nvPr></p:nvSpPr><p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>{paras}'
            f'</p:txBody></p:sp>')


def slide(shapes):
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<p:sld {NS}><p:cSld><p:spTree><p:nvGrpSpPr>'
            '<p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
            + "".join(shapes) + '</p:spTree></p:cSld><p:clrMapOvr><a:masterClrMapping/></p:clrMapOvr></p:sld>')


def deck(template, path, r):
    truth = {"headings": [], "lists": [], "tables": [], "charts": [], "paragraphs": []}
    slides = []
    for i in range(r.randint(3, 6)):
        title = f"Slide {i + 1}: {phrase(r)}"
        truth["headings"].append({"level": 1, "text": title})
        if i == 0:
            sub = phrase(r, 3, 6)
            truth["paragraphs"].append(sub)
            slides.append(("slideLayout1.xml", slide([shape(2, '<p:ph type="ctrTitle"/>', [(title, 0)]),
                                                       shape(3, '<p:ph type="subTitle" idx="1"/>', [(sub, 0)])])))
            continue
        lines, depth = [], 0
        for _ in range(r.randint(3, 7)):
            depth = max(0, min(2, depth + r.choice((-1, 0, 0, 1)))) if lines else 0
            lines.append((phrase(r, 2, 6), depth))
        truth["lists"].append([{"text": t, "depth": d, "ordered": False, "label": "•"} for t, d in lines])
        slides.append(("slideLayout2.xml", slide([shape(2, '<p:ph type="title"/>', [(title, 0)]),
                                                   shape(3, '<p:ph idx="1"/>', lines)])))
    with zipfile.ZipFile(template) as zin, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            name = item.filename
            if name.startswith("ppt/slides/"):
                continue
            data = zin.read(name)
            if name == "ppt/presentation.xml":
                s = data.decode("utf-8")
                a, b = s.index("<p:sldIdLst>"), s.index("</p:sldIdLst>") + len("</p:sldIdLst>")
                ids = "".join(f'<p:sldId id="{256 + k}" r:id="rIdS{k}"/>' for k in range(len(slides)))
                data = (s[:a] + f"<p:sldIdLst>{ids}</p:sldIdLst>" + s[b:]).encode("utf-8")
            elif name == "ppt/_rels/presentation.xml.rels":
                s = data.decode("utf-8")
                s = s.replace(f'<Relationship Id="rId2" Type="{REL}/slide" Target="slides/slide1.xml"/>', "")
                rels = "".join(f'<Relationship Id="rIdS{k}" Type="{REL}/slide" Target="slides/slide{k + 1}.xml"/>'
                               for k in range(len(slides)))
                data = s.replace("</Relationships>", rels + "</Relationships>").encode("utf-8")
            elif name == "[Content_Types].xml":
                s = data.decode("utf-8")
                s = s.replace('<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>', "")
                over = "".join(f'<Override PartName="/ppt/slides/slide{k + 1}.xml" ContentType="application/'
                               'vnd.openxmlformats-officedocument.presentationml.slide+xml"/>' for k in range(len(slides)))
                data = s.replace("</Types>", over + "</Types>").encode("utf-8")
            zout.writestr(item, data)
        for k, (layout, xml) in enumerate(slides):
            zout.writestr(f"ppt/slides/slide{k + 1}.xml", xml)
            zout.writestr(f"ppt/slides/_rels/slide{k + 1}.xml.rels",
                          '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://'
                          'schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" '
                          f'Type="{REL}/slideLayout" Target="../slideLayouts/{layout}"/></Relationships>')
    return truth


def main():
    template, out = sys.argv[1], os.path.abspath(sys.argv[2])
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 8
    os.makedirs(os.path.join(out, "pptx-inherited"), exist_ok=True)
    os.makedirs(os.path.join(out, "truth"), exist_ok=True)
    for n in range(count):
        r = random.Random(3000 + n)
        stem = f"ppdeck{n:02d}"
        truth = deck(template, os.path.join(out, "pptx-inherited", stem + ".pptx"), r)
        with open(os.path.join(out, "truth", stem + ".json"), "w", encoding="utf-8") as f:
            json.dump(truth, f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    main()
