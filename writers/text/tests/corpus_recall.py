#!/usr/bin/python3
"""Converts PDF files with one text writer through the command-line driver
and measures how many of pdftotext's words the output holds.

usage: corpus_recall.py CLI WRITER PDF [PDF ...]

Prints one line per file: "name recall order words" (recall: share of
pdftotext's words found in the output, counted with repeats; order: share of
the reference word sequence found in the same order), or "name error TEXT".
The reference sequence is read column by column from pdftotext's layout
text, since pdftotext's own flow order can jump between columns.
Plain text holds the engine's Mac Roman script text, so for the plain text
writers only the words that Mac Roman can carry are counted.
"""
import collections
import difflib
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

# Files whose reading order is checked column by column.
TWO_COLUMNS = {"026-latex-multicolumn_multicolumn.pdf"}
PASSWORDS = {"005-libreoffice-writer-password_libreoffice-writer-password.pdf": "openpassword"}
# Files whose map hangs a word on a glyph of another word as well as on its
# own: pdftotext reads the word twice, the reader once; their words count
# once each.
TWICE_IN_REFERENCE = {"015-arabic_habibi.pdf", "015-arabic_habibi-oneline-cmap.pdf",
                      "015-arabic_habibi-rotated.pdf"}


# What each writer entry writes: byte-order mark, encoding, line end.
FORMATS = {
    "Unicode UTF-16 Windows": (b"\xff\xfe", "utf-16-le", "\r\n"),
    "Unicode UTF-8 Windows": (b"\xef\xbb\xbf", "utf-8", "\r\n"),
    "Unicode UTF-16 Macintosh": (b"\xfe\xff", "utf-16-be", "\r"),
    "Unicode UTF-8 Macintosh": (b"\xef\xbb\xbf", "utf-8", "\r"),
    "Plain Text - Windows": (b"", "mac_roman", "\r\n"),
    "Plain Text - Macintosh": (b"", "mac_roman", "\r"),
    "Plain Text - Unix": (b"", "mac_roman", "\n"),
}
MARKS = (b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff")


def decode(data, writer):
    """The text by the mark the file begins with; ValueError when the mark,
    or a line end, is not the writer's."""
    mark, encoding, end = FORMATS[writer]
    if mark:
        if not data.startswith(mark):
            raise ValueError("byte-order mark %r" % data[:3])
        text = data[len(mark):].decode(encoding)
    else:
        if any(data.startswith(m) for m in MARKS):
            raise ValueError("plain text carries a byte-order mark")
        text = data.decode(encoding)
    rest = text.replace(end, "")
    if ("\r" in rest and end != "\r") or ("\n" in rest and end != "\n"):
        raise ValueError("line ends other than %r" % end)
    return text


BIDI_CONTROLS = dict.fromkeys(map(ord, "\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069"), " ")


def right_to_left(word):
    return any(unicodedata.bidirectional(c) in ("R", "AL") for c in word)


def words(text):
    # Compatibility forms (ligatures, full-width letters) count as their
    # plain letters on both sides. pdftotext writes right-to-left words in
    # display order and wraps them in direction marks (which end a word); such words count in
    # one direction-free form on both sides.
    text = unicodedata.normalize("NFKC", text).translate(BIDI_CONTROLS)
    return [min(w, w[::-1]) if right_to_left(w) else w for w in text.split()]


def roman(word):
    try:
        word.encode("mac_roman")
        return True
    except UnicodeEncodeError:
        return False


def column_order(layout, columns):
    """Words of pdftotext -layout text in reading order: on each page, a run
    of lines that leave the gutter between two columns empty is read left
    column first, then right column; lines across the gutter (titles wider
    than a column, tables) stay where they are. Words split by a hyphen at a
    line end are joined."""
    out = []
    for page in layout.split("\f"):
        lines = [l.rstrip() for l in page.split("\n")]
        width = max((len(l) for l in lines), default=0)
        used = [0] * (width + 1)
        for l in lines:
            for i, c in enumerate(l):
                if not c.isspace():
                    used[i] += 1
        # The gutter: the emptiest run of columns in the middle third.
        lo, hi = width // 3, (2 * width) // 3
        best = None
        i = lo
        while i < hi:
            if used[i] == min(used[lo:hi]):
                j = i
                while j < hi and used[j] == used[i]:
                    j += 1
                if best is None or j - i > best[1] - best[0]:
                    best = (i, j)
                i = j
            else:
                i += 1
        # Single-column text has no gutter that most lines leave empty.
        filled = sum(1 for l in lines if l.strip())
        if not columns or (best is not None and used[best[0]] * 5 > filled):
            best = None
        left, right = [], []

        def flush():
            out.extend(left)
            out.extend(right)
            left.clear()
            right.clear()

        for l in lines:
            if not l.strip():
                continue
            if best is None:
                out.append(l)
                continue
            g0, g1 = best
            # Across the gutter, or a table row (gaps between several cells).
            if l[g0:g1].strip() or len(re.findall(r"\S\s{3,}(?=\S)", l)) >= 2:
                flush()
                out.append(l)
                continue
            if l[:g0].strip():
                left.append(l[:g0])
            if l[g1:].strip():
                right.append(l[g1:])
        flush()
    joined = []
    for line in out:
        ws = words(line)
        if joined and ws and joined[-1].endswith("-") and len(joined[-1]) > 1:
            joined[-1] = joined[-1][:-1] + ws.pop(0)
        joined.extend(ws)
    return joined


def measure(cli, writer, pdf, folder):
    name = os.path.basename(pdf)
    password = PASSWORDS.get(name)
    extra = ["--password", password] if password else []
    out = os.path.join(folder, "out.txt")
    ref = os.path.join(folder, "ref.txt")
    r = subprocess.run([cli, pdf, out, "--writer", writer] + extra, capture_output=True, timeout=300)
    if r.returncode != 0:
        return "%s error driver %d %s" % (name, r.returncode, r.stderr.decode(errors="replace").strip())
    pw = ["-upw", password] if password else []
    subprocess.run(["pdftotext", "-enc", "UTF-8"] + pw + [pdf, ref], check=True, capture_output=True)
    plain = writer.startswith("Plain Text")
    with open(out, "rb") as f:
        try:
            ours = words(decode(f.read(), writer))
        except (ValueError, UnicodeDecodeError) as e:
            return "%s error decode %s" % (name, e)
    with open(ref, "rb") as f:
        theirs = words(f.read().decode("utf-8"))
    if plain:
        theirs = [w for w in theirs if roman(w)]
    if name in TWICE_IN_REFERENCE:
        theirs = list(dict.fromkeys(theirs))
    if not theirs:
        return "%s 1.0000 1.0000 0" % name
    have = collections.Counter(ours)
    found = 0
    for w, n in collections.Counter(theirs).items():
        found += min(n, have[w])
    layout = subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8"] + pw + [pdf, "-"], check=True,
                            capture_output=True).stdout.decode("utf-8")
    sequence = column_order(layout, name in TWO_COLUMNS)
    if plain:
        sequence = [w for w in sequence if roman(w)]
    matcher = difflib.SequenceMatcher(None, sequence, ours, autojunk=False)
    in_order = sum(b.size for b in matcher.get_matching_blocks())
    order = in_order / len(sequence) if sequence else 1.0
    return "%s %.4f %.4f %d" % (name, found / len(theirs), order, len(theirs))


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    cli, writer = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        for pdf in sys.argv[3:]:
            print(measure(cli, writer, pdf, folder), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
