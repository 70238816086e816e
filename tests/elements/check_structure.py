#!/usr/bin/env python3
"""The elements' sections and the chunks' cuts on documents of known
structure, made here by pandoc (DOCX, ODT, HTML) and python-docx: every
element's path and parent, the small sibling sections sharing a chunk, a
long section cut at sentence ends within the limit, the overlap, the heading
path on and off, a table cut between rows with its header row first in
each part, a word over the limit noted, and each form's own --update record.

check_structure.py QUODEX_CONVERT SCHEMA WORKDIR"""
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import elements_lib as lib

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


SENTENCES = " ".join("Sentence number %d of the long section says a little more." % i for i in range(1, 61))
ROWS = "\n".join("| r%d left | r%d right |" % (i, i) for i in range(1, 41))
LONG_WORD = "x" * 150
SOURCE = """# Alpha

Intro paragraph of alpha.

## Alpha One

Text of alpha one.

## Alpha Two

Text of alpha two.

# Beta

### Beta Deep

Deep text of beta.

## Beta Table

| Head left | Head right |
|-----------|------------|
%s

# Gamma

%s

# Delta

Before %s after.
""" % (ROWS, SENTENCES, LONG_WORD)


def convert(program, args):
    r = lib.convert(program, args)
    return r.returncode, r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def outputs(program, document, form, extra=()):
    work = os.path.dirname(document)
    code, out, err = convert(program, ["--json", "--to", form] + list(extra) + [document])
    check(code == 0, "%s --to %s: exit %d %s" % (document, form, code, err))
    line = json.loads(out.splitlines()[0]) if out.strip() else {}
    return lib.read_lines(line["output"]) if line.get("output") else []


def check_elements(name, elements, schema):
    for obj in elements:
        for error in schema.iter_errors(obj):
            failures.append("%s: against the schema: %s in %s" % (name, error.message, json.dumps(obj)[:200]))
            break
    by_text = {e.get("text"): e for e in elements[1:] if e.get("text")}
    want = {
        "Intro paragraph of alpha.": ["Alpha"],
        "Text of alpha one.": ["Alpha", "Alpha One"],
        "Text of alpha two.": ["Alpha", "Alpha Two"],
        "Deep text of beta.": ["Beta", "Beta Deep"],
    }
    for text, path in want.items():
        e = by_text.get(text)
        if check(e is not None, "%s: no element %r" % (name, text)):
            check(e["path"] == path, "%s: %r has path %r, not %r" % (name, text, e["path"], path))
            parent = by_text.get(path[-1])
            check(parent is not None and e["parent"] == parent["id"],
                  "%s: %r's parent is %r, not the heading %r" % (name, text, e["parent"], path[-1]))
    headings = {e["text"]: e for e in elements[1:] if e["type"] == "heading"}
    if check("Alpha One" in headings and "Alpha" in headings, "%s: headings missing: %r" % (name, list(headings))):
        check(headings["Alpha One"]["parent"] == headings["Alpha"]["id"], "%s: Alpha One's parent" % name)
        check(headings["Alpha"]["parent"] is None, "%s: Alpha has a parent" % name)
        check(headings["Alpha One"]["level"] == 2, "%s: Alpha One's level" % name)
    tables = [e for e in elements if e.get("type") == "table"]
    if check(len(tables) == 1, "%s: %d tables" % (name, len(tables))):
        t = tables[0]
        check(t["rows"][0] == ["Head left", "Head right"] and t["header"], "%s: table header %r" % (name, t["rows"][0]))
        check(len(t["rows"]) == 41, "%s: table rows %d" % (name, len(t["rows"])))
        check(t["path"] == ["Beta", "Beta Table"], "%s: table path %r" % (name, t["path"]))


def body(chunk, headings=True):
    """A chunk's text after its heading path."""
    if headings and chunk["path"]:
        prefix = " > ".join(chunk["path"]) + "\n\n"
        check(chunk["text"].startswith(prefix), "chunk %s does not begin with its path %r" % (chunk["id"], prefix))
        return chunk["text"][len(prefix):]
    return chunk["text"]


def check_chunks(name, program, document, schema):
    chunks = outputs(program, document, "chunks")
    for obj in chunks:
        for error in schema.iter_errors(obj):
            failures.append("%s: chunk against the schema: %s" % (name, error.message))
            break
    # Small sections: the intro alone (Alpha has children), its two children together.
    by_path = {}
    for c in chunks:
        by_path.setdefault(tuple(c["path"]), []).append(c)
    check(("Alpha",) in by_path, "%s: no chunk of Alpha: %r" % (name, list(by_path)))
    alpha = by_path.get(("Alpha",), [])
    merged = [c for c in alpha if "Text of alpha one." in c["text"] and "Text of alpha two." in c["text"]]
    check(len(merged) == 1, "%s: Alpha One and Alpha Two share no chunk: %r" % (name, [c["text"] for c in alpha]))
    if merged:
        check("Alpha One" in merged[0]["text"] and "Alpha Two" in merged[0]["text"],
              "%s: the merged chunk lacks its sections' headings" % name)
    check(any("Deep text of beta." in c["text"] for c in chunks), "%s: beta's text in no chunk" % name)
    # Every text of the document in some chunk, within the default limit.
    for c in chunks:
        check(c["characters"] <= 2000, "%s: %s over the limit" % (name, c["id"]))

    # A long section at 300: cut at sentence ends, each part within the limit.
    small = outputs(program, document, "chunks", ["--chunk-size", "300"])
    gamma = [c for c in small if c["path"] == ["Gamma"]]
    check(len(gamma) >= 7, "%s: Gamma in %d chunks at 300" % (name, len(gamma)))
    joined = []
    for c in gamma:
        text = body(c)
        check(c["characters"] <= 300, "%s: %s has %d characters at 300" % (name, c["id"], c["characters"]))
        check(text.startswith("Sentence number") and text.endswith("more."),
              "%s: %s is not whole sentences: %r" % (name, c["id"], text[:40] + "..." + text[-20:]))
        joined.append(text)
    check(" ".join(joined) == SENTENCES, "%s: Gamma's chunks do not give its text once, in order" % name)
    # The table at 300: rows whole, each part with its header row first.
    parts = [c for c in small if c["path"] == ["Beta", "Beta Table"] or "r1 left" in c["text"]]
    rows_seen = []
    for c in parts:
        lines = body(c, bool(c["path"])).split("\n")
        lines = [l for l in lines if "|" in l]
        check(lines and lines[0] == "Head left | Head right", "%s: table part %s without its header: %r" % (name, c["id"], lines[:2]))
        for l in lines[1:]:
            check(re.fullmatch(r"r(\d+) left \| r\1 right", l) is not None, "%s: a row cut: %r" % (name, l))
            rows_seen.append(l)
    check(len(rows_seen) == 40 and len(parts) >= 3, "%s: table parts %d, rows %d" % (name, len(parts), len(rows_seen)))
    # The word over the limit at 100: alone, noted; every other chunk within it.
    tiny = outputs(program, document, "chunks", ["--chunk-size", "100"])
    over = [c for c in tiny if c["characters"] > 100]
    check(len(over) == 1 and "note" in over[0] and LONG_WORD in over[0]["text"],
          "%s: chunks over 100: %r" % (name, [(c["characters"], c.get("note")) for c in over]))
    # Overlap: each Gamma chunk after the first begins with the last sentence of the one before.
    lapped = [c for c in outputs(program, document, "chunks", ["--chunk-size", "300", "--chunk-overlap", "80"])
              if c["path"] == ["Gamma"]]
    check(len(lapped) >= 2, "%s: overlap gave %d Gamma chunks" % (name, len(lapped)))
    for before, after in zip(lapped, lapped[1:]):
        last = re.findall(r"Sentence number \d+ [^.]*\.", body(before))[-1]
        check(body(after).startswith(last), "%s: %s does not begin with %r" % (name, after["id"], last))
        check(after["characters"] <= 300, "%s: overlap passes the limit" % name)
    # Headings off: no path before the text.
    off = outputs(program, document, "chunks", ["--chunk-headings", "off"])
    check(all(not c["text"].startswith("Alpha > ") for c in off), "%s: a path with --chunk-headings off" % name)
    check(any(c["text"].startswith("Alpha") for c in off), "%s: the heading's text lost with headings off" % name)


def make_documents(work):
    source = os.path.join(work, "known.md")
    with open(source, "w", encoding="utf-8") as f:
        f.write(SOURCE)
    made = []
    for ext in ("docx", "odt", "html"):
        target = os.path.join(work, "pandoc-known." + ext)
        args = ["pandoc", "-s", source, "-o", target]
        if ext == "html":
            args[2:2] = ["--metadata", "title=Known"]
        subprocess.run(args, check=True)
        made.append(target)
    import docx
    d = docx.Document()
    d.add_heading("Alpha", 1)
    d.add_paragraph("Intro paragraph of alpha.")
    d.add_heading("Alpha One", 2)
    d.add_paragraph("Text of alpha one.")
    d.add_heading("Alpha Two", 2)
    d.add_paragraph("Text of alpha two.")
    d.add_heading("Beta", 1)
    d.add_heading("Beta Deep", 3)
    d.add_paragraph("Deep text of beta.")
    d.add_heading("Beta Table", 2)
    table = d.add_table(rows=41, cols=2)
    table.cell(0, 0).text, table.cell(0, 1).text = "Head left", "Head right"
    for i in range(1, 41):
        table.cell(i, 0).text, table.cell(i, 1).text = "r%d left" % i, "r%d right" % i
    d.add_heading("Gamma", 1)
    d.add_paragraph(SENTENCES)
    d.add_heading("Delta", 1)
    d.add_paragraph("Before %s after." % LONG_WORD)
    target = os.path.join(work, "python-docx-known.docx")
    d.save(target)
    made.append(target)
    return made


def check_update(program, document):
    folder = os.path.dirname(document)
    for form, sub in (("elements", "jsonl"), ("chunks", "chunks")):
        first = convert(program, ["--update", "--to", form, document])[1]
        again = convert(program, ["--update", "--to", form, document])[1]
        check("\tCreated" in first, "--update --to %s at first: %r" % (form, first))
        check("\tSkipped" in again, "--update --to %s again: %r" % (form, again))
        check(os.path.isfile(os.path.join(folder, sub, ".quodex-state-" + form)), "no record of %s in %s/" % (form, sub))
    # Markdown has a record of its own: the two forms above made it no older.
    md = convert(program, ["--update", "--to", "markdown,elements", document])[1].splitlines()
    check(len(md) == 2 and "\tCreated" in md[0] and "\tSkipped" in md[1], "--update per form: %r" % md)


def main():
    program, schema_path, work = sys.argv[1:4]
    schema = lib.validator(schema_path)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for document in make_documents(work):
        name = os.path.basename(document)
        check_elements(name, outputs(program, document, "elements"), schema)
        check_chunks(name, program, document, schema)
    check_update(program, os.path.join(work, "pandoc-known.docx"))
    # The text with its emphasis, where asked.
    emphasis = os.path.join(work, "emphasis.md")
    with open(emphasis, "w", encoding="utf-8") as f:
        f.write("Some **bold** and *italic* words.\n")
    subprocess.run(["pandoc", emphasis, "-o", emphasis[:-3] + ".docx"], check=True)
    plain = [e for e in outputs(program, emphasis[:-3] + ".docx", "elements") if e.get("type") == "paragraph"]
    marked = [e for e in outputs(program, emphasis[:-3] + ".docx", "elements", ["--elements-text", "markdown"])
              if e.get("type") == "paragraph"]
    check(plain and plain[0]["text"] == "Some bold and italic words.", "plain text: %r" % plain)
    check(marked and marked[0]["text"] == "Some **bold** and *italic* words.", "markdown text: %r" % marked)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
