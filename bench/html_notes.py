#!/usr/bin/env python3
"""bench/html_notes.py: footnotes of web pages and EPUB books as Markdown notes.

    bench/html_notes.py OUT CONVERT [CONVERT...]

Writes documents of known notes (one to three paragraphs each, with a table
of contents whose links point at the headings), and has other producers
write them: pandoc (HTML5, HTML4, EPUB 3, EPUB 2), LibreOffice (pandoc's DOCX
of it exported as HTML, XHTML and EPUB) and docutils (rst2html, whose
headings link back to the contents). Converts each with every quodex-convert
given and scores: notes (the share of true notes that come out as a
Markdown note whose first words are the note's) and false notes (notes that
are none of the document's).
"""
import os
import random
import re
import shutil
import subprocess
import sys

WORDS = "amber basalt cobalt dune ember fjord garnet heath inlet jasper karst loess marl".split()


def documents():
    rng = random.Random(11)
    docs = []
    for n in range(6):
        notes = []
        body = [f"# Report {n}", ""]
        for s in range(3):
            body += [f"## Section {n}.{s}", ""]
            for p in range(2):
                text = " ".join(rng.choice(WORDS) for _ in range(12))
                if rng.random() < 0.7:
                    k = len(notes) + 1
                    paras = [f"Note {n}-{k} " + " ".join(rng.choice(WORDS) for _ in range(8))
                             for _ in range(rng.choice([1, 1, 2]))]
                    notes.append(paras)
                    text += f"[^{k}]"
                body += [text + ".", ""]
        for k, paras in enumerate(notes, 1):
            body.append(f"[^{k}]: " + ("\n\n    ".join(paras)))
            body.append("")
        docs.append(("\n".join(body), notes))
    return docs


def rst_of(md_notes, n):
    body, notes = md_notes
    lines = [f"Report {n}", "=" * 20, "", ".. contents::", ""]
    for line in body.splitlines():
        if line.startswith("## "):
            lines += [line[3:], "-" * 20, ""]
        elif line.startswith("# ") or line.startswith("[^"):
            continue
        elif line.strip():
            lines += [re.sub(r"\[\^(\d+)\]", r" [#n\1]_", line), ""]
    for k, paras in enumerate(notes, 1):
        lines += [f".. [#n{k}] " + "\n\n   ".join(paras), ""]
    return "\n".join(lines)


def notes_of(md):
    """The Markdown notes' first words: {label: text}."""
    found = {}
    for m in re.finditer(r"^\[\^([^\]]+)\]:\s*(.*)$", md, re.M):
        found[m.group(1)] = m.group(2)
    return found


def main():
    out, converts = sys.argv[1], sys.argv[2:]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    lo = ["soffice", "--headless", f"-env:UserInstallation=file://{out}/lo"]
    docs = documents()
    made = {}  # producer -> [(file, notes)]
    for n, (md, notes) in enumerate(docs):
        base = os.path.join(out, f"report{n}")
        open(base + ".md", "w").write(md)
        meta = ["--metadata", f"title=Report {n}"]
        for producer, fmt, ext in [("pandoc-html5", "html5", "html"), ("pandoc-html4", "html4", "html"),
                                   ("pandoc-epub3", "epub3", "epub"), ("pandoc-epub2", "epub2", "epub")]:
            d = os.path.join(out, producer)
            os.makedirs(d, exist_ok=True)
            subprocess.run(["pandoc", base + ".md", "-s", "--toc", "-t", fmt, *meta, "-o",
                            os.path.join(d, f"report{n}.{ext}")], check=True, capture_output=True)
            made.setdefault(producer, []).append((f"report{n}", notes))
        subprocess.run(["pandoc", base + ".md", "--toc", *meta, "-o", base + ".docx"], check=True)
        for producer, filt, ext in [("lo-html", "html", "html"), ("lo-xhtml", "xhtml", "xhtml"),
                                    ("lo-epub", "epub", "epub")]:
            d = os.path.join(out, producer)
            os.makedirs(d, exist_ok=True)
            subprocess.run(lo + ["--convert-to", filt, "--outdir", d, base + ".docx"], capture_output=True)
            if os.path.exists(os.path.join(d, f"report{n}.{ext}")):
                made.setdefault(producer, []).append((f"report{n}", notes))
        if shutil.which("rst2html.py") or shutil.which("rst2html"):
            d = os.path.join(out, "docutils")
            os.makedirs(d, exist_ok=True)
            open(base + ".rst", "w").write(rst_of((md, notes), n))
            tool = shutil.which("rst2html.py") or shutil.which("rst2html")
            subprocess.run([tool, base + ".rst", os.path.join(d, f"report{n}.html")], check=True, capture_output=True)
            made.setdefault("docutils", []).append((f"report{n}", notes))
    print("| producer | build | notes | as notes | false notes |")
    print("|---|---|---:|---:|---:|")
    for producer, files in made.items():
        for c, convert in enumerate(converts):
            src = os.path.join(out, producer)
            d = os.path.join(out, f"run{c}", producer)
            shutil.copytree(src, d)
            subprocess.run([convert, "--to", "markdown", d], capture_output=True)
            total = right = false = 0
            for stem, notes in files:
                path = os.path.join(d, "md", stem + ".md")
                got = notes_of(open(path).read()) if os.path.exists(path) else {}
                texts = list(got.values())
                total += len(notes)
                for paras in notes:
                    first = " ".join(paras[0].split()[:4])
                    hit = next((t for t in texts if first in t), None)
                    if hit is not None:
                        right += 1
                        texts.remove(hit)
                false += len(texts)
            print(f"| {producer} | {convert} | {total} | {right / total if total else 0:.2f} | {false} |")


if __name__ == "__main__":
    main()
