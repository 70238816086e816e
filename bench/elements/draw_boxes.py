#!/usr/bin/python3
"""Draws the elements' boxes on a PDF's rendered pages, to look at: each
page rendered by pdftoppm, each element's box (and each part of one a page
break cut) outlined in its type's colour with its id.

draw_boxes.py QUODEX_CONVERT PDF OUTDIR [PAGES...]   (pages from 1; all by default)"""
import json
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

COLOURS = {"heading": "red", "paragraph": "blue", "list_item": "green", "table": "orange",
           "footnote": "purple", "caption": "magenta", "equation": "brown", "code": "gray"}
DPI = 60


def main():
    program, pdf, out = sys.argv[1:4]
    wanted = {int(p) for p in sys.argv[4:]}
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([program, "--to", "elements", "--output-dir", work, pdf], check=True,
                       stdout=subprocess.DEVNULL)
        stem = os.path.splitext(os.path.basename(pdf))[0]
        lines = [json.loads(l) for l in open(os.path.join(work, stem + ".jsonl"), encoding="utf-8")]
        boxes = {}
        for e in lines[1:]:
            parts = [(p["page"], p["box"]) for p in e.get("boxes", [])] or \
                ([(e["page"], e["box"])] if "box" in e else [])
            for page, box in parts:
                boxes.setdefault(page, []).append((e["id"], e["type"], box))
        for page in sorted(boxes):
            if wanted and page not in wanted:
                continue
            prefix = os.path.join(work, "p")
            subprocess.run(["pdftoppm", "-r", str(DPI), "-png", "-f", str(page), "-l", str(page), pdf, prefix],
                           check=True)
            png = [f for f in os.listdir(work) if f.startswith("p") and f.endswith(".png")][0]
            image = Image.open(os.path.join(work, png)).convert("RGB")
            os.remove(os.path.join(work, png))
            draw = ImageDraw.Draw(image)
            k = DPI / 72.0
            for ident, kind, (x0, y0, x1, y1) in boxes[page]:
                colour = COLOURS.get(kind, "black")
                draw.rectangle([x0 * k, y0 * k, x1 * k, y1 * k], outline=colour)
                draw.text((x1 * k + 1, y0 * k), ident, fill=colour)
            image.save(os.path.join(out, "%s-%d.png" % (stem, page)))


if __name__ == "__main__":
    main()
