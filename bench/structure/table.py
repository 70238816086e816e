#!/usr/bin/env python3
"""Prints the tables of bench/structure/run from its score-*.json and timing.tsv."""

import argparse
import json
import os

FOLDERS = [("docx", "DOCX"), ("pdf-outline", "PDF, outline"), ("pdf-plain", "PDF, no outline")]


def ratio(hit, n):
    return hit / n if n else None


def fmt(x, hit=None, n=None):
    if x is None:
        return "—"
    s = f"{x:.3f}"
    return f"{s} ({hit}/{n})" if n is not None else s


def f1(s):
    p = ratio(s.get("h_hit", 0), s.get("h_found", 0)) or 0.0
    r = ratio(s.get("h_hit", 0), s.get("h_true", 0)) or 0.0
    return 2 * p * r / (p + r) if p + r else 0.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--scores", required=True)
    ap.add_argument("--count", type=int)
    ap.add_argument("--runs", type=int)
    ap.add_argument("--commit")
    ap.add_argument("--convert")
    ap.add_argument("--load")
    ap.add_argument("--seconds", type=int)
    ap.add_argument("--timing")
    ap.add_argument("--timing-load")
    ap.add_argument("--timing-files")
    a = ap.parse_args()
    S = {}
    for key, _ in FOLDERS:
        with open(os.path.join(a.scores, f"score-{key}.json"), encoding="utf-8") as f:
            S[key] = json.load(f)
    d = S["docx"]
    print(f"### Markdown structure: {a.count} generated DOCX files and their LibreOffice PDFs\n")
    print(f"- commit {a.commit}, `{a.convert}`, "
          f"{os.cpu_count()} cores seen; load at the start {a.load}; {a.seconds} s in all")
    print(f"- {d.get('h_true', 0)} headings (levels 1-4), {d.get('titles', 0)} titles, "
          f"{d.get('li_true', 0)} list items, {d.get('cell_true', 0)} table cells, "
          f"{d.get('para_true', 0)} paragraphs, {d.get('note_true', 0)} footnotes; "
          f"PDF pages: {S['pdf-outline'].get('pages', 0)}\n")

    rows = [
        ("heading F1 (level and text)", lambda s: fmt(f1(s)) + f" ({s.get('h_hit', 0)} right of {s.get('h_true', 0)}, {s.get('h_found', 0)} found)"),
        ("headings found at any level", lambda s: fmt(ratio(s.get("h_text_hit", 0), s.get("h_true", 0)), s.get("h_text_hit", 0), s.get("h_true", 0))),
        ("Title written as a heading", lambda s: f"{s.get('title_as_heading', 0)}/{s.get('titles', 0)}"),
        ("list items found (recall)", lambda s: fmt(ratio(s.get("li_hit", 0), s.get("li_true", 0)), s.get("li_hit", 0), s.get("li_true", 0))),
        ("list items at the right depth and kind", lambda s: fmt(ratio(s.get("li_shape_hit", 0), s.get("li_true", 0)), s.get("li_shape_hit", 0), s.get("li_true", 0))),
        ("items whose label stayed in the text", lambda s: str(s.get("li_label_in_text", 0))),
        ("numbered lists keeping their start value", lambda s: f"{s.get('starts_hit', 0)}/{s.get('starts', 0)}"),
        ("table cells in the right row and column", lambda s: fmt(ratio(s.get("cell_hit", 0), s.get("cell_true", 0)), s.get("cell_hit", 0), s.get("cell_true", 0))),
        ("footnote bodies as footnotes", lambda s: fmt(ratio(s.get("note_hit", 0), s.get("note_true", 0)), s.get("note_hit", 0), s.get("note_true", 0))),
        ("furniture lines left (header, page number)", lambda s: str(s.get("furniture_lines", 0))),
        ("furniture inside other lines", lambda s: str(s.get("furniture_inside", 0))),
        ("paragraphs on one line", lambda s: fmt(ratio(s.get("para_hit", 0), s.get("para_true", 0)), s.get("para_hit", 0), s.get("para_true", 0))),
        ("Markdown files cmark-gfm could not parse", lambda s: str(s.get("unparsed", 0))),
    ]
    print("| measure | " + " | ".join(n for _, n in FOLDERS) + " |")
    print("|---|" + "---:|" * len(FOLDERS))
    for name, get in rows:
        print(f"| {name} | " + " | ".join(get(S[k]) for k, _ in FOLDERS) + " |")
    print()

    med = {}
    if a.timing and os.path.exists(a.timing):
        with open(a.timing, encoding="utf-8") as f:
            for line in f:
                p = line.rstrip("\n").split("\t")
                med[p[0]] = (float(p[1]), float(p[2]))
    time_ratio = med["markdown"][0] / med["text"][0] if "markdown" in med and "text" in med else None

    o, n = S["pdf-outline"], S["pdf-plain"]

    def both(key_hit, key_true):
        return ratio(o.get(key_hit, 0) + n.get(key_hit, 0), o.get(key_true, 0) + n.get(key_true, 0))

    furniture = sum(s.get("furniture_lines", 0) for s in S.values())
    unparsed = sum(s.get("unparsed", 0) for s in S.values())
    targets = [
        ("heading F1, DOCX", f1(d), ">=", 0.97),
        ("heading F1, PDF with outline", f1(o), ">=", 0.95),
        ("heading F1, PDF without outline", f1(n), ">=", 0.85),
        ("list items found, DOCX", ratio(d.get("li_hit", 0), d.get("li_true", 0)), ">=", 0.98),
        ("list items found, PDF (both folders)", both("li_hit", "li_true"), ">=", 0.90),
        ("table cells, DOCX", ratio(d.get("cell_hit", 0), d.get("cell_true", 0)), ">=", 0.98),
        ("table cells, PDF (both folders)", both("cell_hit", "cell_true"), ">=", 0.90),
        ("furniture lines left, all folders", furniture, "==", 0),
        ("paragraphs on one line, PDF (both folders)", both("para_hit", "para_true"), ">=", 0.95),
        ("Markdown / text time, real PDFs, -j 2", time_ratio, "<=", 1.2),
    ]
    print("| target | measured | wanted | |")
    print("|---|---:|---:|---|")
    for name, x, op, want in targets:
        if x is None:
            print(f"| {name} | — | {op.replace('>=', '≥').replace('<=', '≤').replace('==', '=')} {want} | not measured |")
            continue
        ok = x >= want if op == ">=" else x <= want if op == "<=" else x == want
        if ok:
            verdict = "met"
        elif op == "==":
            verdict = "**missed**"
        elif op == ">=":
            verdict = f"**missed** by {want - x:.3f}"
        else:
            verdict = f"**missed** by {100 * (x / want - 1):.0f} %"
        shown = f"{x:.3f}" if isinstance(x, float) else str(x)
        if name.startswith("Markdown /"):
            shown = f"{x:.2f}×"
        print(f"| {name} | {shown} | {op.replace('>=', '≥').replace('<=', '≤').replace('==', '=')} {want} | {verdict} |")
    print(f"| every .md parsed by cmark-gfm | {'yes' if unparsed == 0 else f'no: {unparsed} not'} | yes | "
          f"{'met' if unparsed == 0 else '**missed**'} |")
    if med:
        print(f"\nTime on the real PDFs ({a.timing_files} files, `-j 2 --ocr off`, medians of {a.runs} "
              f"rounds, in turn; load {a.timing_load}): `--to text` {med['text'][0]:.3f} ± {med['text'][1]:.3f} s, "
              f"`--to markdown` {med['markdown'][0]:.3f} ± {med['markdown'][1]:.3f} s.")
        if "both" in med:
            print(f"Both forms from one reading, `--to text,markdown`: {med['both'][0]:.3f} ± {med['both'][1]:.3f} s, "
                  f"{med['both'][0] / med['text'][0]:.2f}× the text alone and "
                  f"{med['both'][0] / (med['text'][0] + med['markdown'][0]):.2f}× the two forms' runs together.")


if __name__ == "__main__":
    main()
