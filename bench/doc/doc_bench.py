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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docx"))
from docx_bench import compare_writers, comparison_setup  # noqa: E402

WRITERS = {
    "docx": ("docx", ["--format", "docx"]),
    "doc97": ("doc", ["--writer", "Microsoft Word 97/98-2003/2004"]),
    "doc6": ("doc", ["--writer", "Microsoft Word 6.0/95"]),
}


def main():
    args, work, cli = comparison_setup("doc-bench-")
    files, totals = compare_writers(args, work, cli, WRITERS)
    docx_s, docx_m = totals["docx"]
    for kind in ("doc97", "doc6"):
        s, m = totals[kind]
        print("%d files: %s %.2f s, docx %.2f s (%.2fx); peak %s %.1f MB, docx %.1f MB (%.2fx)" % (
            files, kind, s, docx_s, s / max(docx_s, 1e-6), kind, m / 1024, docx_m / 1024, m / max(docx_m, 1)))


if __name__ == "__main__":
    main()
