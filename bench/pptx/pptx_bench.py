#!/usr/bin/python3
"""Presentation output benchmark: converts every PDF of the corpus samples
and of the benchmark folder to .pptx and to .docx with this build's driver,
in the same run, and reports per file and in sum the presentation's time and
peak memory beside the document's (aims: at most 1.5 times the time and 1.2
times the memory). A benchmark, never a timed test.

usage: pptx_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import argparse
import glob
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docx"))
from docx_bench import measure, page_count  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--shared", default="../shared")
    parser.add_argument("--out")
    args = parser.parse_args()
    work = args.out or tempfile.mkdtemp(prefix="pptx-bench-")
    cli = os.path.join(args.bin, "tessivarox-cli")
    pdfs = sorted(glob.glob(os.path.join(args.shared, "corpus", "samples", "*.pdf")) +
                  glob.glob(os.path.join(args.shared, "corpus", "bench", "*.pdf")))
    totals = {"pptx": [0.0, 0], "docx": [0.0, 0]}
    print("%-40s %6s %9s %9s %8s %8s %6s %6s" % ("file", "pages", "pptx s", "docx s", "pptx MB", "docx MB",
                                                 "time", "mem"))
    for pdf in pdfs:
        password = "openpassword" if "password" in os.path.basename(pdf) else None
        row = {}
        for fmt in ("docx", "pptx"):
            out = os.path.join(work, os.path.basename(pdf)[:-4] + "." + fmt)
            command = [cli, pdf, out, "--format", fmt] + (["--password", password] if password else [])
            seconds, peak, code = measure(command)
            if code != 0:
                break
            row[fmt] = (seconds, peak)
        if len(row) < 2:
            continue
        for fmt in row:
            totals[fmt][0] += row[fmt][0]
            totals[fmt][1] = max(totals[fmt][1], row[fmt][1])
        print("%-40s %6d %9.2f %9.2f %8.1f %8.1f %6.2f %6.2f" % (
            os.path.basename(pdf)[:40], page_count(pdf, password), row["pptx"][0], row["docx"][0],
            row["pptx"][1] / 1024, row["docx"][1] / 1024, row["pptx"][0] / max(row["docx"][0], 1e-6),
            row["pptx"][1] / max(row["docx"][1], 1)))
    print("all: pptx %.2f s, docx %.2f s (%.2fx); peak pptx %.1f MB, docx %.1f MB (%.2fx)" % (
        totals["pptx"][0], totals["docx"][0], totals["pptx"][0] / max(totals["docx"][0], 1e-6),
        totals["pptx"][1] / 1024, totals["docx"][1] / 1024, totals["pptx"][1] / max(totals["docx"][1], 1)))


if __name__ == "__main__":
    main()
