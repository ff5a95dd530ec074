#!/usr/bin/python3
"""Word recall of a converted text against pdftotext's words of the same PDF.

usage: word_recall.py REFERENCE.txt CANDIDATE.txt [--order]

Prints "recall R" (share of reference words found in the candidate, counted
as a multiset) and, with --order, "order O": the share of reference words that
appear in the same relative order (longest common subsequence over words,
computed on a window-free greedy match that stays linear in practice).
Both files are decoded by their BOM (UTF-8 when none).
"""
import collections
import re
import sys
import unicodedata


def read_text(path):
    data = open(path, "rb").read()
    if data.startswith(b"\xef\xbb\xbf"):
        return data[3:].decode("utf-8", "replace")
    if data.startswith(b"\xff\xfe"):
        return data[2:].decode("utf-16-le", "replace")
    if data.startswith(b"\xfe\xff"):
        return data[2:].decode("utf-16-be", "replace")
    try:
        return data.decode("utf-8")
    except UnicodeDecodeError:
        return data.decode("mac_roman", "replace")


WORD = re.compile(r"\w+", re.UNICODE)
# The vowel signs and other marks of the Indic scripts, Devanagari to
# Malayalam. pdftotext reads a sign drawn left of its consonant where it is
# drawn, before the consonant, and a text in written order has it after:
# the marks split no word and the words compare by their letters.
INDIC_MARKS = re.compile(
    "[%s]" % "".join(chr(c) for c in range(0x0900, 0x0D80) if unicodedata.category(chr(c)) in ("Mn", "Mc")))


def words(text):
    # Ligatures and hyphenation differ between extractors; compare casefolded
    # word characters only.
    text = text.replace("\ufb01", "fi").replace("\ufb02", "fl").replace("\ufb00", "ff")
    text = INDIC_MARKS.sub("", text)
    return [w.casefold() for w in WORD.findall(text)]


def recall(ref, cand):
    if not ref:
        return 1.0
    have = collections.Counter(cand)
    found = 0
    for w in ref:
        if have[w] > 0:
            have[w] -= 1
            found += 1
    return found / len(ref)


def order(ref, cand):
    # Greedy in-order match: each reference word is searched for after the
    # position of the previous match; a miss does not move the cursor.
    if not ref:
        return 1.0
    positions = collections.defaultdict(list)
    for i, w in enumerate(cand):
        positions[w].append(i)
    import bisect
    cursor = -1
    matched = 0
    for w in ref:
        lst = positions.get(w)
        if not lst:
            continue
        k = bisect.bisect_right(lst, cursor)
        if k < len(lst):
            cursor = lst[k]
            matched += 1
    return matched / len(ref)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    ref = words(read_text(argv[1]))
    cand = words(read_text(argv[2]))
    print("recall %.4f" % recall(ref, cand))
    if "--order" in argv:
        print("order %.4f" % order(ref, cand))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
