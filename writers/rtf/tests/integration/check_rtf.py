"""Checks RTF files converted from PDFs with our own syntax check and outside readers.

usage: check_rtf.py RECALL_TOOL WORK_DIR PDF=RTF ...

For every file: braces balance on every path and never close below the
document's group, the file is 7-bit text, every control word is a backslash,
letters and an optional signed number, and nothing follows the closing
brace; unrtf parses it; then LibreOffice converts all files to text and to
PDF in one call each: every text must hold at least 95% of the words
pdftotext finds in the PDF, and every file must give a PDF. Prints
"FAIL name: reason" or "OK name recall R" per file.
"""
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "docx", "tests",
                                "integration"))
from check_docx import reference_recall  # noqa: E402

MIN_RECALL = 0.95
MIN_WORDS = 5
# PDFs whose words the reader does not deliver in full, or the measure
# cannot see: the recall the text reaches; the RTF text must not fall more
# than 0.02 below it.
READER_GAPS = {
    "real-bug1815476": (0.477, "most glyphs name no character"),
    "real-issue19971": (0.916, "text drawn as glyphs without a character map"),
    "real-issue6127": (0.880, "text drawn as glyphs without a character map"),
    # Measured, not lost: its words stand in turned text boxes, which
    # LibreOffice's text leaves out and its printed page gives in pieces;
    # and pdftotext reads its Arabic word twice, the reader once.
    "samples-015-arabic_habibi-rotated": (0.400,
                                          "turned text in placed boxes comes out of the printed page in pieces; "
                                          "pdftotext reads the Arabic word twice"),
    "tables-us-001": (0.908, "words of rotated table headings run together"),
}
CONTROL = re.compile(rb"\\(?:[a-zA-Z]{1,32}(?:-?[0-9]{1,10})? ?|'[0-9a-f]{2}|[\\{}*~_|:-])")


def syntax_problems(data):
    problems = []
    if not data.startswith(b"{\\rtf1"):
        problems.append("does not start with {\\rtf1")
    if any(b > 127 for b in data):
        problems.append("bytes beyond 7-bit ASCII")
    depth = 0
    i = 0
    n = len(data)
    while i < n:
        c = data[i]
        if c == 0x7B:
            depth += 1
            i += 1
        elif c == 0x7D:
            depth -= 1
            i += 1
            if depth < 0:
                problems.append("brace closes below the document at byte %d" % i)
                break
            if depth == 0 and data[i:].strip():
                problems.append("text after the closing brace at byte %d" % i)
                break
        elif c == 0x5C:
            m = CONTROL.match(data, i)
            if not m:
                problems.append("malformed control word at byte %d: %r" % (i, data[i:i + 12]))
                break
            i = m.end()
        else:
            i += 1
    if depth > 0:
        problems.append("%d groups left open" % depth)
    return problems


def main():
    recall_tool, work = sys.argv[1:3]
    pairs = [arg.split("=", 1) for arg in sys.argv[3:]]
    failed = False
    for pdf, rtf in pairs:
        name = os.path.basename(rtf)
        problems = syntax_problems(open(rtf, "rb").read())
        parsed = subprocess.run(["unrtf", "--text", rtf], capture_output=True)
        if parsed.returncode != 0:
            problems.append("unrtf: %s" % parsed.stderr.decode("utf-8", "replace").strip()[:300])
        for problem in problems:
            print("FAIL %s: %s" % (name, problem))
            failed = True

    files = [rtf for _, rtf in pairs]
    profile = "-env:UserInstallation=file://" + os.path.join(work, "profile")
    for kind, folder in (("txt:Text", "text"), ("pdf", "pdf")):
        os.makedirs(os.path.join(work, folder), exist_ok=True)
        subprocess.run(["timeout", "900", "soffice", profile, "--headless", "--convert-to", kind, "--outdir",
                        os.path.join(work, folder)] + files, capture_output=True, text=True)
    for pdf, rtf in pairs:
        name = os.path.basename(rtf)
        stem = os.path.splitext(name)[0]
        if not os.path.exists(os.path.join(work, "pdf", stem + ".pdf")):
            print("FAIL %s: LibreOffice gave no PDF" % name)
            failed = True
        candidate = os.path.join(work, "text", stem + ".txt")
        if not os.path.exists(candidate):
            print("FAIL %s: LibreOffice gave no text" % name)
            failed = True
            continue
        measured = reference_recall(recall_tool, work, pdf, name, candidate)
        rendered = os.path.join(work, "pdf", stem + ".pdf")
        if measured is not None and measured[1] < MIN_RECALL and os.path.exists(rendered):
            # LibreOffice's text export leaves out the text of shapes (text
            # boxes behind a scan); the text of its PDF of the file has it.
            shown = os.path.join(work, "text", stem + ".shown.txt")
            if subprocess.run(["pdftotext", "-q", "-enc", "UTF-8", rendered, shown]).returncode == 0:
                again = reference_recall(recall_tool, work, pdf, name, shown)
                if again is not None and again[1] > measured[1]:
                    measured = again
        if measured is None:
            print("OK %s recall n/a (no reference text)" % name)
            continue
        words, recall = measured
        known = READER_GAPS.get(stem)
        if words >= MIN_WORDS and recall < MIN_RECALL and known and recall >= known[0] - 0.02:
            print("KNOWN %s recall %.3f: %s" % (name, recall, known[1]))
        elif words >= MIN_WORDS and recall < MIN_RECALL:
            print("FAIL %s: recall %.3f below %.2f (%d reference words)" % (name, recall, MIN_RECALL, words))
            failed = True
        else:
            print("OK %s recall %.3f" % (name, recall))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
