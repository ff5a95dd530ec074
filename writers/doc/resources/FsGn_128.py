# The fixed part of a Word 97 font table entry for each script: pitch and
# family, weight, character set, alternate-name index, PANOSE (left as
# "any") and the font signature (the Unicode ranges and code pages the
# script needs), so that a reader picks a face that has its characters.
#
# Template (numbers big-endian): u16 slot count, u16 slot size z, two spare
# bytes, then from offset 6 one slot of z bytes per script in the order
# below; a slot's first two bytes are spare, the other z - 2 the fixed part
# (its own numbers little-endian, as the entry keeps them).
import struct
import sys

# script: (character set, Unicode range bits, code page bits)
SCRIPTS = [
    ("Roman", 0, [0, 1, 2], [0]),
    ("Japanese", 128, [0, 48, 49, 50, 59], [17]),
    ("simplified Chinese", 134, [0, 48, 59], [18]),
    ("traditional Chinese", 136, [0, 48, 59], [20]),
    ("Korean", 129, [0, 48, 56, 59], [19]),
    ("Cyrillic", 204, [0, 9], [2]),
    ("central European", 238, [0, 1, 2], [1]),
    ("Greek", 161, [0, 7], [3]),
    ("Arabic", 178, [0, 13], [6]),
    ("Hebrew", 177, [0, 11], [5]),
    ("Thai", 222, [0, 24], [16]),
]


def fixed_part(charset, ranges, pages):
    usb = [0, 0, 0, 0]
    for bit in ranges:
        usb[bit // 32] |= 1 << (bit % 32)
    csb = [0, 0]
    for bit in pages:
        csb[bit // 32] |= 1 << (bit % 32)
    ff = 0x04 | 1 << 4 | 2  # TrueType, roman, variable pitch
    return (struct.pack("<BHBB", ff, 400, charset, 0) + bytes(10) + struct.pack("<4I", *usb) +
            struct.pack("<2I", *csb))


slots = [bytes(2) + fixed_part(c, r, p) for _, c, r, p in SCRIPTS]
size = len(slots[0])
assert size == 41 and all(len(s) == size for s in slots)
sys.stdout.buffer.write(struct.pack(">HHH", len(slots), size, 0) + b"".join(slots))
