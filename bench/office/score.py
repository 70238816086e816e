#!/usr/bin/env python3
"""Scores Markdown files against the structure makedocs.py wrote.

    score.py --truth DIR --md DIR [--detail OUT]

Each STEM.md is parsed by cmark-gfm (bench/structure/score.py's parse) and
counted: headings whose level and text both match (F1); list items found
by their text (recall) and at the right depth; table cells in the right row
and column, the header being the table's first row (each true table
against the Markdown table holding most of its cells); sheet titles found
as a heading or a paragraph outside every table; charts: their title as a
heading followed by a table with the chart's cells. Prints one JSON object.
"""
import argparse
import collections
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "structure"))
from score import parse, norm, tables_of, match_multiset, list_depth, Node  # noqa: E402


def inside(n, tag):
    while n is not None:
        if n.tag == tag:
            return True
        n = n.parent
    return False


def table_hits(grid, md_tables, used):
    cells = [(ri, ci, norm(t)) for ri, row in enumerate(grid) for ci, t in enumerate(row)]
    best, best_k = 0, None
    for k, mt in enumerate(md_tables):
        if k in used:
            continue
        n = sum(1 for ri, ci, t in cells if ri < len(mt) and ci < len(mt[ri]) and mt[ri][ci] == t)
        if n > best:
            best, best_k = n, k
    if best_k is not None:
        used.add(best_k)
    return len(cells), best, best_k


def score_one(truth, md_path):
    r = collections.Counter()
    miss = collections.defaultdict(list)
    root = parse(md_path) or Node("root", [], None)
    found = [(int(n.tag[1]), norm(n.text())) for n in root.walk() if n.tag in ("h1", "h2", "h3", "h4", "h5", "h6")]
    titles = set(norm(t) for t in truth.get("titles", []))
    charts = set(norm(c["title"]) for c in truth.get("charts", []))
    # A sheet's title may be a heading of its own: neither right nor wrong here.
    found_h = [(lv, t) for lv, t in found if t not in titles and t not in charts]
    want = [(h["level"], norm(h["text"])) for h in truth["headings"]]
    hit = match_multiset(want, found_h)
    r["h_true"] += len(want)
    r["h_found"] += len(found_h)
    r["h_hit"] += hit
    for h in want:
        if h not in found_h:
            miss["headings"].append(h)

    items = [n for n in root.walk() if n.tag == "li"]
    li = [(norm(n.text(skip=("ul", "ol"))), list_depth(n)) for n in items]
    want_items = [(norm(i["text"]), i["depth"]) for lst in truth["lists"] for i in lst]
    r["li_true"] += len(want_items)
    r["li_found"] += len(li)
    r["li_hit"] += match_multiset([t for t, _ in want_items], [t for t, _ in li])
    r["li_depth_hit"] += match_multiset(want_items, li)
    for w in want_items:
        if w not in li:
            miss["items"].append(w)

    md_tables = tables_of(root)
    used = set()
    for grid in truth["tables"]:
        n, hit, k = table_hits(grid, md_tables, used)
        r["cell_true"] += n
        r["cell_hit"] += hit
        r["tables"] += 1
        r["header_hit"] += int(k is not None and md_tables[k] and md_tables[k][0] == [norm(c) for c in grid[0]])
        if hit < n:
            miss["tables"].append(f"{hit}/{n}")

    blocks = [norm(n.text()) for n in root.walk()
              if n.tag in ("p", "h1", "h2", "h3", "h4", "h5", "h6") and not inside(n, "table")]
    for t in titles:
        r["titles"] += 1
        r["title_hit"] += int(t in blocks)

    for c in truth.get("charts", []):
        r["charts"] += 1
        # Its title as a heading or a paragraph of its own (a Word
        # document's outline is the author's).
        heads = [n for n in root.walk() if n.tag in ("h1", "h2", "h3", "h4", "h5", "h6", "p")
                 and not inside(n, "table") and norm(n.text()) == norm(c["title"])]
        r["chart_title_hit"] += int(bool(heads))
        n, hit, _ = table_hits(c["table"], md_tables, used)
        r["chart_cell_true"] += n
        r["chart_cell_hit"] += hit
    return r, miss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--truth", required=True)
    ap.add_argument("--md", required=True)
    ap.add_argument("--detail")
    a = ap.parse_args()
    total = collections.Counter()
    detail = {}
    for name in sorted(os.listdir(a.md)):
        if not name.endswith(".md"):
            continue
        stem = name[:-3]
        tp = os.path.join(a.truth, stem + ".json")
        if not os.path.exists(tp):
            continue
        with open(tp, encoding="utf-8") as f:
            truth = json.load(f)
        r, miss = score_one(truth, os.path.join(a.md, name))
        total.update(r)
        total["docs"] += 1
        if miss:
            detail[stem] = miss
    t = total
    f1 = lambda hit, a, b: round(2 * hit / (a + b), 3) if a + b else None
    out = {"docs": t["docs"],
           "heading_f1": f1(t["h_hit"], t["h_true"], t["h_found"]),
           "list_items": round(t["li_hit"] / t["li_true"], 3) if t["li_true"] else None,
           "list_depth": round(t["li_depth_hit"] / t["li_true"], 3) if t["li_true"] else None,
           "cells": round(t["cell_hit"] / t["cell_true"], 3) if t["cell_true"] else None,
           "header_rows": round(t["header_hit"] / t["tables"], 3) if t["tables"] else None,
           "titles": round(t["title_hit"] / t["titles"], 3) if t["titles"] else None,
           "chart_titles": round(t["chart_title_hit"] / t["charts"], 3) if t["charts"] else None,
           "chart_cells": round(t["chart_cell_hit"] / t["chart_cell_true"], 3) if t["chart_cell_true"] else None}
    if a.detail:
        with open(a.detail, "w", encoding="utf-8") as f:
            json.dump(detail, f, ensure_ascii=False, indent=1)
    json.dump(out, sys.stdout)
    print()


if __name__ == "__main__":
    main()
