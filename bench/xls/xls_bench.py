#!/usr/bin/python3
"""Workbook output benchmark: converts the PDFs of the table corpora, the
samples and the benchmark folder to .xls and to .xlsx with this build's
driver, in the same run, and prints the sums of the workbook writer's time
and peak memory beside the spreadsheet package writer's (aims: at most its
time and its memory). A benchmark, never a timed test.

usage: xls_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402


def main():
    args, work, cli = comparison_setup("xls-bench-")
    files, totals = compare_writers(args, work, cli, {kind: (kind, ["--format", kind]) for kind in ("xlsx", "xls")},
                                    sets=("tables", "stream-tables", "samples", "bench"))
    print(ratio_line(files, totals, "xls", "xlsx"))


if __name__ == "__main__":
    main()
