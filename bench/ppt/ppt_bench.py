#!/usr/bin/python3
"""Presentation binary output benchmark: converts the PDFs of the samples,
the real corpus and the benchmark folder to .ppt and to .pptx with this
build's driver, each file to both kinds in turn, and prints the sums of the
binary writer's time and its peak memory beside the package writer's (aims:
at most its time and its memory). A benchmark, never a timed test.

usage: ppt_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402


def main():
    args, work, cli = comparison_setup("ppt-bench-")
    files, totals = compare_writers(args, work, cli, {kind: (kind, ["--format", kind]) for kind in ("ppt", "pptx")},
                                    sets=("samples", "real", "bench"), locked=False)
    print(ratio_line(files, totals, "ppt", "pptx"))


if __name__ == "__main__":
    main()
