"""Checks workbooks made by the workbook writer with outside readers and
scores their tables beside the spreadsheet package writer's.

Usage: check_xls.py WORK_DIR TRUTH_DIR[:TRUTH_DIR...] WORKBOOK.xls...

Each WORKBOOK.xls must be a compound file that olefile reads (the Workbook
stream and both summary streams, whose metadata it parses), and a workbook
that xlrd (with formatting_info) reads cell by cell with valid formats,
fonts and merges. LibreOffice (one batched call) converts each workbook,
and the WORKBOOK.xlsx beside it when there is one, to CSV; the two CSVs are
compared. Where a truth file (STEM-str.xml) exists, both CSV grids are
scored with the ICDAR 2013 adjacency measure. Prints one line per workbook
("OK ..." or "FAIL ..."), then the scores, and exits non-zero when any
workbook fails.
"""
import csv
import os
import subprocess
import sys

import olefile
import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests",
                                "support", "python"))
from icdar import csv_relations, f1, score, truth_relations  # noqa: E402


def check_ole(path):
    problems = []
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    for name in ("Workbook", "\x05SummaryInformation", "\x05DocumentSummaryInformation"):
        if not ole.exists(name):
            problems.append("no stream %r" % name)
    meta = ole.get_metadata()
    if meta.codepage is None or meta.company is None:
        problems.append("summary streams not read")
    ole.close()
    return problems


def check_cells(path):
    problems = []
    book = xlrd.open_workbook(path, formatting_info=True)
    cells = values = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                cells += 1
                if cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    values += 1
                xf = cell.xf_index
                if xf is None or xf >= len(book.xf_list):
                    problems.append("%s!%d,%d: format %r missing" % (sheet.name, r, c, xf))
                    continue
                if book.xf_list[xf].font_index >= len(book.font_list) + 1:
                    problems.append("%s!%d,%d: font missing" % (sheet.name, r, c))
        for (r0, r1, c0, c1) in sheet.merged_cells:
            if r1 > max(sheet.nrows, 1) or c1 > max(sheet.ncols, 1):
                problems.append("%s: merge outside the sheet" % sheet.name)
    return problems, book.nsheets, cells, values


def to_csv(work, files):
    profile = "file://" + os.path.join(work, "lo-profile")
    out = os.path.join(work, "csv")
    os.makedirs(out, exist_ok=True)
    result = {}
    # One call per kind: the two kinds share their stems.
    for ext in (".xls", ".xlsx"):
        batch = [f for f in files if f.endswith(ext)]
        if not batch:
            continue
        folder = os.path.join(out, ext[1:])
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                        "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder] + batch,
                       capture_output=True, timeout=1200)
        for f in batch:
            target = os.path.join(folder, os.path.splitext(os.path.basename(f))[0] + ".csv")
            if os.path.exists(target):
                with open(target, encoding="utf-8", errors="replace") as handle:
                    result[f] = list(csv.reader(handle))
    return result


def main():
    work, truth_dirs, files = sys.argv[1], sys.argv[2].split(":"), sys.argv[3:]
    failed = False
    csvs = to_csv(work, files + [os.path.splitext(f)[0] + ".xlsx" for f in files
                                 if os.path.exists(os.path.splitext(f)[0] + ".xlsx")])
    totals = {"xls": [0, 0, 0], "xlsx": [0, 0, 0]}
    same = 0
    for f in files:
        name = os.path.basename(f)
        try:
            problems = check_ole(f)
            more, sheets, cells, values = check_cells(f)
            problems += more
        except Exception as error:  # noqa: BLE001
            problems, sheets, cells, values = ["unreadable: %s" % error], 0, 0, 0
        if f not in csvs:
            problems.append("LibreOffice made no CSV")
        twin = os.path.splitext(f)[0] + ".xlsx"
        verdict = ""
        if twin in csvs and f in csvs:
            verdict = "csv same as xlsx" if csvs[twin] == csvs[f] else "csv differs from xlsx"
            same += csvs[twin] == csvs[f]
        stem = os.path.splitext(name)[0]
        for d in truth_dirs:
            truth_file = os.path.join(d, stem + "-str.xml")
            if os.path.exists(truth_file):
                truth = truth_relations(truth_file)
                for kind, key in (("xls", f), ("xlsx", twin)):
                    if key in csvs:
                        c, n, t = score(csv_relations(csvs[key]), truth)
                        totals[kind] = [a + b for a, b in zip(totals[kind], (c, n, t))]
        if problems:
            failed = True
            print("FAIL %s: %s" % (name, "; ".join(problems[:5])))
        else:
            print("OK %s: %d sheets, %d cells, %d with values, %s" % (name, sheets, cells, values, verdict))
    print("CSV same as the xlsx twin: %d of %d" % (same, len(files)))
    for kind in ("xls", "xlsx"):
        c, n, t = totals[kind]
        print("ICDAR %s: precision %.3f recall %.3f F1 %.3f (%d of %d relations, %d found)" % (
            (kind,) + f1(c, n, t) + (c, t, n)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
