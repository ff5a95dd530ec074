#!/usr/bin/python3
"""Workbook output benchmark: converts the PDFs of the table corpora, the
samples and the benchmark folder to .xls and to .xlsx with this build's
driver, in the same run, and prints the sums of the workbook writer's time
and peak memory beside the spreadsheet package writer's (aims: at most its
time and its memory). A benchmark, never a timed test.

usage: xls_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import argparse
import glob
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docx"))
from docx_bench import measure  # noqa: E402

KINDS = ("xlsx", "xls")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--shared", default="../shared")
    parser.add_argument("--out")
    args = parser.parse_args()
    work = args.out or tempfile.mkdtemp(prefix="xls-bench-")
    cli = os.path.join(args.bin, "tessivarox-cli")
    pdfs = sorted(p for folder in ("tables", "stream-tables", "samples", "bench")
                  for p in glob.glob(os.path.join(args.shared, "corpus", folder, "*.pdf")))
    seconds = dict.fromkeys(KINDS, 0.0)
    peak = dict.fromkeys(KINDS, 0)
    files = 0
    for pdf in pdfs:
        extra = ["--password", "openpassword"] if "password" in os.path.basename(pdf) else []
        runs = {}
        for kind in KINDS:
            out = os.path.join(work, os.path.splitext(os.path.basename(pdf))[0] + "." + kind)
            took, memory, code = measure([cli, pdf, out, "--format", kind] + extra)
            if code == 0:
                runs[kind] = (took, memory)
        if len(runs) != len(KINDS):
            continue
        files += 1
        for kind, (took, memory) in runs.items():
            seconds[kind] += took
            peak[kind] = max(peak[kind], memory)
    print("%d files: xls %.2f s, xlsx %.2f s (%.2fx); peak xls %.1f MB, xlsx %.1f MB (%.2fx)" % (
        files, seconds["xls"], seconds["xlsx"], seconds["xls"] / max(seconds["xlsx"], 1e-6),
        peak["xls"] / 1024, peak["xlsx"] / 1024, peak["xls"] / max(peak["xlsx"], 1)))


if __name__ == "__main__":
    main()
