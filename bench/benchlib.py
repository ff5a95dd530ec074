"""What the output benchmarks share: a measured child run, a PDF's page
count, the command line of a benchmark that sets writers side by side, the
corpus's PDFs and the run of every writer on each of them.

A benchmark script in bench/NAME/ finds this module with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
"""
import argparse
import glob
import os
import re
import signal
import subprocess
import tempfile
import time

PASSWORD = "openpassword"  # the corpus's locked file opens with it
EVERY_SET = ("samples", "tables", "real", "bench")


def page_count(pdf, password=None):
    arguments = ["pdfinfo"] + (["-upw", password] if password else []) + [pdf]
    out = subprocess.run(arguments, capture_output=True, text=True).stdout
    match = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(match.group(1)) if match else 0


class Run(tuple):
    """A measured run: (seconds, peak resident kB, exit status), and its CPU
    seconds (user and system, all threads) as `cpu`."""

    def __new__(cls, seconds, peak, code, cpu):
        run = super().__new__(cls, (seconds, peak, code))
        run.cpu = cpu
        return run


def measure(arguments, timeout=900):
    """Runs the command; answers (seconds, peak resident kB of it and the
    children it waited for, exit status) as a Run, with its CPU time."""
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
    return Run(elapsed, usage.ru_maxrss, code, usage.ru_utime + usage.ru_stime)


def password_of(pdf):
    """The password of a corpus file, None for one that is not locked."""
    return PASSWORD if "password" in os.path.basename(pdf) else None


def corpus_pdfs(shared, sets=EVERY_SET, locked=True):
    """The PDFs of the corpus folders `sets`, sorted; without the locked
    file unless `locked`."""
    return sorted(p for folder in sets for p in glob.glob(os.path.join(shared, "corpus", folder, "*.pdf"))
                  if locked or not password_of(p))


def comparison_setup(prefix):
    """The command line of a benchmark that compares two of our writers
    (--bin, --shared, --out); answers the arguments, the work folder (a new
    temporary one unless --out names one) and the driver's path."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", default="build/bin")
    parser.add_argument("--shared", default="../shared")
    parser.add_argument("--out")
    args = parser.parse_args()
    work = args.out or tempfile.mkdtemp(prefix=prefix)
    os.makedirs(work, exist_ok=True)
    return args, work, os.path.join(args.bin, "tessivarox-cli")


def compare_writers(args, work, cli, writers, sets=EVERY_SET, locked=True, others=None, each=None):
    """Converts every PDF of the corpus folders `sets` with each writer of
    `writers` (name: (extension, the driver's choice of writer)), in the
    same run. Where all of them converted a file, `others(pdf, password,
    stem)` may name more commands to measure (name: arguments) and
    `each(pdf, password, runs)` sees the file's (seconds, kB, status) by
    name. Answers the number of files all converted and, per name, the sum
    of its times and its peak memory (kB)."""
    totals = {kind: [0.0, 0] for kind in writers}
    files = 0
    for pdf in corpus_pdfs(args.shared, sets, locked):
        password = password_of(pdf)
        extra = ["--password", password] if password else []
        stem = os.path.join(work, os.path.splitext(os.path.basename(pdf))[0])
        runs = {kind: measure([cli, pdf, "%s.%s.%s" % (stem, kind, extension)] + choice + extra)
                for kind, (extension, choice) in writers.items()}
        if any(code != 0 for _, _, code in runs.values()):
            continue
        for name, arguments in (others(pdf, password, stem) if others else {}).items():
            runs[name] = measure(arguments)
        if each:
            each(pdf, password, runs)
        files += 1
        for kind, (took, memory, _) in runs.items():
            total = totals.setdefault(kind, [0.0, 0])
            total[0] += took
            total[1] = max(total[1], memory)
    return files, totals


def ratio_line(files, totals, kind, base):
    """One writer's summed time and peak memory beside another's."""
    (s, m), (base_s, base_m) = totals[kind], totals[base]
    return "%d files: %s %.2f s, %s %.2f s (%.2fx); peak %s %.1f MB, %s %.1f MB (%.2fx)" % (
        files, kind, s, base, base_s, s / max(base_s, 1e-6), kind, m / 1024, base, base_m / 1024,
        m / max(base_m, 1))
