#!/usr/bin/python3
"""Checks Word binary documents converted from PDFs with outside readers.

usage: check_doc_corpus.py [--through-pdf] RECALL_TOOL WORK_DIR PDF=DOC ...

For every document: olefile reads its streams and FIB (check_doc.py),
antiword, catdoc and wvWare's wvText extract its text (each within a
minute); then LibreOffice converts all of them
to text in one call (with --through-pdf: to PDF, whose text pdftotext
reads, for documents whose text stands in text boxes) and each text must
hold at least 95% of the words pdftotext finds in the PDF. Prints
"FAIL name: reason" or "OK name recall R".
"""
import os
import struct
import subprocess
import sys

import olefile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "docx", "tests", "integration"))
from check_docx import TWICE_IN_REFERENCE, libreoffice_recall  # noqa: E402

MIN_RECALL = 0.95


def word6_gaps(pairs):
    """Word 6/95 documents hold 8-bit Windows Latin-1 text: the words of a
    PDF written in another script cannot reach them (reported, not
    failed)."""
    gaps = {}
    for pdf, doc in pairs:
        with open(doc, "rb") as f:
            ole = olefile.OleFileIO(f)
            nfib = struct.unpack_from("<H", ole.openstream("WordDocument").read(4), 2)[0]
        if nfib >= 0xC1:
            continue
        arguments = ["pdftotext", "-enc", "UTF-8"] + (["-upw", "openpassword"] if "password" in pdf else [])
        text = subprocess.run(arguments + [pdf, "-"], capture_output=True).stdout.decode("utf-8", "replace")
        words = text.split()

        def foreign(word):
            try:
                word.encode("cp1252")
                return False
            except UnicodeEncodeError:
                return True

        # More words in another script than the recall may miss.
        if words and sum(foreign(w) for w in words) > (1 - MIN_RECALL) * len(words):
            gaps[os.path.splitext(os.path.basename(doc))[0]] = "text outside Windows Latin-1 in a Word 6/95 file"
    return gaps


# Placed text that LibreOffice's printed page does not give back whole (the
# DOCX conversion of the same files measures the same): turned text comes
# out in pieces, comments are not printed.
PLACED_GAPS = {
    "015-arabic_habibi-rotated": "turned text in placed boxes comes out of the printed page in pieces",
    "024-annotations_annotated_pdf": "comments are not printed",
}


def main():
    arguments = sys.argv[1:]
    through_pdf = arguments[:1] == ["--through-pdf"]
    if through_pdf:
        arguments = arguments[1:]
    recall_tool, work = arguments[:2]
    pairs = [arg.split("=", 1) for arg in arguments[2:]]
    failed = False
    for _, doc in pairs:
        name = os.path.basename(doc)
        for command in (["/usr/bin/python3", os.path.join(HERE, "..", "check_doc.py"), doc], ["antiword", doc],
                        ["catdoc", doc], ["wvText", doc, os.path.join(work, name + ".wv.txt")]):
            reader = "olefile" if command[0].endswith("python3") else command[0]
            try:
                run = subprocess.run(command, capture_output=True, timeout=60)
            except subprocess.TimeoutExpired:
                print("FAIL %s: %s does not finish" % (name, reader))
                failed = True
                continue
            if run.returncode != 0:
                print("FAIL %s: %s answers %d: %s" % (name, reader, run.returncode,
                                                      run.stderr.decode("utf-8", "replace")[:300]))
                failed = True
    known = dict(TWICE_IN_REFERENCE, **word6_gaps(pairs), **(PLACED_GAPS if through_pdf else {}))
    if libreoffice_recall(recall_tool, work, pairs, MIN_RECALL, known, through_pdf):
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
