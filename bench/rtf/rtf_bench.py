#!/usr/bin/python3
"""RTF output benchmark: converts the PDFs of the samples, the table corpora,
the real documents and the benchmark folder to .rtf and to .docx with this
build's driver, in the same run, and prints the sums of the RTF writer's time
and its peak memory beside the package writer's (aims: at most 1.2 times its
time and its memory). A benchmark, never a timed test.

usage: rtf_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402


def main():
    args, work, cli = comparison_setup("rtf-bench-")
    files, totals = compare_writers(args, work, cli, {"docx": ("docx", ["--format", "docx"]),
                                                      "rtf": ("rtf", ["--format", "rtf"])})
    print(ratio_line(files, totals, "rtf", "docx"))


if __name__ == "__main__":
    main()
