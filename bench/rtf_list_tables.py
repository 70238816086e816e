#!/usr/bin/python3
"""bench/rtf_list_tables.py: Word-like RTF lists (list tables) as Markdown list items.

    bench/rtf_list_tables.py OUT CONVERT [CONVERT...]

Makes DOCX documents with real numbering (python3-docx, a numbering part of
multi-level lists: decimal, letters, roman numerals, bullets, a list that
starts at 5), has LibreOffice write each as RTF (Word's kind: \\listtable,
\\listoverridetable, \\ls, \\ilvl and \\listtext) and writes a copy of that RTF
with its \\listtext groups taken out (what a reader that knows list tables
has to number itself); converts both with every quodex-convert given and
scores the items of the Markdown: items (F1 over their texts), depth (the
share of matched items at their true depth) and labels (the share with
their true number, letter or bullet).
"""
import copy
import html.parser
import os
import random
import re
import shutil
import subprocess
import sys

import docx
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls, qn

FORMATS = [("decimal", "%{}."), ("lowerLetter", "%{}."), ("lowerRoman", "%{})"), ("bullet", "\u2022"),
           ("upperLetter", "%{}."), ("upperRoman", "%{}.")]


def label_of(fmt, n):
    if fmt == "decimal":
        return str(n)
    if fmt in ("lowerLetter", "upperLetter"):
        s = chr(ord("a") + (n - 1) % 26)
        return s.upper() if fmt == "upperLetter" else s
    if fmt in ("lowerRoman", "upperRoman"):
        vals = [(10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")]
        s = ""
        for v, r in vals:
            while n >= v:
                s += r
                n -= v
        return s.upper() if fmt == "upperRoman" else s
    return "\u2022"


def abstract(aid, levels, start):
    xml = f'<w:abstractNum {nsdecls("w")} w:abstractNumId="{aid}"><w:multiLevelType w:val="multilevel"/>'
    for i, fmt in enumerate(levels):
        text = "\u2022" if fmt == "bullet" else (f"%{i + 1}." if i % 2 == 0 else f"%{i + 1})")
        font = '<w:rPr><w:rFonts w:ascii="Symbol" w:hAnsi="Symbol"/></w:rPr>' if fmt == "bullet" and i == 0 else ""
        if fmt == "bullet" and i == 0:
            text = "\uf0b7"
        xml += (f'<w:lvl w:ilvl="{i}"><w:start w:val="{start if i == 0 else 1}"/><w:numFmt w:val="{fmt}"/>'
                f'<w:lvlText w:val="{text}"/><w:lvlJc w:val="left"/>'
                f'<w:pPr><w:ind w:left="{720 * (i + 1)}" w:hanging="360"/></w:pPr>{font}</w:lvl>')
    return xml + "</w:abstractNum>"


def make(path, seed):
    rng = random.Random(seed)
    d = docx.Document()
    numbering = d.part.numbering_part.element
    truth = []
    d.add_heading(f"Lists {seed}", 1)
    d.add_paragraph("A paragraph before the lists.")
    for l in range(4):
        levels = [rng.choice([f for f, _ in FORMATS]) for _ in range(3)]
        start = 5 if l == 3 else 1
        aid = 100 + l
        num = 200 + l
        numbering.insert(0, parse_xml(abstract(aid, levels, start)))
        numbering.append(parse_xml(f'<w:num {nsdecls("w")} w:numId="{num}"><w:abstractNumId w:val="{aid}"/></w:num>'))
        counts = [start - 1, 0, 0]
        depth = 0
        for i in range(rng.randint(4, 9)):
            depth = max(0, min(2, depth + rng.choice([-1, 0, 0, 1]))) if i else 0
            counts[depth] += 1
            for k in range(depth + 1, 3):
                counts[k] = 0
            text = f"{rng.choice(['apple', 'pear', 'fig', 'plum', 'kiwi'])} item {seed}-{l}-{i}"
            p = d.add_paragraph(text)
            ppr = p._p.get_or_add_pPr()
            ppr.append(parse_xml(f'<w:numPr {nsdecls("w")}><w:ilvl w:val="{depth}"/><w:numId w:val="{num}"/></w:numPr>'))
            truth.append((depth, text, label_of(levels[depth], counts[depth])))
        d.add_paragraph(f"Between lists {l}.")
    d.save(path)
    return truth


class Items(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.lists = []  # [ordered, next number]
        self.items = []
        self.stack = []

    def handle_starttag(self, tag, attrs):
        if tag in ("ul", "ol"):
            self.lists.append([tag == "ol", int(dict(attrs).get("start", "1"))])
        elif tag == "li" and self.lists:
            top = self.lists[-1]
            self.stack.append([len(self.lists) - 1, "", str(top[1]) if top[0] else ""])
            top[1] += 1

    def handle_endtag(self, tag):
        if tag in ("ul", "ol") and self.lists:
            self.lists.pop()
        elif tag == "li" and self.stack:
            d, t, label = self.stack.pop()
            t = " ".join(t.split())
            m = re.match(r"^(\(?[0-9a-zA-Z]{1,6})[.)]\s+(.*)$", t)
            if not label:
                if m:
                    label, t = m.group(1), m.group(2)
                else:
                    m2 = re.match(r"^([\u2022\u2013\u25e6\u25aa\u00b7o\-*])\s+(.*)$", t)
                    label, t = "\u2022", (m2.group(2) if m2 else t)
            self.items.append((d, t.split("  ")[0].strip(), label))

    def handle_data(self, data):
        if self.stack:
            self.stack[-1][1] += data


def items_of(md):
    html_text = subprocess.run(["cmark-gfm"], input=md, capture_output=True, text=True).stdout
    p = Items()
    p.feed(html_text)
    return p.items


def score(truth, got):
    pool = {}
    for d, t, lab in got:
        pool.setdefault(t, []).append((d, lab))
    matched = depth_ok = label_ok = 0
    for d, t, lab in truth:
        if pool.get(t):
            matched += 1
            gd, glab = pool[t].pop(0)
            depth_ok += gd == d
            label_ok += glab == lab
    p = matched / len(got) if got else 0.0
    r = matched / len(truth) if truth else 1.0
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    n = len(truth) or 1
    return f1, depth_ok / n, label_ok / n


def strip_listtext(rtf):
    out, i = [], 0
    while True:
        j = rtf.find("{\\listtext", i)
        if j < 0:
            out.append(rtf[i:])
            return "".join(out)
        out.append(rtf[i:j])
        depth, k = 0, j
        while k < len(rtf):
            c = rtf[k]
            if c == "\\":
                k += 2
                continue
            if c == "{":
                depth += 1
            elif c == "}":
                depth -= 1
                if depth == 0:
                    break
            k += 1
        i = k + 1


def main():
    out, converts = sys.argv[1], sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    truths = {}
    for i in range(8):
        base = os.path.join(out, f"numbered{i}")
        truths[i] = make(base + ".docx", i)
        subprocess.run(["soffice", "--headless", f"-env:UserInstallation=file://{out}/lo", "--convert-to", "rtf",
                        "--outdir", out, base + ".docx"], capture_output=True)
        os.replace(base + ".rtf", base + "-lo.rtf")
        rtf = open(base + "-lo.rtf", encoding="latin-1").read()
        open(base + "-tables.rtf", "w", encoding="latin-1").write(strip_listtext(rtf))
    print("| RTF | build | items | items F1 | depth | labels |")
    print("|---|---|---:|---:|---:|---:|")
    for producer in ["lo", "tables"]:
        for c, convert in enumerate(converts):
            d = os.path.join(out, f"run{c}-{producer}")
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
            for i in truths:
                shutil.copy(os.path.join(out, f"numbered{i}-{producer}.rtf"), d)
            subprocess.run([convert, "--to", "markdown", d], capture_output=True)
            rows = [score(truths[i], items_of(open(os.path.join(d, "md", f"numbered{i}-{producer}.md")).read()))
                    for i in truths]
            n = sum(len(t) for t in truths.values())
            f1, dep, lab = (sum(r[k] for r in rows) / len(rows) for k in range(3))
            print(f"| {producer} | {convert} | {n} | {f1:.2f} | {dep:.2f} | {lab:.2f} |")


if __name__ == "__main__":
    main()
