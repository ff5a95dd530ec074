#!/usr/bin/python3
"""Presentation binary output benchmark: converts the PDFs of the samples,
the real corpus and the benchmark folder to .ppt and to .pptx with this
build's driver, each file to both kinds in turn, and prints the sums of the
binary writer's time and its peak memory beside the package writer's (aims:
at most its time and its memory). A benchmark, never a timed test.

usage: ppt_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import argparse
import glob
import os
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
    work = args.out or tempfile.mkdtemp(prefix="ppt-bench-")
    cli = os.path.join(args.bin, "tessivarox-cli")
    pdfs = sorted(p for folder in ("samples", "real", "bench")
                  for p in glob.glob(os.path.join(args.shared, "corpus", folder, "*.pdf"))
                  if "password" not in os.path.basename(p))
    totals = {"ppt": [0.0, 0], "pptx": [0.0, 0]}
    files = 0
    for pdf in pdfs:
        stem = os.path.join(work, os.path.splitext(os.path.basename(pdf))[0])
        runs = {kind: measure([cli, pdf, stem + "." + kind, "--format", kind]) for kind in totals}
        if any(code != 0 for _, _, code in runs.values()):
            continue
        files += 1
        for kind, (took, memory, _) in runs.items():
            totals[kind][0] += took
            totals[kind][1] = max(totals[kind][1], memory)
    (bt, bm), (pt, pm) = totals["ppt"], totals["pptx"]
    print("%d files: ppt %.2f s, pptx %.2f s (%.2fx); peak ppt %.1f MB, pptx %.1f MB (%.2fx)" % (
        files, bt, pt, bt / max(pt, 1e-6), bm / 1024, pm / 1024, bm / max(pm, 1)))


if __name__ == "__main__":
    main()
