#!/usr/bin/python3
"""Spreadsheet output benchmark: converts the PDFs of the table corpora,
the samples and the benchmark folder to .xlsx and to .docx with this
build's driver, in the same run, and reads each once more alone (the
driver's --dump of the positioned reading the spreadsheet writer takes).
Prints per file and in sum the workbook's time and peak memory beside the
document's, and its time beside the reading's (aims: the workbook adds at
most half again to the reading time; its peak memory at most 1.2 times the
document's). CPU time is summed beside wall time. A benchmark, never a timed test.

usage: xlsx_bench.py [--bin BUILD/bin] [--shared SHARED] [--out DIR]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from benchlib import compare_writers, comparison_setup, ratio_line  # noqa: E402


def main():
    args, work, cli = comparison_setup("xlsx-bench-")

    def reading(pdf, password, stem):
        return {"read": [cli, pdf, "--dump", "--retain-layout"] + (["--password", password] if password else [])}

    cpu = {"xlsx": 0.0, "docx": 0.0, "read": 0.0}

    def row(pdf, password, runs):
        (xs, xm, _), (ds, dm, _), (rs, _, _) = runs["xlsx"], runs["docx"], runs["read"]
        for kind in cpu:
            cpu[kind] += runs[kind].cpu
        print("%-40s %8.2f %8.2f %8.2f %8.1f %8.1f %6.2f %6.2f %6.2f" % (
            os.path.basename(pdf)[:40], xs, ds, rs, xm / 1024, dm / 1024, xs / max(rs, 1e-6),
            runs["xlsx"].cpu / max(runs["read"].cpu, 1e-6), xm / max(dm, 1)))

    print("%-40s %8s %8s %8s %8s %8s %6s %6s %6s" % ("file", "xlsx s", "docx s", "read s", "xlsx MB", "docx MB",
                                                     "/read", "cpu", "mem"))
    files, totals = compare_writers(args, work, cli, {kind: (kind, ["--format", kind]) for kind in ("docx", "xlsx")},
                                    sets=("tables", "stream-tables", "samples", "bench"), others=reading, each=row)
    print(ratio_line(files, totals, "xlsx", "docx"))
    print(ratio_line(files, totals, "xlsx", "read"))
    # Reading runs on every core, writing on one: CPU time shows the
    # writer's own cost whatever else the machine is doing.
    print("CPU time: xlsx %.2f s, docx %.2f s, read %.2f s (xlsx %.2fx the read, %.2fx docx)" % (
        cpu["xlsx"], cpu["docx"], cpu["read"], cpu["xlsx"] / max(cpu["read"], 1e-6),
        cpu["xlsx"] / max(cpu["docx"], 1e-6)))


if __name__ == "__main__":
    main()
