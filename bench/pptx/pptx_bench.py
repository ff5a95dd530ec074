#!/usr/bin/python3
"""Presentation output benchmark: converts every PDF of the corpus samples
and of the benchmark folder to .pptx and to .docx with this build's driver,
in the same run, and reports per file and in sum the presentation's time and
peak memory beside the document's (aims: at most 1.5 times the time and 1.2
times the memory). A benchmark, never a timed test.

usage: pptx_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, page_count  # noqa: E402


def row(pdf, password, runs):
    (ps, pm, _), (ds, dm, _) = runs["pptx"], runs["docx"]
    print("%-40s %6d %9.2f %9.2f %8.1f %8.1f %6.2f %6.2f" % (
        os.path.basename(pdf)[:40], page_count(pdf, password), ps, ds, pm / 1024, dm / 1024,
        ps / max(ds, 1e-6), pm / max(dm, 1)))


def main():
    args, work, cli = comparison_setup("pptx-bench-")
    print("%-40s %6s %9s %9s %8s %8s %6s %6s" % ("file", "pages", "pptx s", "docx s", "pptx MB", "docx MB",
                                                 "time", "mem"))
    _, totals = compare_writers(args, work, cli, {kind: (kind, ["--format", kind]) for kind in ("docx", "pptx")},
                                sets=("samples", "bench"), each=row)
    print("all: pptx %.2f s, docx %.2f s (%.2fx); peak pptx %.1f MB, docx %.1f MB (%.2fx)" % (
        totals["pptx"][0], totals["docx"][0], totals["pptx"][0] / max(totals["docx"][0], 1e-6),
        totals["pptx"][1] / 1024, totals["docx"][1] / 1024, totals["pptx"][1] / max(totals["docx"][1], 1)))


if __name__ == "__main__":
    main()
