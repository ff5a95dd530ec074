"""Checks workbooks made by the spreadsheet writer with outside readers.

Usage: check_xlsx.py SCHEMA_DIR WORK_DIR TRUTH_DIR[:TRUTH_DIR...] PACKAGE...

Every part must be well-formed; the workbook, worksheet, shared-strings and
styles parts must be valid against the SpreadsheetML schema and the drawings
against the spreadsheet DrawingML schema; openpyxl must
load each workbook and read every cell; LibreOffice (one batched call) must
convert each to CSV. Where a truth file (STEM-str.xml) exists in a truth
folder, the CSV grid is scored with the ICDAR 2013 adjacency measure, summed
per truth folder. Prints one line per package ("OK ..." or "FAIL ..."), then
one score line per scored file ("ICDAR file us-007: ...") and per truth
folder ("ICDAR tables: ... F1 0.934 ..."), and exits non-zero when any
package fails.
"""
import os
import re
import subprocess
import sys
import csv as csv_module
import xml.dom.minidom
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "tests",
                                "support", "python"))
from icdar import csv_relations, f1, score, truth_relations  # noqa: E402

VALIDATED = re.compile(r"^xl/(workbook|styles|sharedStrings|worksheets/sheet\d+)\.xml$")
DRAWINGS = re.compile(r"^xl/drawings/drawing\d+\.xml$")
REQUIRED = ("[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
            "xl/styles.xml", "xl/sharedStrings.xml", "xl/theme/theme1.xml", "docProps/app.xml",
            "docProps/core.xml")


def check_parts(schema, work, path):
    problems = []
    name = os.path.basename(path)
    folder = os.path.join(work, name + ".parts")
    validated = []
    drawings = []
    with zipfile.ZipFile(path) as archive:
        names = archive.namelist()
        for required in REQUIRED:
            if required not in names:
                problems.append("missing " + required)
        for part in names:
            if not (part.endswith(".xml") or part.endswith(".rels")):
                continue
            data = archive.read(part)
            try:
                xml.dom.minidom.parseString(data)
            except Exception as error:  # noqa: BLE001
                problems.append("%s not well-formed: %s" % (part, error))
                continue
            for pattern, kept in ((VALIDATED, validated), (DRAWINGS, drawings)):
                if pattern.match(part):
                    os.makedirs(folder, exist_ok=True)
                    target = os.path.join(folder, part.replace("/", "_"))
                    with open(target, "wb") as out:
                        out.write(data)
                    kept.append(target)
    for schema_file, parts in (("sml.xsd", validated), ("dml-spreadsheetDrawing.xsd", drawings)):
        if not parts:
            continue
        result = subprocess.run(["xmllint", "--noout", "--nonet", "--schema", os.path.join(schema, schema_file)]
                                + parts, capture_output=True, text=True)
        if result.returncode != 0:
            problems.append("invalid: " + result.stderr.strip()[:400])
    return problems


def read_cells(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = cells = values = pictures = 0
    for sheet in book:
        sheets += 1
        pictures += len(sheet._images)
        for row in sheet.iter_rows():
            for cell in row:
                cells += 1
                if cell.value is not None:
                    values += 1
    return sheets, cells, values, pictures


def main():
    schema, work, truth_dirs = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3].split(":")
    packages = sys.argv[4:]
    failed = False
    results = {}
    for path in packages:
        problems = check_parts(schema, work, path)
        counts = None
        try:
            counts = read_cells(path)
        except Exception as error:  # noqa: BLE001
            problems.append("openpyxl: %s" % error)
        results[path] = (problems, counts)

    # One LibreOffice run for every workbook: starting it dominates the time.
    csv_dir = os.path.join(work, "csv")
    profile = "file://" + os.path.join(work, "profile")
    subprocess.run(["timeout", "600", "soffice", "-env:UserInstallation=" + profile, "--headless",
                    "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", csv_dir] + packages,
                   capture_output=True, text=True)
    totals = {d: [0, 0, 0] for d in truth_dirs}
    for path in packages:
        problems, counts = results[path]
        csv = os.path.join(csv_dir, os.path.splitext(os.path.basename(path))[0] + ".csv")
        if not os.path.exists(csv):
            problems.append("LibreOffice made no CSV")
        stem = os.path.splitext(os.path.basename(path))[0]
        for folder in truth_dirs:
            truth_file = os.path.join(folder, stem + "-str.xml")
            if os.path.exists(truth_file) and os.path.exists(csv):
                with open(csv, encoding="utf-8", errors="replace") as handle:
                    found = csv_relations(list(csv_module.reader(handle)))
                agreed = score(found, truth_relations(truth_file))
                totals[folder] = [a + b for a, b in zip(totals[folder], agreed)]
                c, n, t = agreed
                print("ICDAR file %s: precision %.3f recall %.3f F1 %.3f (%d of %d relations, %d found)" % (
                    (stem,) + f1(c, n, t) + (c, t, n)))
        name = os.path.basename(path)
        if problems:
            failed = True
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            print("OK %s: %d sheets, %d cells, %d with values, %d pictures" % ((name,) + counts))
    for folder in truth_dirs:
        c, n, t = totals[folder]
        print("ICDAR %s: precision %.3f recall %.3f F1 %.3f (%d of %d relations, %d found)" % (
            (os.path.basename(folder.rstrip("/")),) + f1(c, n, t) + (c, t, n)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
