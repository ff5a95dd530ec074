#!/usr/bin/python3
"""Word-processing output benchmark: converts every PDF of the corpus
samples and of the benchmark folder to .docx and reports pages per second
and peak memory for our driver beside LibreOffice's PDF import and, when it
is installed, calibre's ebook-convert. A benchmark, never a timed test.

usage: docx_bench.py [--bin BUILD/bin] [--shared SHARED] [--only ours|all] [--out DIR]
"""
import argparse
import os
import shutil
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, ".."))
from benchlib import corpus_pdfs, measure, page_count, password_of  # noqa: E402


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

    pdfs = corpus_pdfs(args.shared, ("samples",)) + corpus_pdfs(args.shared, ("bench",))
    if not pdfs:
        print("no PDFs under", args.shared, file=sys.stderr)
        return 2
    work = args.out or tempfile.mkdtemp(prefix="docx_bench_")
    for sub in ("ours", "lo", "calibre"):
        os.makedirs(os.path.join(work, sub), exist_ok=True)

    totals = {}
    print("%-60s %-12s %6s %9s %10s %s" % ("file", "converter", "pages", "seconds", "peak MB", "status"))
    for pdf in pdfs:
        password = password_of(pdf)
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
