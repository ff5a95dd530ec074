#!/usr/bin/python3
"""Page-image and diagram output benchmark. Page images: every PDF of the
corpus samples and the first pages of the benchmark folder as PNG and JPEG
pages at 150 dots per inch through our driver, beside pdftoppm making the
same pages in the same run; the aim is at most 1.5 times its time and peak
memory. Diagram documents: the same PDFs as .graffle beside .docx, whose
time and peak memory the diagram writer should not exceed. A benchmark,
never a timed test.

usage: image_bench.py [--bin BUILD/bin] [--shared SHARED] [--pages N]
"""
import argparse
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import corpus_pdfs, measure, page_count  # noqa: E402


def pdfs(shared):
    return [p for p in corpus_pdfs(shared, ("samples",)) + corpus_pdfs(shared, ("bench",)) if "password" not in p]


def run_all(commands):
    seconds, peak, failed = 0.0, 0, 0
    for arguments in commands:
        t, kb, code = measure(arguments)
        seconds += t
        peak = max(peak, kb)
        failed += code != 0
    return seconds, peak, failed


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default=os.path.join(os.getcwd(), "bin"))
    parser.add_argument("--shared", default="/work/shared")
    parser.add_argument("--pages", type=int, default=20, help="pages of each file at most")
    args = parser.parse_args()
    cli = os.path.join(args.bin, "tessivarox-cli")
    files = pdfs(args.shared)
    total = sum(min(page_count(p), args.pages) for p in files)
    print("%d files, %d pages" % (len(files), total))
    with tempfile.TemporaryDirectory(prefix="image-bench-") as work:
        def folder(name, pdf):
            path = os.path.join(work, name, os.path.basename(pdf)[:-4])
            os.makedirs(path, exist_ok=True)
            return path

        for fmt, ppm in (("png", "-png"), ("jpg", "-jpeg")):
            ours = [[cli, p, os.path.join(folder("ours-" + fmt, p), "out." + fmt), "--pages",
                     "1-%d" % min(page_count(p), args.pages)] for p in files]
            theirs = [["pdftoppm", "-r", "150", ppm, "-f", "1", "-l", str(min(page_count(p), args.pages)), p,
                       os.path.join(folder("ppm-" + fmt, p), "page")] for p in files]
            a, b = run_all(ours), run_all(theirs)
            print("%-4s ours %7.2f s %8d kB (%d failed) | pdftoppm %7.2f s %8d kB | time x%.2f memory x%.2f" %
                  (fmt, a[0], a[1], a[2], b[0], b[1], a[0] / max(b[0], 1e-9), a[1] / max(b[1], 1)))
        graffle = [[cli, p, os.path.join(folder("graffle", p), "out.graffle")] for p in files]
        docx = [[cli, p, os.path.join(folder("docx", p), "out.docx")] for p in files]
        a, b = run_all(graffle), run_all(docx)
        print("diagram %7.2f s %8d kB (%d failed) | docx %7.2f s %8d kB | time x%.2f memory x%.2f" %
              (a[0], a[1], a[2], b[0], b[1], a[0] / max(b[0], 1e-9), a[1] / max(b[1], 1)))


if __name__ == "__main__":
    main()
