#!/usr/bin/python3
"""Web-page output benchmark: converts the PDFs of the samples, the table
corpora, the real documents and the benchmark folder to web pages and to
.docx with this build's driver, and with pdftohtml, in the same run, and
prints the sums of each one's time and its peak memory (aims for the web
pages: at most 1.2 times the package writer's time and memory). A
benchmark, never a timed test.

usage: html_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import argparse
import glob
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docx"))
from docx_bench import measure  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--shared", default="../shared")
    parser.add_argument("--out")
    args = parser.parse_args()
    work = args.out or tempfile.mkdtemp(prefix="html-bench-")
    os.makedirs(work, exist_ok=True)
    cli = os.path.join(args.bin, "tessivarox-cli")
    other = shutil.which("pdftohtml")
    totals = {"docx": [0.0, 0], "html": [0.0, 0], "pdftohtml": [0.0, 0]}
    files = 0
    for pdf in sorted(p for folder in ("samples", "tables", "real", "bench")
                      for p in glob.glob(os.path.join(args.shared, "corpus", folder, "*.pdf"))):
        password = "openpassword" if "password" in os.path.basename(pdf) else None
        extra = ["--password", password] if password else []
        stem = os.path.join(work, os.path.splitext(os.path.basename(pdf))[0])
        runs = {kind: measure([cli, pdf, stem + "." + kind, "--format", kind, "--force"] + extra)
                for kind in ("docx", "html")}
        if any(code != 0 for _, _, code in runs.values()):
            continue
        if other:
            runs["pdftohtml"] = measure([other, "-q"] + (["-upw", password] if password else []) +
                                        [pdf, stem + "-pdftohtml"])
        files += 1
        for kind, (took, memory, _) in runs.items():
            totals[kind][0] += took
            totals[kind][1] = max(totals[kind][1], memory)
    (html_s, html_m), (docx_s, docx_m) = totals["html"], totals["docx"]
    print("%d files: html %.2f s, docx %.2f s (%.2fx); peak html %.1f MB, docx %.1f MB (%.2fx)" % (
        files, html_s, docx_s, html_s / max(docx_s, 1e-6), html_m / 1024, docx_m / 1024, html_m / max(docx_m, 1)))
    if other:
        print("pdftohtml %.2f s, peak %.1f MB" % (totals["pdftohtml"][0], totals["pdftohtml"][1] / 1024))


if __name__ == "__main__":
    main()
