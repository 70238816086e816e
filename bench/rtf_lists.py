#!/usr/bin/env python3
"""bench/rtf_lists.py: RTF lists as Markdown list items, against their truth.

    bench/rtf_lists.py OUT CONVERT [CONVERT...]

Writes Markdown documents of known lists (bullets, numbers, letters, three
levels deep, lists after paragraphs and after each other), has pandoc write
each as RTF, and LibreOffice and AbiWord write pandoc's DOCX of it as RTF
(Word's kind: \\listtext, \\ls, \\ilvl); converts each with every quodex-convert given, reads
both Markdown forms with cmark-gfm and scores the list items: items (F1 over
the items' texts) and depth (the share of matched items at their true
depth).
"""
import html.parser
import os
import random
import re
import shutil
import subprocess
import sys


class Items(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.depth = -1
        self.items = []  # (depth, text)
        self.stack = []

    def handle_starttag(self, tag, attrs):
        if tag in ("ul", "ol"):
            self.depth += 1
        elif tag == "li":
            self.stack.append([self.depth, ""])

    def handle_endtag(self, tag):
        if tag in ("ul", "ol"):
            self.depth -= 1
        elif tag == "li" and self.stack:
            d, t = self.stack.pop()
            self.items.append((d, " ".join(t.split())))

    def handle_data(self, data):
        if self.stack:
            # an item's own text, before any list inside it
            top = self.stack[-1]
            top[1] += data


def items_of(md, truth=False):
    # the truth is pandoc's Markdown (letters as lists); ours is GitHub's
    cmd = ["pandoc", "-f", "markdown", "-t", "html"] if truth else ["cmark-gfm"]
    html_text = subprocess.run(cmd, input=md, capture_output=True, text=True).stdout
    p = Items()
    p.feed(html_text)
    out = []
    for d, t in p.items:
        # a label Markdown has no mark for stays in the text ("a. sub")
        t = re.sub(r"^(\(?[0-9a-zA-Z]{1,6}[.)]|[\u2022\u2013\u25e6\u25aa\u00b7o\-*])\s+", "", t)
        out.append((d, t.split("  ")[0].strip()))
    return out


def score(truth, got):
    tt = [t for _, t in truth]
    gt = [t for _, t in got]
    pool = list(gt)
    matched = 0
    for t in tt:
        if t in pool:
            pool.remove(t)
            matched += 1
    p = matched / len(gt) if gt else 0.0
    r = matched / len(tt) if tt else 1.0
    f1 = 2 * p * r / (p + r) if p + r else 0.0
    depth_ok = 0
    gd = {}
    for d, t in got:
        gd.setdefault(t, []).append(d)
    for d, t in truth:
        if gd.get(t):
            if d in gd[t]:
                depth_ok += 1
                gd[t].remove(d)
            else:
                gd[t].pop(0)
    return f1, (depth_ok / len(tt) if tt else 1.0)


WORDS = "apple banana cherry damson elder fig grape hazel iris juniper kale lemon mango nutmeg olive pear".split()


def documents():
    rng = random.Random(7)
    docs = []
    for n in range(8):
        lines = [f"# Lists {n}", "", "A paragraph before the lists.", ""]
        for l in range(3):
            kind = rng.choice(["-", "1.", "a."]) if n % 2 else rng.choice(["-", "1."])
            for i in range(rng.randint(2, 4)):
                label = "-" if kind == "-" else (f"{i + 1}." if kind == "1." else f"{chr(97 + i)}.")
                lines.append(f"{label} {rng.choice(WORDS)} item {n}-{l}-{i}")
                if rng.random() < 0.5:
                    for j in range(rng.randint(1, 3)):
                        sub = rng.choice(["-", "1."])
                        sl = "-" if sub == "-" else f"{j + 1}."
                        lines.append(f"    {sl} {rng.choice(WORDS)} sub {n}-{l}-{i}-{j}")
                        if rng.random() < 0.3:
                            lines.append(f"        - {rng.choice(WORDS)} deep {n}-{l}-{i}-{j}")
            lines += ["", f"Between lists {l}.", ""]
        docs.append("\n".join(lines) + "\n")
    return docs


def main():
    args = sys.argv[1:]
    out, converts = args[0], args[1:]
    os.makedirs(out, exist_ok=True)
    srcs = documents()
    lo = shutil.which("soffice")
    rows = {}
    for i, md in enumerate(srcs):
        base = os.path.join(out, f"lists{i}")
        open(base + ".md", "w").write(md)
        subprocess.run(["pandoc", base + ".md", "-s", "-o", base + "-pandoc.rtf"], check=True)
        if lo:
            subprocess.run(["pandoc", base + ".md", "-o", base + ".docx"], check=True)
            subprocess.run([lo, "--headless", f"-env:UserInstallation=file://{out}/lo", "--convert-to", "rtf",
                            "--outdir", out, base + ".docx"], capture_output=True)
            os.replace(base + ".rtf", base + "-lo.rtf")
        if shutil.which("abiword"):
            subprocess.run(["abiword", "--to=rtf", f"--to-name={base}-abiword.rtf", base + ".docx"],
                           capture_output=True, timeout=120)
    truth = {i: items_of(md, True) for i, md in enumerate(srcs)}
    print("| producer | build | items | items F1 | depth |")
    print("|---|---|---:|---:|---:|")
    producers = ["pandoc"] + (["lo"] if lo else []) + (["abiword"] if lo and shutil.which("abiword") else [])
    for producer in producers:
        for c, convert in enumerate(converts):
            d = os.path.join(out, f"run{c}-{producer}")
            shutil.rmtree(d, ignore_errors=True)
            os.makedirs(d)
            for i in range(len(srcs)):
                shutil.copy(os.path.join(out, f"lists{i}-{producer}.rtf"), d)
            subprocess.run([convert, "--to", "markdown", d], capture_output=True)
            f1s, depths, n = [], [], 0
            for i in range(len(srcs)):
                got = items_of(open(os.path.join(d, "md", f"lists{i}-{producer}.md")).read())
                f1, dep = score(truth[i], got)
                f1s.append(f1)
                depths.append(dep)
                n += len(truth[i])
            print(f"| {producer} | {convert} | {n} | {sum(f1s) / len(f1s):.2f} | {sum(depths) / len(depths):.2f} |")


if __name__ == "__main__":
    main()
