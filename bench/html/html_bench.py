#!/usr/bin/python3
"""Web-page output benchmark: converts the PDFs of the samples, the table
corpora, the real documents and the benchmark folder to web pages and to
.docx with this build's driver, and with pdftohtml, in the same run, and
prints the sums of each one's time and its peak memory (aims for the web
pages: at most 1.2 times the package writer's time and memory). A
benchmark, never a timed test.

usage: html_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402


def main():
    args, work, cli = comparison_setup("html-bench-")
    other = shutil.which("pdftohtml")

    def pdftohtml(pdf, password, stem):
        if not other:
            return {}
        return {"pdftohtml": [other, "-q"] + (["-upw", password] if password else []) + [pdf, stem + "-pdftohtml"]}

    files, totals = compare_writers(args, work, cli, {"docx": ("docx", ["--format", "docx", "--force"]),
                                                      "html": ("html", ["--format", "html", "--force"])},
                                    others=pdftohtml)
    print(ratio_line(files, totals, "html", "docx"))
    if other:
        print("pdftohtml %.2f s, peak %.1f MB" % (totals["pdftohtml"][0], totals["pdftohtml"][1] / 1024))


if __name__ == "__main__":
    main()
