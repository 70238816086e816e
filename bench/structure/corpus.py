#!/usr/bin/env python3
"""How much of a real PDF's structure quodex-convert keeps, on PDFs made elsewhere.

    corpus.py [--convert PATH] [--corpus DIR] [--out DIR] [--lo N] [--json OUT] [--only SUBSTR]

Converts ../shared/corpus/structure/pdf (read-only: the outputs go to OUT by
--output-dir) to text and Markdown from one reading, runs pdftotext on each,
and scores against the truth of structure/truth (its README gives the forms):

  headings   text F1 of the Markdown's ATX headings against the truth's, matched
             one to one in order (longest common subsequence) on normalised text
             (or with all spaces removed, for small capitals); the title is
             neither right nor wrong
  levels     over the matched pairs, the share whose level is the truth's plus
             the shift most pairs share
  order      reading-order pairs found in order in the Markdown (markup off)
             and, apart, in the text form
  furniture  Markdown lines made only of running furniture and page numbers
  notes      footnote definitions ([^n]:) in the Markdown (the corpus has no
             footnote truth; the LibreOffice documents below do)
  lines      science-parse's lines_present found, and its title as the first heading
  words      word F1 of the text form against pdftotext's (multisets, NFKC)
  tables     table cell F1, where corpus_tables.py (beside this) gives it:
             score(markdown, tables) -> Counter with cell_hit, cell_true, cell_found

--lo N also makes N DOCX files of known structure (makedocs.py), their PDFs
by LibreOffice (no outline) and scores them with score.py: headings,
footnotes as Markdown notes, paragraphs on one line, furniture left.
Standard library only (plus pdftotext, and soffice and cmark-gfm for --lo).
"""

import argparse
import collections
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import unicodedata

here = os.path.dirname(os.path.abspath(__file__))
repo = os.path.dirname(os.path.dirname(here))
sys.path.insert(0, os.path.dirname(here))
import quality  # noqa: E402

try:
    import corpus_tables  # noqa: E402  (table cell F1, where it is written)
except ImportError:
    corpus_tables = None


def norm(s):
    return re.sub(r"\s+", " ", unicodedata.normalize("NFKC", s)).strip()


_MARKUP = re.compile(r"\\(?=[^\w\s])|\*\*|__|[`|]|(?<!\w)_|_(?!\w)|(?<![\w*])\*|\*(?![\w*])")


def strip_markup(line):
    """A Markdown line's text: heading marks, emphasis, escapes, pipes and note marks off."""
    line = re.sub(r"^\s{0,3}#{1,6}\s+", "", line)
    line = re.sub(r"^\s*(?:[-*+]|\d{1,9}[.)])\s+", "", line)
    line = re.sub(r"\[\^[^\]]+\]:?", "", line)
    line = re.sub(r"^\s*>\s?", "", line)
    return _MARKUP.sub("", line)


def heading_key(s):
    return norm(strip_markup(s)).lower()


def markdown_headings(md):
    out, fence = [], False
    for line in md.split("\n"):
        if line.startswith("```"):
            fence = not fence
        m = None if fence else re.match(r"^ {0,3}(#{1,6})\s+(.*?)\s*#*\s*$", line)
        if m:
            out.append((len(m.group(1)), heading_key(m.group(2))))
    return out


def same_heading(a, b):
    return a == b or a.replace(" ", "") == b.replace(" ", "")


def align(truth, found):
    """Longest common subsequence of two heading lists: the matched index pairs."""
    n, m = len(truth), len(found)
    dp = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            if same_heading(truth[i][1], found[j][1]):
                dp[i][j] = dp[i + 1][j + 1] + 1
            else:
                dp[i][j] = max(dp[i + 1][j], dp[i][j + 1])
    pairs, i, j = [], 0, 0
    while i < n and j < m:
        if same_heading(truth[i][1], found[j][1]) and dp[i][j] == dp[i + 1][j + 1] + 1:
            pairs.append((i, j))
            i, j = i + 1, j + 1
        elif dp[i + 1][j] >= dp[i][j + 1]:
            i += 1
        else:
            j += 1
    return pairs


def plain_of_markdown(md):
    lines = [strip_markup(l) for l in md.split("\n")]
    return search_form("\n".join(lines))


def search_form(text):
    text = unicodedata.normalize("NFKC", text)
    text = re.sub(r"(?<=[^\W\d_])-\n(?=[^\W\d_])", "", text)  # a word broken at a line's end
    return re.sub(r"\s+", " ", text).strip()


def order_checks(plain, checks):
    passed, failed = 0, []
    for before, after in checks:
        b, a = plain.find(norm(before)), plain.find(norm(after))
        if b >= 0 and a >= 0 and b < a:
            passed += 1
        else:
            why = "missing" if b < 0 or a < 0 else "reversed"
            failed.append(f"{why}: {before[:30]!r} -> {after[:30]!r}")
    return passed, failed


_NUMBER = re.compile(r"^(?:\d{1,4}|[ivxlcdm]{1,7}|[-\u2013]\s*\d{1,4}\s*[-\u2013])$", re.I)


def furniture_leaks(md, furniture):
    furn = sorted({norm(f) for f in furniture if norm(f)}, key=len, reverse=True)
    leaks, strings = [], set()
    for raw in md.split("\n"):
        line = norm(strip_markup(raw))
        if not line:
            continue
        rest, used = line, []
        changed = True
        while changed and rest:
            changed = False
            for f in furn:
                if rest.startswith(f) and (len(rest) == len(f) or rest[len(f)] == " "):
                    rest, changed = rest[len(f):].strip(), True
                    used.append(f)
                    break
            else:
                m = re.match(r"^(\S+)\s*", rest)
                if m and _NUMBER.match(m.group(1)) and used is not None:
                    rest, changed = rest[m.end():], True
                    used.append("#")
        if not rest and any(u != "#" for u in used):
            leaks.append(line)
            strings.update(u for u in used if u != "#")
    return leaks, strings


def word_f1(truth, pred):
    return quality.word_f1(quality.normalise(truth), quality.normalise(pred))


def run_convert(convert, pdfdir, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run([convert, "-j", "2", "--ocr", "off", "--to", "text,markdown", "--output-dir", out, pdfdir],
                   stdout=open(os.path.join(out, "convert.tsv"), "w"), stderr=subprocess.DEVNULL)


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def find_output(out, stem, ext):
    for p in (os.path.join(out, stem + ext), os.path.join(out, "md", stem + ext), os.path.join(out, "txt", stem + ext)):
        if os.path.exists(p):
            return p
    hits = glob.glob(os.path.join(out, "**", glob.escape(stem) + ext), recursive=True)
    return hits[0] if hits else None


def pdftotext(pdf, out):
    path = os.path.join(out, "pdftotext", os.path.basename(pdf)[:-4] + ".txt")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not os.path.exists(path):
        subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, path], stderr=subprocess.DEVNULL)
    return read(path) or ""


def score_corpus(args):
    root = os.path.join(args.corpus, "structure")
    pdfdir = os.path.join(root, "pdf")
    out = os.path.join(args.out, "corpus")
    if not args.reuse:
        run_convert(args.convert, pdfdir, out)
    truthdir = os.path.join(root, "truth")
    rows, total, detail = [], collections.Counter(), {}
    for pdf in sorted(glob.glob(os.path.join(pdfdir, "*.pdf"))):
        stem = os.path.basename(pdf)[:-4]
        if args.only and args.only not in stem:
            continue
        md = read(find_output(out, stem, ".md") or "") or ""
        txt = read(find_output(out, stem, ".txt") or "") or ""
        r, miss = collections.Counter(), collections.defaultdict(list)
        r["docs"] = 1
        ref = pdftotext(pdf, args.out)
        if ref.strip() or txt.strip():
            f1 = word_f1(ref, txt)
            r["words_f1_sum"] += f1
            r["words_docs"] += 1
            r["words_min"] = f1
        found = markdown_headings(md)
        r["notes"] += len(re.findall(r"^\[\^[^\]]+\]:", md, re.M))
        doc = read(os.path.join(truthdir, stem + ".json"))
        tables = []
        if doc:
            doc = json.loads(doc)
            title = heading_key(doc.get("title") or "")
            heads = [(lv, heading_key(t)) for lv, t in doc["headings"]]
            got = [h for h in found if not (title and same_heading(h[1], title))]
            pairs = align(heads, got)
            r["h_true"] += len(heads)
            r["h_found"] += len(got)
            r["h_hit"] += len(pairs)
            shifts = collections.Counter(got[j][0] - heads[i][0] for i, j in pairs)
            if shifts:
                k = shifts.most_common(1)[0][0]
                r["lv_hit"] += sum(1 for i, j in pairs if got[j][0] - heads[i][0] == k)
                r["lv_pairs"] += len(pairs)
            hit_t = {i for i, _ in pairs}
            hit_f = {j for _, j in pairs}
            miss["headings missed"] = [heads[i][1][:60] for i in range(len(heads)) if i not in hit_t]
            miss["headings extra"] = [f"H{got[j][0]} {got[j][1][:60]}" for j in range(len(got)) if j not in hit_f]
            checks = doc.get("reading_order_checks", [])
            p, failed = order_checks(plain_of_markdown(md), checks)
            pt, _ = order_checks(search_form(txt), checks)
            pr, _ = order_checks(search_form(ref), checks)
            r["order_true"] += len(checks)
            r["order_md"] += p
            r["order_txt"] += pt
            r["order_pdftotext"] += pr
            miss["order"] = failed
            furn = doc.get("running_furniture", [])
            leaks, strings = furniture_leaks(md, furn)
            r["furn_true"] += len(set(norm(f) for f in furn))
            r["furn_strings_left"] += len(strings)
            r["furn_lines"] += len(leaks)
            miss["furniture"] = leaks[:12]
            tables = list(doc.get("tables", []))
        for tf in sorted(glob.glob(os.path.join(truthdir, glob.escape(stem) + ".table*.json"))):
            tables.append(json.loads(read(tf)))
        if tables and corpus_tables is not None:
            r.update(corpus_tables.score(md, tables))
        lines = read(os.path.join(truthdir, stem + ".lines.json"))
        if lines:
            lines = json.loads(lines)
            plain = plain_of_markdown(md)
            for l in lines.get("lines_present", []):
                l = norm(l)
                r["lines_true"] += 1
                key = l[:-1] if l.endswith("-") else l
                if key in plain:
                    r["lines_hit"] += 1
            want = heading_key(lines.get("title_on_page") or lines.get("title") or "")
            r["titles"] += 1
            if found and same_heading(found[0][1], want):
                r["title_hit"] += 1
        rows.append((stem, r))
        wm = r.pop("words_min", None)
        total.update(r)
        if wm is not None:
            total["words_worst"] = min(total.get("words_worst", 1.0), wm) if total.get("words_docs", 0) > 1 else wm
            r["words_min"] = wm
        if any(miss.values()):
            detail[stem] = {k: v for k, v in miss.items() if v}
    return rows, total, detail


def ratio(a, b):
    return f"{a / b:.3f}" if b else "-"


def f1(hit, true, found):
    return 2 * hit / (true + found) if true + found else None


def print_corpus(rows, total, detail, verbose):
    print("## Structure corpus (../shared/corpus/structure)\n")
    print("| document | headings F1 (hit/true/found) | levels | order md / txt / pdftotext | furniture strings left / lines | notes | lines | words F1 vs pdftotext |")
    print("|---|---|---|---|---|---|---|---|")
    for stem, r in rows:
        if not (r["h_true"] or r["lines_true"]) and not verbose:
            continue
        hf = f1(r["h_hit"], r["h_true"], r["h_found"])
        cells = [
            stem.replace("camelot-dev_camelot-tests_files_", "camelot ").replace("allenai_science-parse-core_src_test_resources_", "sp ")
            .replace("allenai_s2orc-doc2json-tests_pdf_", "s2orc ").replace("CeON_CERMINE-cermine-impl_src_test_resources_pl_edu_icm_cermine_", "cermine ")[:48],
            f"{hf:.2f} ({r['h_hit']}/{r['h_true']}/{r['h_found']})" if r["h_true"] else "",
            ratio(r["lv_hit"], r["lv_pairs"]) if r["lv_pairs"] else "",
            f"{r['order_md']}/{r['order_txt']}/{r['order_pdftotext']} of {r['order_true']}" if r["order_true"] else "",
            f"{r['furn_strings_left']}/{r['furn_true']}, {r['furn_lines']}" if r["furn_true"] else "",
            str(r["notes"]) if r["notes"] else "",
            f"{r['lines_hit']}/{r['lines_true']}" + (" title" if r["title_hit"] else " no title") if r["lines_true"] else "",
            f"{r['words_min']:.3f}" if "words_min" in r else "",
        ]
        print("| " + " | ".join(cells) + " |")
    t = total
    print()
    print(f"- heading text F1: {f1(t['h_hit'], t['h_true'], t['h_found']) or 0:.3f} "
          f"(precision {ratio(t['h_hit'], t['h_found'])}, recall {ratio(t['h_hit'], t['h_true'])}; "
          f"{t['h_hit']} of {t['h_true']} true, {t['h_found']} found)")
    print(f"- level agreement (one shift): {ratio(t['lv_hit'], t['lv_pairs'])}")
    print(f"- reading order: Markdown {t['order_md']}/{t['order_true']}, text {t['order_txt']}/{t['order_true']}, "
          f"pdftotext {t['order_pdftotext']}/{t['order_true']}")
    print(f"- furniture: {t['furn_strings_left']} of {t['furn_true']} strings left, in {t['furn_lines']} lines")
    print(f"- footnote definitions in the Markdown: {t['notes']}")
    print(f"- science-parse lines present: {t['lines_hit']}/{t['lines_true']}, titles as first heading {t['title_hit']}/{t['titles']}")
    if t["cell_true"]:
        print(f"- table cell F1: {f1(t['cell_hit'], t['cell_true'], t['cell_found']):.3f} "
              f"({t['cell_hit']} of {t['cell_true']} true, {t['cell_found']} found)")
    if t["words_docs"]:
        print(f"- text word F1 against pdftotext: mean {t['words_f1_sum'] / t['words_docs']:.3f}, "
              f"worst {t.get('words_worst', 0):.3f} over {t['words_docs']} documents")
    print()


def score_lo(args):
    out = os.path.join(args.out, "lo")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    docx, pdf, truth = (os.path.join(out, d) for d in ("docx", "pdf", "truth"))
    subprocess.run([sys.executable, os.path.join(here, "makedocs.py"), docx, str(args.lo)], check=True)
    os.makedirs(truth)
    for j in glob.glob(os.path.join(docx, "*.json")):
        shutil.move(j, truth)
    subprocess.run(["soffice", f"-env:UserInstallation=file://{out}/lo-profile", "--headless", "--convert-to",
                    'pdf:writer_pdf_Export:{"ExportBookmarks":{"type":"boolean","value":"false"}}',
                    "--outdir", pdf] + sorted(glob.glob(os.path.join(docx, "*.docx"))),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    run_convert(args.convert, pdf, os.path.join(out, "out"))
    md = os.path.join(out, "md")
    os.makedirs(md)
    for p in glob.glob(os.path.join(out, "out", "**", "*.md"), recursive=True):
        shutil.copy(p, md)
    s = subprocess.run([sys.executable, os.path.join(here, "score.py"), "--truth", truth, "--md", md, "--pages", pdf,
                        "--detail", os.path.join(out, "detail.json")], capture_output=True, text=True, check=True)
    t = collections.Counter(json.loads(s.stdout))
    print(f"## LibreOffice PDFs of known structure ({args.lo} from makedocs.py, no outline)\n")
    print(f"- heading text F1: {f1(t['h_text_hit'], t['h_true'], t['h_found']) or 0:.3f}, "
          f"with level {f1(t['h_hit'], t['h_true'], t['h_found']) or 0:.3f}")
    print(f"- footnotes as Markdown notes: {ratio(t['note_hit'], t['note_true'])} ({t['note_hit']}/{t['note_true']})")
    print(f"- paragraphs on one line: {ratio(t['para_hit'], t['para_true'])} ({t['para_hit']}/{t['para_true']})")
    print(f"- furniture lines left: {t['furniture_lines']} ({t['docs']} documents)")
    if t["cell_true"]:
        print(f"- table cells: {ratio(t['cell_hit'], t['cell_true'])}")
    print()
    return t


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--convert", default=os.path.join(repo, "build", "bin", "quodex-convert"))
    corpus = next((c for c in (os.path.join(repo, "..", "shared", "corpus"), os.path.join(repo, "..", "..", "shared", "corpus"))
                   if os.path.isdir(c)), os.path.join(repo, "..", "shared", "corpus"))
    ap.add_argument("--corpus", default=os.environ.get("BENCH_CORPUS", corpus))
    ap.add_argument("--out", default=os.path.join(repo, "bench", "out", "structure-corpus"))
    ap.add_argument("--lo", type=int, default=0, help="also N LibreOffice PDFs of known structure")
    ap.add_argument("--json", help="write the totals and details here")
    ap.add_argument("--only", help="only the documents whose name has this")
    ap.add_argument("--reuse", action="store_true", help="score the outputs already in OUT")
    ap.add_argument("--all", action="store_true", help="a row for every document, truth or not")
    args = ap.parse_args()
    if not os.path.isdir(os.path.join(args.corpus, "structure", "pdf")):
        print(f"corpus.py: skipped: no {args.corpus}/structure/pdf")
        return 0
    if not os.access(args.convert, os.X_OK):
        print(f"corpus.py: no quodex-convert at {args.convert} (--convert PATH)", file=sys.stderr)
        return 1
    args.convert = os.path.abspath(args.convert)
    os.makedirs(args.out, exist_ok=True)
    rows, total, detail = score_corpus(args)
    print_corpus(rows, total, detail, args.all)
    lo = score_lo(args) if args.lo > 0 else None
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"total": total, "lo": lo, "per_document": {s: r for s, r in rows}, "detail": detail}, f,
                      ensure_ascii=False, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
