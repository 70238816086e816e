#!/usr/bin/env python3
"""Section paths on PDFs we did not make: the structure corpus's hand-written
truth (truth/<pdf>.json, headings with levels) against the chunks form. For
each truth heading the expected path is the texts of the truth headings
above it; a heading the elements found (matched one to one in order on
normalised text) scores when its element's path is that path, both kept to
the headings found (a title above them all, a heading missed, is the
reading's, not the sections'); a chunk scores when its path so kept is a
truth heading's. Prints a Markdown table.

paths.py QUODEX_CONVERT STRUCTURE_DIR"""
import json
import os
import subprocess
import sys
import tempfile
import unicodedata


def norm(s):
    s = unicodedata.normalize("NFKC", s)
    return "".join(s.split()).lower()


def align(a, b):
    """Longest common subsequence of two lists of keys: matched index pairs."""
    n, m = len(a), len(b)
    t = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            t[i][j] = t[i + 1][j + 1] + 1 if a[i] == b[j] else max(t[i + 1][j], t[i][j + 1])
    pairs, i, j = [], 0, 0
    while i < n and j < m:
        if a[i] == b[j]:
            pairs.append((i, j)); i += 1; j += 1
        elif t[i + 1][j] >= t[i][j + 1]:
            i += 1
        else:
            j += 1
    return pairs


def truth_paths(headings):
    stack, paths = [], []
    for level, text in headings:
        while stack and stack[-1][0] >= level:
            stack.pop()
        stack.append((level, norm(text)))
        paths.append([t for _, t in stack])
    return paths


def main():
    program, structure = sys.argv[1:3]
    rows = []
    total = [0, 0, 0, 0, 0]
    with tempfile.TemporaryDirectory() as out:
        for name in sorted(os.listdir(os.path.join(structure, "truth"))):
            if not name.endswith(".json") or ".table" in name or name.endswith(".lines.json"):
                continue
            truth = json.load(open(os.path.join(structure, "truth", name), encoding="utf-8"))
            if not truth.get("headings"):
                continue
            pdf = os.path.join(structure, truth["pdf"])
            r = subprocess.run([program, "--json", "--to", "elements,chunks", "--output-dir", out, pdf],
                               stdout=subprocess.PIPE)
            lines = [json.loads(l) for l in r.stdout.decode().splitlines()]
            if len(lines) != 2 or not lines[0]["output"]:
                continue
            elements = [json.loads(l) for l in open(lines[0]["output"], encoding="utf-8")][1:]
            chunks = [json.loads(l) for l in open(lines[1]["output"], encoding="utf-8")]
            heads = [e for e in elements if e["type"] == "heading"]
            tpaths = truth_paths(truth["headings"])
            tkeys = [p[-1] for p in tpaths]
            pairs = align(tkeys, [norm(h["text"]) for h in heads])
            # The path among the headings found: what the sections make of
            # the headings the reading found, apart from those it missed or
            # added (a title above them all).
            found = {tkeys[ti] for ti, _ in pairs}
            right = 0
            for ti, hi in pairs:
                mine = [t for t in (norm(x) for x in heads[hi]["path"]) if t in found]
                if mine == [t for t in tpaths[ti] if t in found]:
                    right += 1
            known = {tuple(p) for p in tpaths}
            known = {tuple(t for t in p if t in found) for p in tpaths} | {()}
            chunk_right = sum(1 for c in chunks if tuple(t for t in (norm(x) for x in c["path"]) if t in found) in known)
            rows.append((os.path.basename(truth["pdf"])[:60], len(tkeys), len(pairs), right, len(chunks), chunk_right))
            for k, v in enumerate(rows[-1][1:]):
                total[k] += v
    print("| PDF | truth headings | found | found with the right path | chunks | chunks on a true path |")
    print("|---|---|---|---|---|---|")
    for r in rows:
        print("| %s | %d | %d | %d | %d | %d |" % r)
    print("| all | %d | %d | %d (%.0f%% of found) | %d | %d (%.0f%%) |" % (
        total[0], total[1], total[2], 100.0 * total[2] / max(1, total[1]), total[3], total[4],
        100.0 * total[4] / max(1, total[3])))


if __name__ == "__main__":
    main()
