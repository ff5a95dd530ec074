#!/usr/bin/python3
"""Reads a compound file with olefile (strict: incorrect structures raise)
and checks it against what the test wrote.

Usage: check_compound.py FILE [NAME:SIZE:SEED:DECLARED[:FROM] ...] [--meta]
Stream bytes are zeros up to FROM (default 0), pattern(k, seed) up to SIZE,
then zeros up to DECLARED.
Prints "fat=F difat=D minifat=M ministream=S" and one line per problem;
exits 1 when there is one. With --meta also prints the summary metadata.
"""
import sys

import olefile


def pattern(k, seed):
    return (k * 131 + seed * 17 + (k >> 9)) & 0xFF


def key(name):
    return (len(name), name.upper())


def check_tree(ole, problems):
    entries = ole.direntries
    root = entries[0]
    black_heights = set()

    def walk(sid, parent_red, blacks, lo, hi):
        if sid == olefile.NOSTREAM:
            black_heights.add(blacks)
            return
        e = entries[sid]
        red = e.color == 0
        if red and parent_red:
            problems.append("red entry %r under a red one" % e.name)
        k = key(e.name)
        if (lo is not None and not lo < k) or (hi is not None and not k < hi):
            problems.append("entry %r out of order" % e.name)
        walk(e.sid_left, red, blacks + (0 if red else 1), lo, k)
        walk(e.sid_right, red, blacks + (0 if red else 1), k, hi)

    walk(root.sid_child, False, 0, None, None)
    if len(black_heights) > 1:
        problems.append("black heights differ: %s" % sorted(black_heights))


def main():
    args = [a for a in sys.argv[2:] if a != "--meta"]
    path = sys.argv[1]
    problems = []
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
    print("fat=%d difat=%d minifat=%d ministream=%d" % (
        ole.num_fat_sectors, ole.num_difat_sectors, ole.num_mini_fat_sectors, ole.root.size))
    listed = sorted("/".join(p) for p in ole.listdir())
    expected = []
    for spec in args:
        fields = spec.split(":")
        name, size, seed, declared = fields[:4]
        size, seed, declared = int(size), int(seed), int(declared)
        start = int(fields[4]) if len(fields) > 4 else 0
        name = name.replace("\\x05", "\x05")
        expected.append(name)
        if not ole.exists(name):
            problems.append("stream %r missing" % name)
            continue
        got = ole.get_size(name)
        if got != declared:
            problems.append("stream %r: size %d, expected %d" % (name, got, declared))
        data = ole.openstream(name).read()
        if len(data) != declared:
            problems.append("stream %r: read %d bytes" % (name, len(data)))
        want = bytes(start) + bytes(pattern(k, seed) for k in range(start, size)) + bytes(max(0, declared - size))
        if data != want[:len(data)]:
            first = next(i for i in range(min(len(data), len(want))) if data[i] != want[i])
            problems.append("stream %r differs from byte %d" % (name, first))
    if args and sorted(expected) != listed:
        problems.append("streams listed: %r" % listed)
    check_tree(ole, problems)
    if "--meta" in sys.argv:
        m = ole.get_metadata()
        for attr in ("codepage", "title", "subject", "author", "keywords", "last_saved_by",
                     "revision_number", "codepage_doc", "company"):
            print("%s=%r" % (attr, getattr(m, attr)))
    for p in problems:
        print(p)
    ole.close()
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
