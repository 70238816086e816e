#!/usr/bin/env python3
"""Scores extracted text against the true text of generated documents.

    quality.py TRUTHDIR PREDDIR [--out FILE.json] [--no-lev]

For every TRUTHDIR/<stem>.txt, PREDDIR/<stem>.txt is the tool's output (a
missing file scores 0). Both texts are normalised the same way first:
Unicode NFKC (so a ligature glyph "ﬁ" counts as "fi"), soft hyphens and
zero-width characters removed, every run of white space (line ends, page
breaks, tabs, layout padding) one space. Case and punctuation are kept: they
are text.

- lev: Levenshtein ratio, 1 - distance / max(len(truth), len(pred)), on the
  normalised characters: 1.0 is identical, order and spelling both count.
- f1: word-level F1 over the multisets of words (runs of letters and digits),
  order ignored: did the words come out, and nothing else?

Prints (or writes) JSON: per document and the mean and minimum of each score.
Standard library only.
"""

import argparse
import json
import os
import re
import sys
import unicodedata
from collections import Counter

_INVISIBLE = dict.fromkeys(map(ord, "\u00ad\u200b\u200c\u200d\u2060\ufeff"))
_WORD = re.compile(r"[^\W_]+")


def normalise(text):
    text = unicodedata.normalize("NFKC", text).translate(_INVISIBLE)
    return " ".join(text.split())


def levenshtein(a, b):
    """Edit distance (insert, delete, substitute: cost 1 each), computed with
    Hyyrö's bit-vector form of Myers' algorithm: one pass over b with the
    columns for all of a held in one integer, so long texts stay affordable."""
    if len(a) > len(b):
        a, b = b, a
    m = len(a)
    if m == 0:
        return len(b)
    peq = {}
    for i, c in enumerate(a):
        peq[c] = peq.get(c, 0) | (1 << i)
    mask = (1 << m) - 1
    high = 1 << (m - 1)
    vp, vn, dist = mask, 0, m
    for c in b:
        x = peq.get(c, 0) | vn
        d0 = ((((x & vp) + vp) & mask) ^ vp) | x
        hn = vp & d0
        hp = (vn | ~(d0 | vp)) & mask
        if hp & high:
            dist += 1
        elif hn & high:
            dist -= 1
        x = ((hp << 1) | 1) & mask
        vn = x & d0
        vp = ((hn << 1) | ~(x | d0)) & mask
    return dist


def lev_ratio(truth, pred):
    longest = max(len(truth), len(pred))
    return 1.0 if longest == 0 else 1.0 - levenshtein(truth, pred) / longest


def word_f1(truth, pred):
    t, p = Counter(_WORD.findall(truth)), Counter(_WORD.findall(pred))
    if not t and not p:
        return 1.0
    common = sum((t & p).values())
    if common == 0:
        return 0.0
    precision = common / sum(p.values())
    recall = common / sum(t.values())
    return 2 * precision * recall / (precision + recall)


def _levenshtein_by_table(a, b):
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row[0] = row[0], i
        for j, cb in enumerate(b, 1):
            prev, row[j] = row[j], min(row[j] + 1, row[j - 1] + 1, prev + (ca != cb))
    return row[-1]


def self_test():
    """The fast distance against the textbook table, and the scores on cases
    whose answer is known; bench/run calls this before trusting any figure."""
    import random
    rng = random.Random(5)
    for _ in range(400):
        a = "".join(rng.choice("abcé ") for _ in range(rng.randrange(0, 90)))
        b = "".join(rng.choice("abcé ") for _ in range(rng.randrange(0, 90)))
        assert levenshtein(a, b) == _levenshtein_by_table(a, b), (a, b)
    assert levenshtein("kitten", "sitting") == 3
    assert normalise("  signi\ufb01cant\n\fco\u00adoperation\t ") == "significant cooperation"
    assert word_f1("a b b c", "a b b c") == 1.0
    assert word_f1("a b", "") == 0.0
    assert abs(word_f1("a b c d", "a b") - 2 * 1.0 * 0.5 / 1.5) < 1e-12
    assert lev_ratio("abcd", "abcd") == 1.0 and lev_ratio("", "") == 1.0


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def score_dirs(truth_dir, pred_dir, with_lev=True):
    docs = {}
    for name in sorted(os.listdir(truth_dir)):
        if not name.endswith(".txt"):
            continue
        truth = normalise(read(os.path.join(truth_dir, name)))
        pred_path = os.path.join(pred_dir, name)
        found = os.path.isfile(pred_path)
        pred = normalise(read(pred_path)) if found else ""
        docs[name[:-4]] = {
            "found": found,
            "f1": word_f1(truth, pred) if found else 0.0,
            "lev": (lev_ratio(truth, pred) if found else 0.0) if with_lev else None,
        }
    result = {"docs": docs, "count": len(docs), "missing": sum(not d["found"] for d in docs.values())}
    for key in ("lev", "f1"):
        values = [d[key] for d in docs.values() if d[key] is not None]
        result[key + "_mean"] = sum(values) / len(values) if values else None
        result[key + "_min"] = min(values) if values else None
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("truth_dir", nargs="?")
    ap.add_argument("pred_dir", nargs="?")
    ap.add_argument("--self-test", action="store_true", help="check the scorer itself and exit")
    ap.add_argument("--out", help="write the JSON here instead of standard output")
    ap.add_argument("--no-lev", action="store_true", help="word F1 only (for very long texts)")
    args = ap.parse_args()
    if args.self_test:
        self_test()
        return
    if not (args.truth_dir and args.pred_dir):
        ap.error("TRUTHDIR and PREDDIR are needed")
    result = score_dirs(args.truth_dir, args.pred_dir, with_lev=not args.no_lev)
    text = json.dumps(result, indent=1, ensure_ascii=False)
    if args.out:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        sys.stdout.write(text + "\n")


if __name__ == "__main__":
    main()
