#!/usr/bin/python3
"""Word binary output benchmark: converts the PDFs of the samples, the table
corpora, the real documents and the benchmark folder with the Word 97 and
the Word 6/95 writers and to .docx with this build's driver, in the same
run, and prints the sums of each writer's time and its peak memory beside
the package writer's (aims: at most 1.5 times its time and 1.2 times its
memory). A benchmark, never a timed test.

usage: doc_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402

WRITERS = {
    "docx": ("docx", ["--format", "docx"]),
    "doc97": ("doc", ["--writer", "Microsoft Word 97/98-2003/2004"]),
    "doc6": ("doc", ["--writer", "Microsoft Word 6.0/95"]),
}


def main():
    args, work, cli = comparison_setup("doc-bench-")
    files, totals = compare_writers(args, work, cli, WRITERS)
    for kind in ("doc97", "doc6"):
        print(ratio_line(files, totals, kind, "docx"))


if __name__ == "__main__":
    main()
