#!/usr/bin/env python3
"""Scores Markdown files against the structure makedocs.py wrote.

    score.py --truth DIR --md DIR [--pages DIR] [--json OUT] [--detail OUT]

Each STEM.md is parsed by cmark-gfm (GitHub's tables and footnotes) into
HTML, which is walked here; the scores read that parse, not the Markdown
text, except where a line of the source is the point (furniture, one-line
paragraphs). --pages gives the PDFs, for their page counts (qpdf). Prints
one JSON object of totals; --detail writes what was missed, per document.
"""

import argparse
import collections
import html.parser
import json
import os
import re
import subprocess
import sys

VOID = {"br", "hr", "img", "input", "meta", "link"}


class Node:
    def __init__(self, tag, attrs, parent):
        self.tag, self.attrs, self.parent, self.kids = tag, dict(attrs), parent, []

    def text(self, skip=()):
        out = []
        for k in self.kids:
            if isinstance(k, str):
                out.append(k)
            elif k.tag not in skip and not (k.tag == "sup" and "footnote-ref" in k.attrs.get("class", "")):
                out.append(k.text(skip))
        return "".join(out)

    def walk(self):
        for k in self.kids:
            if isinstance(k, Node):
                yield k
                yield from k.walk()


class Tree(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.root = Node("root", [], None)
        self.cur = self.root

    def handle_starttag(self, tag, attrs):
        n = Node(tag, attrs, self.cur)
        self.cur.kids.append(n)
        if tag not in VOID:
            self.cur = n

    def handle_endtag(self, tag):
        n = self.cur
        while n is not self.root and n.tag != tag:
            n = n.parent
        if n is not self.root:
            self.cur = n.parent

    def handle_data(self, data):
        self.cur.kids.append(data)


def norm(s):
    return " ".join(s.split())


def parse(md_path):
    """The cmark-gfm parse of a Markdown file, or None when it fails."""
    p = subprocess.run(["cmark-gfm", "-e", "table", "-e", "footnotes", md_path],
                       capture_output=True)
    if p.returncode != 0:
        return None
    t = Tree()
    t.feed(p.stdout.decode("utf-8", errors="strict"))
    t.close()
    return t.root


def in_footnotes(n):
    while n is not None:
        if n.tag == "section" and "footnotes" in n.attrs.get("class", ""):
            return True
        n = n.parent
    return False


def list_depth(li):
    d, n = -1, li.parent
    while n is not None:
        if n.tag in ("ul", "ol"):
            d += 1
        n = n.parent
    return d


def tables_of(root):
    out = []
    for t in root.walk():
        if t.tag != "table":
            continue
        rows = [[norm(c.text()) for c in tr.kids if isinstance(c, Node) and c.tag in ("td", "th")]
                for tr in t.walk() if tr.tag == "tr"]
        out.append(rows)
    return out


def match_multiset(truth, found):
    """How many of truth (a list) are in found (a list), each used once."""
    pool = collections.Counter(found)
    hit = 0
    for x in truth:
        if pool[x] > 0:
            pool[x] -= 1
            hit += 1
    return hit


def strip_md(line):
    # The text of a source line as a reader sees it: emphasis marks and
    # backslash escapes out, a footnote reference out.
    line = re.sub(r"\[\^\d+\]", "", line)
    line = re.sub(r"\\(.)", r"\1", line)
    return norm(line.replace("*", "").replace("_", " "))


def furniture_of(truth, pages):
    header = norm(truth["furniture"]["header"])
    strings = {header}
    if truth["furniture"]["footer"] == "page of":
        strings |= {f"Page {n} of {pages}" for n in range(1, pages + 1)}
    else:
        strings |= {str(n) for n in range(1, pages + 1)}
    return strings


def score_one(truth, md_path, pages):
    r = collections.Counter()
    miss = collections.defaultdict(list)
    root = parse(md_path)
    if root is None:
        r["unparsed"] += 1
        root = Node("root", [], None)
    r["docs"] += 1

    # Headings: level and text both; the Title is neither right nor wrong.
    title = norm(truth["title"] or "")
    found = []
    for n in root.walk():
        if re.fullmatch(r"h[1-6]", n.tag) and not in_footnotes(n):
            text = norm(n.text())
            if title and text == title:
                r["title_as_heading"] += 1
                continue
            found.append((int(n.tag[1]), text))
    want = [(h["level"], norm(h["text"])) for h in truth["headings"]]
    hit = match_multiset(want, found)
    r["h_true"] += len(want)
    r["h_found"] += len(found)
    r["h_hit"] += hit
    r["h_text_hit"] += match_multiset([t for _, t in want], [t for _, t in found])
    texts_found = collections.Counter(t for _, t in found)
    for lv, t in want:
        if (lv, t) not in found:
            miss["headings"].append(f"H{lv} {t!r}" + (" (other level)" if texts_found[t] else ""))
    want_set = set(want)
    for lv, t in found:
        if (lv, t) not in want_set:
            miss["extra_headings"].append(f"H{lv} {t[:60]!r}")
    if title:
        r["titles"] += 1

    # List items: the item's own text, nested lists left out.
    items = [n for n in root.walk() if n.tag == "li" and not in_footnotes(n)]
    li_text = [norm(li.text(skip=("ul", "ol"))) for li in items]
    li_shape = [(norm(li.text(skip=("ul", "ol"))), list_depth(li), li.parent.tag == "ol") for li in items]
    want_items = [norm(it["text"]) for lst in truth["lists"] for it in lst]
    r["li_true"] += len(want_items)
    # Markdown numbers with digits only: a writer may keep a label such as
    # "a)" or "o" in the item's text instead; that counts as found, and is
    # counted apart.
    labelled = {f"{norm(it['label'])} {norm(it['text'])}": norm(it["text"])
                for lst in truth["lists"] for it in lst}
    r["li_label_in_text"] += sum(1 for t in li_text if t in labelled)
    li_text = [labelled.get(t, t) for t in li_text]
    li_shape = [(labelled.get(t, t), d, o) for t, d, o in li_shape]
    r["li_hit"] += match_multiset(want_items, li_text)
    r["li_shape_hit"] += match_multiset(
        [(norm(it["text"]), it["depth"], it["ordered"]) for lst in truth["lists"] for it in lst], li_shape)
    got = collections.Counter(li_text)
    for t in want_items:
        if got[t] > 0:
            got[t] -= 1
        else:
            miss["list_items"].append(t)
    for lst in truth["lists"]:
        first = lst[0]
        if first["ordered"] and first["label"] != "1.":
            r["starts"] += 1
            for li in items:
                if norm(li.text(skip=("ul", "ol"))) == norm(first["text"]):
                    if li.parent.tag == "ol" and li.parent.attrs.get("start", "1") == first["label"][:-1]:
                        r["starts_hit"] += 1
                    break

    # Table cells in the right row and column: each true table against the
    # Markdown table that holds most of its cells, each table used once.
    md_tables = tables_of(root)
    used = set()
    for grid in truth["tables"]:
        cells = [(ri, ci, norm(t)) for ri, row in enumerate(grid) for ci, t in enumerate(row)]
        r["cell_true"] += len(cells)
        best, best_k = 0, None
        for k, mt in enumerate(md_tables):
            if k in used:
                continue
            n = sum(1 for ri, ci, t in cells if ri < len(mt) and ci < len(mt[ri]) and mt[ri][ci] == t)
            if n > best:
                best, best_k = n, k
        if best_k is not None:
            used.add(best_k)
        r["cell_hit"] += best
        if best < len(cells):
            miss["tables"].append(f"{best}/{len(cells)} cells of a {len(grid)}x{len(grid[0])} table"
                                  + ("" if best_k is not None else " (no Markdown table)"))

    # Source lines: furniture, and paragraphs on one line.
    with open(md_path, encoding="utf-8", errors="replace") as f:
        lines = [strip_md(l) for l in f.read().split("\n")]
    furn = furniture_of(truth, pages)
    note_starts = [strip_md(n)[:20] for n in truth["notes"]]
    for k, l in enumerate(lines):
        if l.isdigit():
            # A footnote's mark alone on its line, before the note's text, is
            # not a page number.
            nxt = next((m for m in lines[k + 1:] if m), "")
            if any(nxt.startswith(s) for s in note_starts):
                r["note_marks_alone"] += 1
                continue
        if l in furn:
            r["furniture_lines"] += 1
            miss["furniture"].append(l)
        elif any(s in l for s in furn if not s.isdigit()):
            r["furniture_inside"] += 1
    for p in truth["paragraphs"]:
        t = strip_md(p["text"])
        r["para_true"] += 1
        if any(t in l for l in lines):
            r["para_hit"] += 1
        else:
            miss["paragraphs"].append(t[:50] + "...")

    # Footnotes: each body found as a footnote definition.
    notes = [norm(n.text()) for n in root.walk() if n.tag == "li" and in_footnotes(n)]
    r["note_true"] += len(truth["notes"])
    r["note_hit"] += sum(1 for t in truth["notes"] if any(norm(t) in n for n in notes))
    return r, miss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--truth", required=True)
    ap.add_argument("--md", required=True)
    ap.add_argument("--pages")
    ap.add_argument("--detail")
    args = ap.parse_args()
    total = collections.Counter()
    detail = {}
    for name in sorted(os.listdir(args.truth)):
        if not name.endswith(".json"):
            continue
        stem = name[:-5]
        with open(os.path.join(args.truth, name), encoding="utf-8") as f:
            truth = json.load(f)
        md = os.path.join(args.md, stem + ".md")
        pages = 1
        if args.pages:
            q = subprocess.run(["qpdf", "--show-npages", os.path.join(args.pages, stem + ".pdf")],
                               capture_output=True, text=True)
            pages = int(q.stdout.strip() or 1)
        else:
            pages = 50  # a DOCX: no layout, so any page number counts
        if not os.path.exists(md):
            total["missing"] += 1
            total["unparsed"] += 1
            continue
        r, miss = score_one(truth, md, pages)
        total.update(r)
        total["pages"] += pages
        if any(miss.values()):
            detail[stem] = miss
    if args.detail:
        with open(args.detail, "w", encoding="utf-8") as f:
            json.dump(detail, f, ensure_ascii=False, indent=1)
    json.dump(dict(total), sys.stdout)
    print()


if __name__ == "__main__":
    main()
