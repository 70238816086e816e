#!/usr/bin/env python3
"""Every corpus document through --to markdown,elements,chunks: each line of
the elements and chunks valid by docs/elements.schema.json, the elements'
words those of the Markdown form in its order, no chunk over the limit but
one that says why, every element a chunk names one of the document's; on a
few documents of each folder, the four forms from one reading
byte-identical to each form alone; and on the structure corpus's PDFs, the
same pages read by OCR for the elements alone as for the Markdown form.

check_corpus.py QUODEX_CONVERT CORPUS SCHEMA WORKDIR
Exits 77 (skipped) when CORPUS is absent."""
import collections
import filecmp
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import elements_lib as lib

FOLDERS = ["pdf", "docx", "doc", "odt", "ods", "odp", "rtf", "epub", "html", "pptx", "xlsx"]
LIMIT = 2000
SAMPLE = 2


def run(program, args):
    r = lib.convert(program, args)
    lines = [json.loads(l) for l in r.stdout.decode("utf-8", "replace").splitlines() if l.strip()]
    return lines


def main():
    program, corpus, schema_path, work = sys.argv[1:5]
    if not os.path.isdir(corpus):
        print("SKIP: no corpus at %s" % corpus)
        return 77
    schema = lib.validator(schema_path)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []
    counts = collections.Counter()
    sample = []
    for folder in FOLDERS:
        source = os.path.join(corpus, folder)
        if not os.path.isdir(source):
            continue
        out = os.path.join(work, "all", folder)
        lines = run(program, ["-j3", "--json", "--to", "markdown,elements,chunks", "--output-dir", out, source])
        by_input = collections.defaultdict(dict)
        for line in lines:
            if line["status"] == "created":
                by_input[line["input"]][len(by_input[line["input"]])] = line["output"]
        taken = 0
        for document, outputs in sorted(by_input.items()):
            if len(outputs) != 3:
                continue  # a form failed alone: the others are checked where they are
            md, elements_path, chunks_path = outputs[0], outputs[1], outputs[2]
            counts[folder] += 1
            if taken < SAMPLE:
                sample.append(document)
                taken += 1
            name = os.path.relpath(document, corpus)
            try:
                elements = lib.read_lines(elements_path)
                chunks = lib.read_lines(chunks_path)
            except ValueError as e:
                failures.append("%s: not JSON lines: %s" % (name, e))
                continue
            for n, obj in enumerate(elements + chunks):
                errors = sorted(schema.iter_errors(obj), key=lambda e: e.path)
                if errors:
                    failures.append("%s: line %d against the schema: %s" % (name, n + 1, errors[0].message))
                    break
            if not elements or elements[0].get("type") != "document":
                failures.append("%s: the first line is not the document" % name)
                continue
            ids = set()
            for e in elements[1:]:
                if e["id"] in ids:
                    failures.append("%s: %s twice" % (name, e["id"]))
                if e["parent"] is not None and e["parent"] not in ids:
                    failures.append("%s: %s's parent %s not before it" % (name, e["id"], e["parent"]))
                    break
                ids.add(e["id"])
            with open(md, encoding="utf-8") as f:
                md_words = lib.markdown_words(f.read())
            el_words = lib.elements_words(elements[1:])
            if md_words != el_words:
                at = lib.first_difference(md_words, el_words)
                failures.append("%s: the elements' words differ from the Markdown's at word %d: %r / %r"
                                % (name, at, md_words[max(0, at - 3):at + 4], el_words[max(0, at - 3):at + 4]))
            for c in chunks:
                length = len(c["text"])
                if c["characters"] != length:
                    failures.append("%s: %s says %d characters, has %d" % (name, c["id"], c["characters"], length))
                if length > LIMIT and "note" not in c:
                    failures.append("%s: %s has %d characters, over the limit without a note" % (name, c["id"], length))
                for i in c["elements"]:
                    if i not in ids:
                        failures.append("%s: %s names %s, no element of it" % (name, c["id"], i))
                        break
    # One reading for four forms gives each form's bytes alone.
    forms = ["text", "markdown", "elements", "chunks"]
    together = os.path.join(work, "together")
    sample = [d for d in sample if os.path.isfile(d)]
    combined = run(program, ["--json", "--to", ",".join(forms), "--output-dir", together] + sample)
    for form in forms:
        alone_dir = os.path.join(work, "alone-" + form)
        alone = run(program, ["--json", "--to", form, "--output-dir", alone_dir] + sample)
        mine = [l for l in combined if l["output"] and l["output"].startswith(together)]
        for line in alone:
            if line["status"] != "created":
                continue
            twin = os.path.join(together, os.path.relpath(line["output"], alone_dir))
            if not os.path.isfile(twin) or not filecmp.cmp(twin, line["output"], shallow=False):
                failures.append("%s: --to %s alone differs from the four forms together" % (line["input"], form))
    # The elements alone judge a page's text layer as the other forms do
    # (its text, not the JSON lines): the same pages read by OCR.
    judged = 0
    # (On the structure corpus's PDFs, whose tables' pages showed it; the
    # whole PDF folder again would double the test's time.)
    for folder in (os.path.join("structure", "pdf"),):
        source = os.path.join(corpus, folder)
        if not os.path.isdir(source):
            continue
        notes = {}
        for form in ("markdown", "elements"):
            out = os.path.join(work, "ocr-" + form, folder)
            for line in run(program, ["-j3", "--json", "--to", form, "--output-dir", out, source]):
                notes.setdefault(line["input"], {})[form] = line.get("note")
        for document, by_form in sorted(notes.items()):
            judged += 1
            if by_form.get("markdown") != by_form.get("elements"):
                failures.append("%s: --to elements alone says %r, --to markdown %r"
                                % (os.path.relpath(document, corpus), by_form.get("elements"), by_form.get("markdown")))
    print("checked: " + ", ".join("%s %d" % (k, v) for k, v in sorted(counts.items())))
    print("combined forms compared on %d documents" % len(sample))
    print("OCR's judgement of the elements alone compared on %d PDFs" % judged)
    for f in failures[:60]:
        print("FAIL " + f)
    if failures:
        print("%d failures" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
