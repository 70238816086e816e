#!/usr/bin/env python3
"""Makes workbooks whose cells carry number formats, with openpyxl, into
OUT/: dates (both date systems), times and durations, currency, percentages,
thousands, fractions, scientific, text sections and custom codes, each value
in several formats. bench/sheets/run converts them with LibreOffice to ODS
and XLS too, and scores the converter against LibreOffice's own CSV export.

    make_sheets.py OUT
"""
import datetime
import os
import random
import sys

import openpyxl

FORMATS = [
    "General", "0", "0.00", "#,##0", "#,##0.00", '"$"#,##0', '"$"#,##0.00_);("$"#,##0.00)',
    "[$€-407]#,##0.00", "0%", "0.0%", "0.00%", "0.00E+00", "##0.0E+0", "# ?/?", "# ??/??", "?/8",
    "000-00-0000", '#,##0,"K"', '0.0,,"M"', '"Qty: "0', "0.00\\m", "[Red]0.0;[Blue]-0.0", "0.00;(0.00);\"zero\"",
    "[>=1000]#,##0;0.00", "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)",
]
DATE_FORMATS = [
    "yyyy-mm-dd", "mm-dd-yy", "d-mmm-yy", "d-mmm", "mmm-yy", "dddd, mmmm d, yyyy", "ddd d mmm yyyy",
    "yyyy-mm-dd hh:mm", "m/d/yy h:mm", "h:mm AM/PM", "h:mm:ss", "hh:mm", "[h]:mm", "[h]:mm:ss", "mm:ss",
    "yyyy/mm/dd hh:mm:ss", "mmmm yyyy", "d/m/yyyy",
]


def numbers(rng, n):
    out = [0, 1, -1, 2809.7999999999993, 384734.513318289, 0.1 + 0.2, 1.005, 1234567.891, -0.5, 0.075, 12345.678,
           1.25, 0.3333, 999999.999, 1e-5, 3.14159265358979]
    while len(out) < n:
        kind = rng.randrange(4)
        if kind == 0:
            out.append(round(rng.uniform(-1e6, 1e6), rng.randrange(0, 6)))
        elif kind == 1:
            out.append(rng.uniform(0, 1))
        elif kind == 2:
            out.append(rng.randrange(-100000, 100000))
        else:
            out.append(rng.uniform(0, 100) / 7)
    return out


def workbook(path, rng, date1904=False):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = openpyxl.utils.datetime.CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Numbers"
    values = numbers(rng, 40)
    ws.cell(row=1, column=1, value="Value")
    for c, code in enumerate(FORMATS, 2):
        ws.cell(row=1, column=c, value="Format %d" % c)
    for r, v in enumerate(values, 2):
        ws.cell(row=r, column=1, value=v)
        for c, code in enumerate(FORMATS, 2):
            cell = ws.cell(row=r, column=c, value=v)
            cell.number_format = code
    ds = wb.create_sheet("Dates")
    base = datetime.datetime(1998, 1, 1)
    moments = [base + datetime.timedelta(days=rng.uniform(0, 12000)) for _ in range(30)]
    moments = [m.replace(microsecond=0) for m in moments]
    ds.cell(row=1, column=1, value="When")
    for r, m in enumerate(moments, 2):
        ds.cell(row=r, column=1, value=m.strftime("%Y %m %d"))
        for c, code in enumerate(DATE_FORMATS, 2):
            cell = ds.cell(row=r, column=c, value=m)
            cell.number_format = code
    durations = wb.create_sheet("Durations")
    for r in range(1, 16):
        d = datetime.timedelta(hours=rng.uniform(0, 80))
        for c, code in enumerate(["[h]:mm", "[h]:mm:ss", "h:mm", "[mm]:ss"], 1):
            cell = durations.cell(row=r, column=c, value=d.total_seconds() / 86400)
            cell.number_format = code
    text = wb.create_sheet("Text")
    for r, word in enumerate(["bolt", "nut", "washer", "screw", "rivet"], 1):
        text.cell(row=r, column=1, value=word)
        cell = text.cell(row=r, column=2, value=word)
        cell.number_format = '0;-0;0;"Item: "@'
        cell = text.cell(row=r, column=3, value=r * 1.5)
        cell.number_format = '0.0;-0.0;0;"Item: "@'
        text.cell(row=r, column=4, value=(r % 2 == 0))
    wb.save(path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(32)
    workbook(os.path.join(out, "formats-1900.xlsx"), rng)
    workbook(os.path.join(out, "formats-1904.xlsx"), rng, date1904=True)


if __name__ == "__main__":
    main()
