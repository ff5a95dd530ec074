#!/usr/bin/python3
"""Checks word-processing packages converted from PDFs with outside readers.

usage: check_docx.py SCHEMA_DIR RECALL_TOOL WORK_DIR PDF=DOCX ...

For every package: it opens as a ZIP archive, every XML part is well-formed,
the body, styles, settings, headers, footers, notes and comments validate
against the WordprocessingML schema, python-docx opens it; then LibreOffice
converts all packages to text in one call and each text must hold at least
90% of the words pdftotext finds in the PDF. Prints one line per finding:
"FAIL name: reason" or "OK name recall R".
"""
import os
import re
import subprocess
import sys
import zipfile
import xml.dom.minidom

MIN_RECALL = 0.9
# Below this many reference words the recall says nothing.
MIN_WORDS = 5
# Samples whose map hangs a word on a glyph of another word as well as on
# its own: pdftotext reads the word twice, the reader once. Other writers'
# checks import it.
TWICE_IN_REFERENCE = dict.fromkeys(
    ("015-arabic_habibi", "015-arabic_habibi-oneline-cmap", "015-arabic_habibi-rotated"),
    "pdftotext reads the Arabic word twice (the map hangs it on the Latin word's first glyph too)")
# Samples whose words the PDF reader itself does not deliver in full (the
# plain-text writers lose the same words); reported, not failed.
READER_GAPS = dict(TWICE_IN_REFERENCE)
VALIDATED = re.compile(r"^word/(document|styles|settings|header\d+|footer\d+|footnotes|endnotes|comments)\.xml$")


RTL = re.compile("[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]")
RTL_RUN = re.compile("[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]+")


def logical_order(reference, target):
    """pdftotext gives right-to-left words in visual order (reversed); the
    package holds them in logical order. Writes the reference with those
    words turned around; False when it has none."""
    text = open(reference, "rb").read().decode("utf-8", "replace")
    if not RTL.search(text):
        return False
    # Only the right-to-left runs are turned around: a token may join Latin
    # letters to them across direction marks ("habibi" + mark + Arabic).
    with open(target, "w", encoding="utf-8") as out:
        out.write(RTL_RUN.sub(lambda m: m.group(0)[::-1], text))
    return True


def recall_of(recall_tool, reference, candidate):
    output = subprocess.run(["/usr/bin/python3", recall_tool, reference, candidate],
                            capture_output=True, text=True).stdout
    match = re.search(r"recall ([0-9.]+)", output)
    return float(match.group(1)) if match else 0.0


def reference_recall(recall_tool, work, pdf, name, candidate):
    """(reference words, recall) of a candidate text against the PDF's own
    text, in the order pdftotext gives or in logical order, whichever is
    better; None when pdftotext gives no text."""
    reference = os.path.join(work, name + ".ref.txt")
    arguments = ["pdftotext", "-enc", "UTF-8"]
    if "password" in os.path.basename(pdf):
        arguments += ["-upw", "openpassword"]
    subprocess.run(arguments + [pdf, reference], capture_output=True)
    if not os.path.exists(reference):
        return None
    words = len(open(reference, "rb").read().split())
    recall = recall_of(recall_tool, reference, candidate)
    logical = reference + ".logical.txt"
    if logical_order(reference, logical):
        recall = max(recall, recall_of(recall_tool, logical, candidate))
    return words, recall


def check_package(schema, work, name, path):
    problems = []
    try:
        archive = zipfile.ZipFile(path)
    except Exception as error:  # noqa: BLE001 - any failure is the finding
        return ["not a ZIP archive: %s" % error]
    with archive:
        names = archive.namelist()
        for required in ("[Content_Types].xml", "_rels/.rels", "word/document.xml", "word/styles.xml",
                         "word/settings.xml", "docProps/core.xml", "docProps/app.xml"):
            if required not in names:
                problems.append("missing " + required)
        folder = os.path.join(work, name + ".parts")
        for part in names:
            if not (part.endswith(".xml") or part.endswith(".rels")):
                continue
            data = archive.read(part)
            try:
                xml.dom.minidom.parseString(data)
            except Exception as error:  # noqa: BLE001
                problems.append("%s not well-formed: %s" % (part, error))
                continue
            if VALIDATED.match(part):
                target = os.path.join(folder, part.replace("/", "_"))
                os.makedirs(folder, exist_ok=True)
                with open(target, "wb") as out:
                    out.write(data)
                result = subprocess.run(["xmllint", "--noout", "--nonet", "--schema",
                                         os.path.join(schema, "wml.xsd"), target],
                                        capture_output=True, text=True)
                if result.returncode != 0:
                    problems.append("%s invalid: %s" % (part, result.stderr.strip()[:400]))
    try:
        import docx  # python3-docx
        docx.Document(path)
    except Exception as error:  # noqa: BLE001
        problems.append("python-docx: %s" % error)
    return problems


def libreoffice_recall(recall_tool, work, pairs, min_recall, known=None, through_pdf=False, text_boxes=False):
    """LibreOffice converts every output of the (pdf, output) pairs to text
    in one call; each text must hold `min_recall` of the words pdftotext
    finds in its PDF (outputs named in `known` are reported, not failed).
    With `through_pdf` LibreOffice prints each output to PDF and pdftotext
    reads that: its text export leaves out the text of text boxes. With
    `text_boxes` (word-processing packages) the boxes' text read by
    python-docx joins the exported text instead.
    Prints one line per output; answers whether any failed."""
    known = known or {}
    failed = False
    text_dir = os.path.join(work, "text")
    profile = os.path.join(work, "profile")
    os.makedirs(text_dir, exist_ok=True)
    outputs = [output for _, output in pairs]
    subprocess.run(["timeout", "900", "soffice", "-env:UserInstallation=file://" + profile, "--headless",
                    "--convert-to", "pdf" if through_pdf else "txt:Text", "--outdir", text_dir] + outputs,
                   capture_output=True, text=True)
    if through_pdf:
        for output in outputs:
            stem = os.path.join(text_dir, os.path.splitext(os.path.basename(output))[0])
            if os.path.exists(stem + ".pdf"):
                subprocess.run(["pdftotext", "-enc", "UTF-8", stem + ".pdf", stem + ".txt"], capture_output=True)
    if text_boxes and not through_pdf:
        add_text_box_words(work, pairs)
    for pdf, output in pairs:
        name = os.path.basename(output)
        candidate = os.path.join(text_dir, os.path.splitext(name)[0] + ".txt")
        if not os.path.exists(candidate):
            print("FAIL %s: LibreOffice gave no text" % name)
            failed = True
            continue
        measured = reference_recall(recall_tool, work, pdf, name, candidate)
        if measured is None:
            print("OK %s recall n/a (no reference text)" % name)
            continue
        words, recall = measured
        stem = os.path.splitext(name)[0]
        if words >= MIN_WORDS and recall < min_recall and stem in known:
            print("KNOWN %s recall %.3f: %s" % (name, recall, known[stem]))
        elif words >= MIN_WORDS and recall < min_recall:
            print("FAIL %s: recall %.3f below %.2f (%d reference words)" % (name, recall, min_recall, words))
            failed = True
        else:
            print("OK %s recall %.3f" % (name, recall))
    return failed


def add_text_box_words(work, pairs):
    """LibreOffice's text export leaves out the text of text boxes (text set
    apart at its place: labels in figures, turned lines); python-docx reads
    each package's boxes, and their text joins the exported text."""
    import docx  # python3-docx
    from docx.oxml.ns import qn
    text_dir = os.path.join(work, "text")
    for _, output in pairs:
        candidate = os.path.join(text_dir, os.path.splitext(os.path.basename(output))[0] + ".txt")
        if not os.path.exists(candidate):
            continue
        try:
            body = docx.Document(output).element.body
        except Exception:  # noqa: BLE001 - check_package reports it
            continue
        boxes = ["".join(t.text or "" for t in box.iter(qn("w:t")))
                 for box in body.iter(qn("w:txbxContent"))]
        if boxes:
            with open(candidate, "a", encoding="utf-8") as out:
                out.write("\n" + "\n".join(boxes) + "\n")


def main():
    schema, recall_tool, work = sys.argv[1:4]
    pairs = [arg.split("=", 1) for arg in sys.argv[4:]]
    failed = False
    for pdf, package in pairs:
        name = os.path.basename(package)
        for problem in check_package(schema, work, name, package):
            print("FAIL %s: %s" % (name, problem))
            failed = True

    if libreoffice_recall(recall_tool, work, pairs, MIN_RECALL, READER_GAPS, text_boxes=True):
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
