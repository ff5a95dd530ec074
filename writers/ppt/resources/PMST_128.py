# The main master: the whole body of the presentation's main master
# container. Its slide atom, the colour schemes of the colour resource
# (the second is the master's own), the master text styles of titles,
# bodies and notes, and its drawing: drawing 1, shape ids 1024 to 1030 (the
# patriarch, the background, and five empty, unfilled and unlined frames
# for title, body, date, footer and slide number), six shapes counted.
import importlib.util
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
spec = importlib.util.spec_from_file_location("cols", os.path.join(HERE, "COLS_139.py"))
cols = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cols)


def header(rec_type, ver, inst, length):
    return struct.pack("<HHI", ver | (inst << 4), rec_type, length)


def atom(rec_type, ver, inst, body):
    return header(rec_type, ver, inst, len(body)) + body


def container(rec_type, inst, children):
    body = b"".join(children)
    return header(rec_type, 0xF, inst, len(body)) + body


def opt(props):
    props = sorted(props)
    body = b"".join(struct.pack("<HI", pid, value) for pid, value in props)
    return header(0xF00B, 3, len(props), len(body)) + body


def text_style(instance, levels):
    """A text master style atom: each level a paragraph exception (masks,
    fields) and a character exception (masks, fields)."""
    body = struct.pack("<H", len(levels))
    for n, (pf, cf) in enumerate(levels):
        if instance >= 5:
            body += struct.pack("<H", n)
        body += pf + cf
    return atom(4003, 0, instance, body)


def pf(align, left=0, indent=0):
    """Alignment, single spacing, left margin and indent."""
    return struct.pack("<IHhHH", 0x800 | 0x1000 | 0x100 | 0x400, align, 100, left, indent)


def cf(size):
    """Plain, font 0 (also as East-Asian and ANSI face), the size, the text colour."""
    masks = 0x7 | 0x10000 | 0x200000 | 0x400000 | 0x20000 | 0x40000
    return struct.pack("<IHHHHHI", masks, 0, 0, 0, 0, size, 0x01000000)


def levels(sizes, align=0):
    return [(pf(align, 288 * n, 288 * n), cf(size)) for n, size in enumerate(sizes)]


def shape(spid, flags, spt, props, anchor=None, group=False):
    children = []
    if group:
        children.append(header(0xF009, 1, 0, 16) + bytes(16))
    children.append(header(0xF00A, 2, spt, 8) + struct.pack("<II", spid, flags))
    if props:
        children.append(opt(props))
    if anchor is not None:
        top, left, bottom, right = anchor
        children.append(header(0xF010, 0, 0, 8) + struct.pack("<hhhh", top, left, right, bottom))
    return container(0xF004, 0, children)


BACKGROUND = [(0x181, 0x08000000), (0x183, 0x08000005), (0x193, 7562850), (0x194, 10699750),
              (0x1BF, 0x00120012), (0x1FF, 0x00080000), (0x304, 9), (0x33F, 0x00010001)]
EMPTY = [(0x1BF, 0x00100000), (0x1FF, 0x00080000)]
# Frames of a 10 by 7.5 inch slide, in master units.
FRAMES = [(1026, (288, 432, 1152, 5328)), (1027, (1344, 432, 3984, 5328)),
          (1028, (3984, 432, 4272, 1728)), (1029, (3984, 1968, 4272, 3792)),
          (1030, (3984, 4032, 4272, 5328))]


def drawing():
    shapes = [shape(1024, 0x5, 0, None, group=True)]
    for spid, anchor in FRAMES:
        shapes.append(shape(spid, 0xA00, 1, EMPTY, anchor))
    spgr = container(0xF003, 0, shapes)
    fdg = header(0xF008, 0, 1, 8) + struct.pack("<II", 6, 1030)
    background = shape(1025, 0xC00, 1, BACKGROUND)
    return container(1036, 0, [container(0xF002, 0, [fdg, spgr, background])])


def main():
    slide_atom = atom(1007, 2, 0, struct.pack("<I8BIIHH", 1, *([0] * 8), 0, 0, 0, 0))
    schemes = [atom(2032, 0, 6, cols.scheme_bytes(s)) for s in cols.SCHEMES]
    styles = [
        text_style(0, levels([44], align=1)),
        text_style(1, levels([32, 28, 24, 20, 20])),
        text_style(2, levels([12])),
        text_style(5, levels([32], align=1)),
        text_style(6, levels([44], align=1)),
        text_style(7, levels([28, 24, 20, 18, 18])),
        text_style(8, levels([24, 20, 18, 16, 16])),
    ]
    own = atom(2032, 0, 1, cols.scheme_bytes(cols.SCHEMES[1]))
    sys.stdout.buffer.write(slide_atom + b"".join(schemes) + b"".join(styles) + drawing() + own)


if __name__ == "__main__":
    main()
