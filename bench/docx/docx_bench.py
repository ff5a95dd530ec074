#!/usr/bin/python3
"""Word-processing output benchmark: converts every PDF of the corpus
samples and of the benchmark folder to .docx and reports pages per second
and peak memory for our driver beside LibreOffice's PDF import and, when it
is installed, calibre's ebook-convert. A benchmark, never a timed test.

usage: docx_bench.py [--bin BUILD/bin] [--shared SHARED] [--only ours|all] [--out DIR]
"""
import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def page_count(pdf, password=None):
    arguments = ["pdfinfo"] + (["-upw", password] if password else []) + [pdf]
    out = subprocess.run(arguments, capture_output=True, text=True).stdout
    match = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(match.group(1)) if match else 0


def measure(arguments, timeout=900):
    """Runs the command; answers (seconds, peak resident kB of it and the
    children it waited for, exit status)."""
    start = time.monotonic()
    # A session of its own, so that a converter that outlives the timeout
    # goes with all its helper processes.
    process = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    deadline = start + timeout
    timed_out = False
    while True:
        pid, status, usage = os.wait4(process.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.monotonic() > deadline:
            timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            pid, status, usage = os.wait4(process.pid, 0)
            break
        time.sleep(0.005)
    elapsed = time.monotonic() - start
    code = -1 if timed_out else os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss, code


def comparison_setup(prefix):
    """The command line of a benchmark that compares two of our writers
    (--bin, --shared, --out); answers the arguments, the work folder (a new
    temporary one unless --out names one) and the driver's path."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--shared", default="../shared")
    parser.add_argument("--out")
    args = parser.parse_args()
    return args, args.out or tempfile.mkdtemp(prefix=prefix), os.path.join(args.bin, "tessivarox-cli")


def compare_writers(args, work, cli, writers):
    """Converts every PDF of the samples, the table corpora, the real
    documents and the benchmark folder with each writer of `writers` (name:
    (extension, the driver's choice of writer)), in the same run; answers
    the number of files all converted and, per writer, the sum of its
    times and its peak memory (kB)."""
    totals = {kind: [0.0, 0] for kind in writers}
    files = 0
    for pdf in sorted(p for folder in ("samples", "tables", "real", "bench")
                      for p in glob.glob(os.path.join(args.shared, "corpus", folder, "*.pdf"))):
        extra = ["--password", "openpassword"] if "password" in os.path.basename(pdf) else []
        stem = os.path.join(work, os.path.splitext(os.path.basename(pdf))[0])
        runs = {kind: measure([cli, pdf, "%s.%s.%s" % (stem, kind, extension)] + choice + extra)
                for kind, (extension, choice) in writers.items()}
        if any(code != 0 for _, _, code in runs.values()):
            continue
        files += 1
        for kind, (took, memory, _) in runs.items():
            totals[kind][0] += took
            totals[kind][1] = max(totals[kind][1], memory)
    return files, totals


def converters(binary, work, only):
    cli = os.path.join(binary, "tessivarox-cli")
    profile = "file://" + os.path.join(work, "lo-profile")

    def ours(pdf, password):
        out = os.path.join(work, "ours", os.path.basename(pdf)[:-4] + ".docx")
        return [cli, pdf, out, "--format", "docx"] + (["--password", password] if password else [])

    def libreoffice(pdf, password):
        return ["soffice", "-env:UserInstallation=" + profile, "--headless", "--infilter=writer_pdf_import",
                "--convert-to", "docx", "--outdir", os.path.join(work, "lo"), pdf]

    def calibre(pdf, password):
        return ["ebook-convert", pdf, os.path.join(work, "calibre", os.path.basename(pdf)[:-4] + ".docx")]

    result = [("ours", ours)]
    if only == "all":
        if shutil.which("soffice"):
            result.append(("libreoffice", libreoffice))
        if shutil.which("ebook-convert"):
            result.append(("calibre", calibre))
    return result


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(HERE, "..", "..", "build", "bin"))
    parser.add_argument("--shared", default=os.path.join(HERE, "..", "..", "..", "shared"))
    parser.add_argument("--only", choices=["ours", "all"], default="all")
    parser.add_argument("--out", default=None, help="keep the converted files here")
    parser.add_argument("--timeout", type=float, default=900, help="seconds allowed per conversion")
    args = parser.parse_args()

    pdfs = sorted(glob.glob(os.path.join(args.shared, "corpus", "samples", "*.pdf")))
    pdfs += sorted(glob.glob(os.path.join(args.shared, "corpus", "bench", "*.pdf")))
    if not pdfs:
        print("no PDFs under", args.shared, file=sys.stderr)
        return 2
    work = args.out or tempfile.mkdtemp(prefix="docx_bench_")
    for sub in ("ours", "lo", "calibre"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)

    totals = {}
    print("%-60s %-12s %6s %9s %10s %s" % ("file", "converter", "pages", "seconds", "peak MB", "status"))
    for pdf in pdfs:
        password = "openpassword" if "password" in os.path.basename(pdf) else None
        pages = page_count(pdf, password)
        for name, command in converters(os.path.abspath(args.bin), work, args.only):
            seconds, peak, code = measure(command(pdf, password), args.timeout)
            print("%-60s %-12s %6d %9.3f %10.1f %s" % (os.path.basename(pdf)[:60], name, pages, seconds,
                                                       peak / 1024.0, "ok" if code == 0 else "timeout" if code == -1 else "exit %d" % code), flush=True)
            total = totals.setdefault(name, [0, 0.0, 0])
            if code == 0:
                total[0] += pages
                total[1] += seconds
            total[2] = max(total[2], peak)
    print()
    print("%-12s %8s %10s %12s %12s" % ("converter", "pages", "seconds", "pages/s", "peak MB"))
    for name, (pages, seconds, peak) in totals.items():
        rate = pages / seconds if seconds > 0 else 0.0
        print("%-12s %8d %10.2f %12.2f %12.1f" % (name, pages, seconds, rate, peak / 1024.0))
    if args.out is None:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
