# The master text styles: 296 bytes whose bytes 186 to 295 are the body of
# the text master style of other text (the text of every slide's text
# boxes): five levels, each a paragraph and a character exception. The
# writer sets the bytes at body offsets 22 (the first level's font style)
# and 54 (the second level's size) to 0 and 24, as they are here already.
import struct
import sys

TEXT_COLOR = 0x01000000  # scheme colour 1, text and lines


def level(pf_masks, pf_fields, cf_masks, cf_fields):
    out = struct.pack("<I", pf_masks)
    out += b"".join(struct.pack("<h", v) for v in pf_fields)
    out += struct.pack("<I", cf_masks)
    for width, v in cf_fields:
        out += struct.pack("<" + width, v)
    return out


def body():
    out = struct.pack("<H", 5)
    # Level 1: left aligned, single spacing, no space around, no indents;
    # plain, font 0, 18 points, the text colour.
    out += level(0x7D00, [0, 100, 0, 0, 0, 0], 0x670007,
                 [("H", 0), ("H", 0), ("H", 0), ("H", 0), ("H", 18), ("I", TEXT_COLOR)])
    # Level 2: the same paragraph without its indent; 24 points.
    out += level(0x7900, [0, 100, 0, 0, 0], 0x20000, [("H", 24)])
    # Levels 3 to 5: indented by half an inch each; sizes going down.
    for n, size in ((1, 18), (2, 16), (3, 14)):
        out += level(0x0500, [288 * n, 288 * n], 0x60000, [("H", size), ("I", TEXT_COLOR)])
    return out


def main():
    b = body()
    assert len(b) == 110, len(b)
    assert b[22] == 0 and b[54] == 24
    sys.stdout.buffer.write(bytes(186) + b)


if __name__ == "__main__":
    main()
