#!/usr/bin/python3
"""Documents of known structure made by LibreOffice itself (through its UNO
interface, python3-uno), each with its structure as JSON beside it:

    makedocs.py OUTDIR [COUNT]

- presentations (ODP and PPTX, LibreOffice's own masters and layouts): a
  title slide (title, subtitle), then slides with a title and an outline
  of bullets nested up to three levels, some with speaker notes;
- reports (DOCX, ODT): paragraphs with a chart after each;
- workbooks (ODS, XLSX, XLS): sheets with a title over a table (merged
  across its columns, or a lone cell), and sheets without one; some with a
  chart of the table (its title, series and categories).

The JSON gives what a reader sees: headings (level, text), list items
(text, depth), tables (rows of cells), charts (title and table).
Deterministic: seeded by the document's number.
"""
import json
import os
import random
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.awt import Rectangle

WORDS = ("amber basin cedar delta ember fjord garnet harbor island juniper kestrel lagoon meadow "
         "nectar orchid prairie quartz ridge summit timber upland valley willow yonder zephyr").split()


def phrase(r, lo=2, hi=5):
    return " ".join(r.choice(WORDS) for _ in range(r.randint(lo, hi))).capitalize()


def prop(name, value):
    p = PropertyValue()
    p.Name, p.Value = name, value
    return p


def connect(profile):
    pipe = f"quodexbench{os.getpid()}"
    proc = subprocess.Popen(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--invisible",
                             "--norestore", f"--accept=pipe,name={pipe};urp;"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            break
        except Exception:
            time.sleep(0.5)
    else:
        proc.kill()
        sys.exit("makedocs.py: LibreOffice did not answer")
    desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    return proc, desktop


def store(doc, base, ext, flt):
    # one folder per format: OUT/odp/deck00.odp, OUT/pptx/deck00.pptx
    folder = os.path.join(os.path.dirname(base), ext)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, os.path.basename(base) + "." + ext)
    doc.storeToURL(uno.systemPathToFileUrl(path), (prop("FilterName", flt),))


def presentation(desktop, r, base):
    doc = desktop.loadComponentFromURL("private:factory/simpress", "_blank", 0, (prop("Hidden", True),))
    pages = doc.DrawPages
    truth = {"headings": [], "lists": [], "tables": [], "charts": [], "paragraphs": []}
    n_slides = r.randint(3, 6)
    while pages.Count < n_slides:
        pages.insertNewByIndex(pages.Count - 1)
    for i in range(n_slides):
        page = pages.getByIndex(i)
        if i == 0:
            page.Layout = 0  # title slide: title, subtitle
        else:
            page.Layout = 1  # title, content
        title = f"Slide {i + 1}: {phrase(r)}"
        truth["headings"].append({"level": 1, "text": title})
        items = []
        for k in range(page.Count):
            shape = page.getByIndex(k)
            kind = shape.ShapeType
            if kind.endswith("TitleTextShape"):
                shape.String = title
            elif kind.endswith("SubtitleShape"):
                sub = phrase(r, 3, 7)
                shape.String = sub
                truth["paragraphs"].append(sub)
            elif kind.endswith("OutlinerShape"):
                depth = 0
                lines = []
                for _ in range(r.randint(3, 7)):
                    depth = max(0, min(2, depth + r.choice((-1, 0, 0, 1)))) if lines else 0
                    lines.append((phrase(r, 2, 6), depth))
                shape.String = "\n".join(t for t, _ in lines)
                en = shape.Text.createEnumeration()
                at = 0
                while en.hasMoreElements():
                    para = en.nextElement()
                    para.NumberingLevel = lines[at][1]
                    at += 1
                items = [{"text": t, "depth": d, "ordered": False, "label": "•"} for t, d in lines]
        if items:
            truth["lists"].append(items)
        if i > 0 and r.random() < 0.5:
            notes = page.NotesPage
            for k in range(notes.Count):
                shape = notes.getByIndex(k)
                if shape.ShapeType.endswith("NotesShape"):
                    text = phrase(r, 5, 9)
                    shape.String = text
                    truth["paragraphs"].append(text)
    store(doc, base, "odp", "impress8")
    store(doc, base, "pptx", "Impress MS PowerPoint 2007 XML")
    doc.close(True)
    return truth


def workbook(desktop, r, base):
    doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    sheets = doc.Sheets
    truth = {"headings": [], "lists": [], "tables": [], "charts": [], "paragraphs": [], "titles": []}
    n = r.randint(1, 3)
    while sheets.Count < n:
        sheets.insertNewByName(f"Sheet{sheets.Count + 1}", sheets.Count)
    for i in range(n):
        sheet = sheets.getByIndex(i)
        name = phrase(r, 1, 2)
        sheet.Name = name
        truth["headings"].append({"level": 1, "text": name})
        cols = r.randint(2, 5)
        rows = r.randint(2, 6)
        style = r.choice(("merged", "lone", "none"))
        top = 0
        if style != "none":
            title = phrase(r, 3, 6)
            sheet.getCellByPosition(0, 0).String = title
            if style == "merged":
                sheet.getCellRangeByPosition(0, 0, cols - 1, 0).merge(True)
            truth["titles"].append(title)
            top = 2 if r.random() < 0.5 else 1  # an empty row under the title, or none
        header = [phrase(r, 1, 2) for _ in range(cols)]
        grid = [header]
        for c, h in enumerate(header):
            sheet.getCellByPosition(c, top).String = h
        for k in range(rows):
            line = [phrase(r, 1, 1)] + [str(r.randint(1, 999)) for _ in range(cols - 1)]
            for c, v in enumerate(line):
                cell = sheet.getCellByPosition(c, top + 1 + k)
                if c == 0:
                    cell.String = v
                else:
                    cell.Value = float(v)
            grid.append(line)
        truth["tables"].append(grid)
        if cols >= 2 and r.random() < 0.5:
            chart_title = f"Chart {phrase(r, 2, 3)}"
            rect = Rectangle(1000, 8000, 12000, 7000)
            address = sheet.getCellRangeByPosition(0, top, cols - 1, top + rows).RangeAddress
            charts = sheet.Charts
            charts.addNewByName(f"chart{i}", rect, (address,), True, True)
            chart = charts.getByName(f"chart{i}").EmbeddedObject
            chart.HasMainTitle = True
            chart.Title.String = chart_title
            truth["charts"].append({"title": chart_title, "table": [[""] + header[1:]] + grid[1:]})
    store(doc, base, "ods", "calc8")
    store(doc, base, "xlsx", "Calc MS Excel 2007 XML")
    store(doc, base, "xls", "MS Excel 97")
    doc.close(True)
    return truth


def report(desktop, r, base):
    """A Writer document with a chart between its paragraphs: DOCX and ODT."""
    doc = desktop.loadComponentFromURL("private:factory/swriter", "_blank", 0, (prop("Hidden", True),))
    text = doc.Text
    cursor = text.createTextCursor()
    truth = {"headings": [], "lists": [], "tables": [], "charts": [], "paragraphs": []}
    for k in range(r.randint(1, 2)):
        para = phrase(r, 6, 12) + "."
        text.insertString(cursor, para, False)
        text.insertControlCharacter(cursor, 0, False)  # a paragraph break
        truth["paragraphs"].append(para)
        obj = doc.createInstance("com.sun.star.text.TextEmbeddedObject")
        obj.CLSID = "12dcae26-281f-416f-a234-c3086127382e"
        text.insertTextContent(cursor, obj, False)
        text.insertControlCharacter(cursor, 0, False)
        chart = obj.Model
        series = [phrase(r, 1, 2) for _ in range(r.randint(1, 3))]
        cats = [phrase(r, 1, 1) for _ in range(r.randint(2, 5))]
        values = [[float(r.randint(1, 99)) for _ in series] for _ in cats]
        data = chart.Data
        data.setData(tuple(tuple(v) for v in values))
        data.setRowDescriptions(tuple(cats))
        data.setColumnDescriptions(tuple(series))
        title = f"Chart {phrase(r, 2, 3)}"
        chart.HasMainTitle = True
        chart.Title.String = title
        grid = [[""] + series] + [[c] + [str(int(v)) for v in row] for c, row in zip(cats, values)]
        truth["charts"].append({"title": title, "table": grid})
    store(doc, base, "docx", "MS Word 2007 XML")
    store(doc, base, "odt", "writer8")
    doc.close(True)
    return truth


def main():
    out = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 8
    os.makedirs(os.path.join(out, "truth"), exist_ok=True)
    proc, desktop = connect(os.path.join(out, ".lo-profile"))
    try:
        for n in range(count):
            r = random.Random(1000 + n)
            base = os.path.join(out, f"deck{n:02d}")
            with open(os.path.join(out, "truth", os.path.basename(base) + ".json"), "w", encoding="utf-8") as f:
                json.dump(presentation(desktop, r, base), f, ensure_ascii=False, indent=1)
            r = random.Random(4000 + n)
            base = os.path.join(out, f"report{n:02d}")
            with open(os.path.join(out, "truth", os.path.basename(base) + ".json"), "w", encoding="utf-8") as f:
                json.dump(report(desktop, r, base), f, ensure_ascii=False, indent=1)
            r = random.Random(2000 + n)
            base = os.path.join(out, f"book{n:02d}")
            with open(os.path.join(out, "truth", os.path.basename(base) + ".json"), "w", encoding="utf-8") as f:
                json.dump(workbook(desktop, r, base), f, ensure_ascii=False, indent=1)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        proc.wait(timeout=60)


if __name__ == "__main__":
    main()
