#!/usr/bin/env python3
"""What quodex-convert --json says each corpus document is, against what the
documents' own properties say as other tools read them: pdfinfo (-rawdates)
for PDFs; the OOXML docProps, ODF meta.xml and the EPUB package read here with
zipfile and ElementTree; HTML's <title>/<meta> with html.parser. Prints the
agreement per field and format, and the disagreements.

    bench/metadata_check.py build/bin/quodex-convert ../shared/corpus [out.json]

Language: against bench/metadata_languages.tsv (written by reading each
document's text), on documents whose text has 200 words or more.
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import zipfile
import xml.etree.ElementTree as ET
from collections import defaultdict
from datetime import datetime, timedelta, timezone

FIELDS = ["title", "author", "subject", "keywords", "created", "modified", "producer", "creator", "pages"]
HERE = os.path.dirname(os.path.abspath(__file__))


def simple(s):
    return " ".join(s.split()) if isinstance(s, str) else s


def pdf_date(raw):
    m = re.match(r"^(?:D:)?(\d{4})(\d{2})?(\d{2})?(\d{2})?(\d{2})?(\d{2})?\s*(?:(Z)|([+-])(\d{2})'?(\d{2})?'?)?$", raw.strip())
    if not m:
        return None
    return date_key("%s-%s-%sT%s:%s:%s%s" % (m[1], m[2] or "01", m[3] or "01", m[4] or "00", m[5] or "00", m[6] or "00",
                                             "Z" if m[7] else (m[8] + m[9] + ":" + (m[10] or "00") if m[8] else "")))


def date_key(iso):
    """A date as the instant it names (naive ones as they stand)."""
    if iso is None:
        return None
    s = iso.strip().replace(" ", "T")
    if re.fullmatch(r"\d{4}", s):
        s += "-01-01"
    if re.fullmatch(r"\d{4}-\d{2}", s):
        s += "-01"
    s = re.sub(r"Z$", "+00:00", s)
    s = re.sub(r"([+-]\d{2})$", r"\1:00", s)
    s = re.sub(r"([+-]\d{2})(\d{2})$", r"\1:\2", s)
    s = re.sub(r"\.\d+", "", s)
    try:
        d = datetime.fromisoformat(s)
    except ValueError:
        return "bad:" + iso
    return d.astimezone(timezone.utc).replace(tzinfo=None).isoformat() if d.tzinfo else d.isoformat()


def pdfinfo(path):
    out = subprocess.run(["pdfinfo", "-rawdates", path], capture_output=True).stdout.decode("utf-8", "replace")
    info = {}
    for line in out.splitlines():
        if ":" not in line:
            continue
        k, v = line.split(":", 1)
        info[k.strip()] = v.strip()
    get = lambda k: simple(info.get(k)) or None
    d = {"title": get("Title"), "author": get("Author"), "subject": get("Subject"), "keywords": get("Keywords"),
         "creator": get("Creator"), "producer": get("Producer"),
         "created": pdf_date(info["CreationDate"]) if info.get("CreationDate") else None,
         "modified": pdf_date(info["ModDate"]) if info.get("ModDate") else None,
         "pages": int(info["Pages"]) if info.get("Pages") else None}
    return d


def local(tag):
    return tag.rsplit("}", 1)[-1]


def xml_texts(data):
    """(local name, namespace, text, attrib) of every element."""
    root = ET.fromstring(data)
    for e in root.iter():
        ns = e.tag[1:].split("}")[0] if e.tag.startswith("{") else ""
        yield local(e.tag), ns, simple("".join(e.itertext())), e.attrib


def ooxml(path, kind):
    d = dict.fromkeys(FIELDS)
    z = zipfile.ZipFile(path)
    names = {n.lower(): n for n in z.namelist()}
    if "docprops/core.xml" in names:
        for name, ns, text, _ in xml_texts(z.read(names["docprops/core.xml"])):
            key = {"title": "title", "creator": "author", "subject": "subject", "keywords": "keywords",
                   "created": "created", "modified": "modified"}.get(name)
            if key and text and not d[key]:
                d[key] = date_key(text) if key in ("created", "modified") else text
    if "docprops/app.xml" in names:
        app = {name: text for name, _, text, _ in xml_texts(z.read(names["docprops/app.xml"]))}
        if app.get("Application"):
            a = app["Application"]
            d["producer"] = a if "/" in a or not app.get("AppVersion") else a + " " + app["AppVersion"]
    if kind == "pptx":
        d["pages"] = sum(1 for n, *_ in xml_texts(z.read("ppt/presentation.xml")) if n == "sldId") or None
    if kind == "xlsx":
        d["pages"] = sum(1 for n, *_ in xml_texts(z.read("xl/workbook.xml")) if n == "sheet") or None
    return d


def odf(path, kind):
    d = dict.fromkeys(FIELDS)
    with open(path, "rb") as f:
        head = f.read(2)
    if head == b"PK":
        z = zipfile.ZipFile(path)
        meta = z.read("meta.xml") if "meta.xml" in z.namelist() else None
        content = z.read("content.xml") if kind == "odp" else None
    else:
        meta = content = open(path, "rb").read()
    keywords = []
    if meta:
        for name, ns, text, attrib in xml_texts(meta):
            if not text and name != "document-statistic":
                continue
            if name == "title" and not d["title"]:
                d["title"] = text
            elif name in ("initial-creator", "creator") and ns.endswith(("meta:1.0", "elements/1.1/")) and not d["author"]:
                d["author"] = text
            elif name == "subject":
                d["subject"] = d["subject"] or text
            elif name == "keyword":
                keywords.append(text)
            elif name == "creation-date":
                d["created"] = d["created"] or date_key(text)
            elif name == "date" and ns == "http://purl.org/dc/elements/1.1/":
                d["modified"] = d["modified"] or date_key(text)
            elif name == "generator":
                d["producer"] = d["producer"] or text
            elif name == "document-statistic" and kind == "ods":
                t = [v for k, v in attrib.items() if local(k) == "table-count"]
                d["pages"] = int(t[0]) if t and int(t[0]) > 0 else None
    if keywords:
        d["keywords"] = ", ".join(keywords)
    if kind == "odp" and content:
        n = sum(1 for name, ns, *_ in xml_texts(content) if name == "page" and ns.endswith("drawing:1.0"))
        d["pages"] = n or None
    return d


def epub(path):
    d = dict.fromkeys(FIELDS)
    z = zipfile.ZipFile(path)
    opf = None
    for name, _, _, attrib in xml_texts(z.read("META-INF/container.xml")):
        if name == "rootfile":
            opf = attrib.get("full-path")
            break
    root = ET.fromstring(z.read(opf))
    meta = next((e for e in root.iter() if local(e.tag) == "metadata"), None)
    keywords = []
    for e in meta.iter() if meta is not None else []:
        name, text = local(e.tag), simple("".join(e.itertext()))
        if name == "meta" and e.attrib.get("name") == "generator":
            d["producer"] = d["producer"] or e.attrib.get("content")
        if not text:
            continue
        if name == "title":
            d["title"] = d["title"] or text
        elif name == "creator":
            d["author"] = d["author"] or text
        elif name == "subject":
            keywords.append(text)
        elif name == "description":
            d["subject"] = d["subject"] or text
        elif name == "date":
            d["created"] = d["created"] or date_key(text)
        elif name == "meta" and e.attrib.get("property") == "dcterms:modified":
            d["modified"] = d["modified"] or date_key(text)
    if keywords:
        d["keywords"] = ", ".join(keywords)
    return d


class Head(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.d = dict.fromkeys(FIELDS)
        self.in_title = False
        self.title = ""
        self.done = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "body":
            self.done = True
        if self.done:
            return
        if tag == "title":
            self.in_title = True
        if tag == "meta" and a.get("name"):
            key = {"author": "author", "description": "subject", "keywords": "keywords",
                   "generator": "producer"}.get(a["name"].lower())
            if key and not self.d[key]:
                self.d[key] = simple(a.get("content") or "") or None

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
            self.d["title"] = self.d["title"] or simple(self.title) or None

    def handle_data(self, data):
        if self.in_title and not self.done:
            self.title += data


def html_head(path):
    raw = open(path, "rb").read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        text = raw.decode("windows-1252", "replace")
    p = Head()
    p.feed(text)
    return p.d


def reference(path, kind):
    if kind == "pdf":
        return pdfinfo(path)
    if kind in ("docx", "pptx", "xlsx"):
        return ooxml(path, kind)
    if kind in ("odt", "ods", "odp"):
        return odf(path, kind)
    if kind == "epub":
        return epub(path)
    if kind == "html":
        return html_head(path)
    return None


def ours(value, field):
    if field in ("created", "modified"):
        return date_key(value) if value else None
    return simple(value) if value not in ("",) else None


def main():
    cli, corpus = sys.argv[1], sys.argv[2]
    out_path = sys.argv[3] if len(sys.argv) > 3 else None
    folders = [os.path.join(corpus, f) for f in sorted(os.listdir(corpus))
               if os.path.isdir(os.path.join(corpus, f)) and f not in ("truth", "structure")]
    with tempfile.TemporaryDirectory() as tmp:
        run = subprocess.run([cli, "-j", "2", "--json", "--to", "text", "--output-dir", tmp] + folders,
                             capture_output=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    lines = [json.loads(l) for l in run.stdout.decode().splitlines() if l.strip()]
    languages = {}
    truth_path = os.path.join(HERE, "metadata_languages.tsv")
    if os.path.exists(truth_path):
        for line in open(truth_path, encoding="utf-8"):
            if line.strip() and not line.startswith("#"):
                name, lang = line.rstrip("\n").split("\t")[:2]
                languages[name] = None if lang == "-" else lang
    agree = defaultdict(lambda: [0, 0])
    wrong = []
    lang_right = lang_total = 0
    lang_wrong = []
    records = []
    for o in lines:
        if o["status"] != "created":
            continue
        path = o["input"]
        kind = o["kind"]
        name = os.path.basename(path)
        records.append({k: o.get(k) for k in ["input", "kind", "words", "language"] + FIELDS})
        if name in languages and languages[name] != "?" and (o.get("words") or 0) >= 200:
            lang_total += 1
            if o.get("language") == languages[name]:
                lang_right += 1
            else:
                lang_wrong.append((name, languages[name], o.get("language")))
        try:
            ref = reference(path, kind)
        except Exception as e:  # a damaged package: the reference tool cannot read it either
            wrong.append((name, "reference", repr(e)[:80], ""))
            continue
        if ref is None:
            continue
        for f in FIELDS:
            mine = o.get(f) if f == "pages" else ours(o.get(f), f)
            theirs = ref.get(f)
            if f == "pages" and kind not in ("pdf", "pptx", "xlsx", "ods", "odp"):
                continue
            agree[(kind, f)][1] += 1
            if mine == theirs:
                agree[(kind, f)][0] += 1
            else:
                wrong.append((name, f, mine, theirs))
    kinds = sorted({k for k, _ in agree})
    print("field       " + " ".join("%9s" % k for k in kinds))
    for f in FIELDS:
        cells = []
        for k in kinds:
            a, n = agree.get((k, f), (0, 0))
            cells.append("%9s" % ("%d/%d" % (a, n) if n else "-"))
        print("%-11s " % f + " ".join(cells))
    total_a = sum(a for a, n in agree.values())
    total_n = sum(n for a, n in agree.values())
    print("all fields: %d/%d agree" % (total_a, total_n))
    for w in wrong:
        print("  differs: %s %s: ours %r, theirs %r" % w)
    if lang_total:
        print("language: %d/%d right (%.1f%%) on documents of 200 words or more"
              % (lang_right, lang_total, 100.0 * lang_right / lang_total))
        for w in lang_wrong:
            print("  language: %s: truth %s, ours %s" % w)
    if out_path:
        json.dump(records, open(out_path, "w"), ensure_ascii=False, indent=0)


if __name__ == "__main__":
    main()
