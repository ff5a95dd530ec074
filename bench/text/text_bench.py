#!/usr/bin/python3
"""Whole conversions to the text writers beside pdftotext on the same files:
pages per second and peak memory of each.

usage: bench/text/text_bench.py [--build DIR] [--writer NAME ...] [--repeat N] [PDF ...]

Without files it takes the corpus (samples and the larger bench document)
from ../shared/corpus beside the project. Each program runs as a child
process; its peak memory is its maximum resident set size. Times are the
best of N runs.
"""
import argparse
import glob
import json
import os
import resource
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(os.path.dirname(ROOT), "shared", "corpus")
PASSWORDS = {"005-libreoffice-writer-password_libreoffice-writer-password.pdf": "openpassword"}


def run(args):
    """Seconds and peak resident kilobytes of one child run."""
    start = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return seconds, usage.ru_maxrss, proc.returncode


def pages_of(pdf, password):
    args = ["pdfinfo"] + (["-upw", password] if password else []) + [pdf]
    out = subprocess.run(args, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    return 0


def best(args, repeat):
    runs = [run(args) for _ in range(repeat)]
    return min(r[0] for r in runs), max(r[1] for r in runs), max(r[2] for r in runs)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--writer", action="append")
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--json", action="store_true", help="one JSON record per line")
    ap.add_argument("pdfs", nargs="*")
    a = ap.parse_args()
    cli = os.path.join(a.build, "bin", "tessivarox-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("no driver at %s (build the project first, or give --build)" % cli)
    writers = a.writer or ["Unicode UTF-8 Macintosh", "Unicode UTF-16 Windows", "Plain Text - Windows"]
    pdfs = a.pdfs or sorted(glob.glob(os.path.join(CORPUS, "samples", "*.pdf")) +
                            glob.glob(os.path.join(CORPUS, "bench", "*.pdf")))
    totals = {}
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out.txt")
        print("%-58s %5s %-24s %9s %9s %8s" % ("file", "pages", "program", "seconds", "pages/s", "peak MB"))
        for pdf in pdfs:
            name = os.path.basename(pdf)
            password = PASSWORDS.get(name)
            pages = pages_of(pdf, password)
            if pages == 0:
                continue
            jobs = [("pdftotext", ["pdftotext"] + (["-upw", password] if password else []) + [pdf, out])]
            for w in writers:
                jobs.append((w, [cli, pdf, out, "--writer", w] + (["--password", password] if password else [])))
            for label, args in jobs:
                seconds, peak_kb, rc = best(args, a.repeat)
                t = totals.setdefault(label, [0, 0.0, 0])
                t[0] += pages
                t[1] += seconds
                t[2] = max(t[2], peak_kb)
                if a.json:
                    print(json.dumps({"file": name, "pages": pages, "program": label, "seconds": seconds,
                                      "peak_kb": peak_kb, "status": rc}))
                else:
                    flag = "" if rc == 0 else "  (exit %d)" % rc
                    print("%-58s %5d %-24s %9.4f %9.1f %8.1f%s" % (name[:58], pages, label, seconds,
                                                                   pages / seconds, peak_kb / 1024, flag))
    print()
    print("%-24s %7s %9s %9s %8s %12s" % ("program", "pages", "seconds", "pages/s", "peak MB", "vs pdftotext"))
    base = totals.get("pdftotext")
    for label, (pages, seconds, peak) in totals.items():
        ratio = (seconds / base[1]) if base and base[1] else 0
        print("%-24s %7d %9.3f %9.1f %8.1f %11.2fx" % (label, pages, seconds, pages / seconds, peak / 1024, ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main())
