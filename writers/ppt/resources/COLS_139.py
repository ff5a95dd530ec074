# The colour schemes of a presentation: seven schemes of eight colours
# (background, text and lines, shadows, title text, fills, accent, accent
# and hyperlink, accent and followed hyperlink), each colour a 32-bit value
# with red in the low byte. The second scheme is every slide's: black text
# on white, as a page prints.
import struct
import sys

SCHEMES = [
    [0xFFFFFF, 0x000000, 0x808080, 0x000000, 0x00CC99, 0x3333CC, 0xCCCCFF, 0xB2B2B2],
    [0xFFFFFF, 0x000000, 0x808080, 0x000000, 0xBBE0E3, 0x333399, 0x009999, 0x99CC00],
    [0xFFFFFF, 0x000000, 0x969696, 0x000000, 0xFBDF53, 0xFF9966, 0xCC3300, 0x996600],
    [0xFFFFFF, 0x000000, 0x808080, 0x333399, 0xFFCC66, 0x0099CC, 0x6600CC, 0x3333CC],
    [0x000000, 0xFFFFFF, 0x808080, 0xFFFFFF, 0x0066CC, 0x0099FF, 0x9966FF, 0x99CCFF],
    [0x003366, 0xFFFFFF, 0x003366, 0xFFFF99, 0x336699, 0x99CCFF, 0x3366FF, 0xCCCCFF],
    [0x336699, 0xFFFFFF, 0x003366, 0xFFFFFF, 0x3399FF, 0x99CCFF, 0xFF9966, 0xCC9900],
]


def rgb_to_record(rgb):
    """0x00RRGGBB as the format stores a colour: red in the low byte."""
    r, g, b = (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF
    return r | (g << 8) | (b << 16)


def scheme_bytes(scheme):
    return b"".join(struct.pack("<I", rgb_to_record(c)) for c in scheme)


def main():
    data = b"".join(scheme_bytes(s) for s in SCHEMES)
    assert len(data) == 7 * 32
    sys.stdout.buffer.write(data)


if __name__ == "__main__":
    main()
