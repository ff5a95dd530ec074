# The Word 97 file information block (900 bytes) as a slot table.
#
# Template: big-endian u32 offset D of the slot table, big-endian u16 number
# n of fields, two spare bytes, big-endian u16 size of the block, then from
# D the slots 0 to n, 8 bytes each: big-endian u16 offset of the field, u8
# width (1, 2, 4; 0 = not written), i8 stream id, 4 value bytes (a 4-byte
# field as a little-endian integer; a 2-byte field in the last two bytes, a
# 1-byte field in the last byte, in file order).
import struct
import sys

MAIN, DATA, TABLE = 1, 3, 4
FIB_SIZE = 900
BASE_END, RGW, RGLW, RGFCLCB = 32, 34, 64, 154

slots = {}


def field(ident, offset, width, value=0, stream=MAIN):
    slots[ident] = (offset, width, stream, value)


# Slot 0 names the data stream.
field(0, 0, 0, 0, DATA)
# The base.
field(1, 0, 2, 0xA5EC)   # wIdent
field(2, 2, 2, 0x00C1)   # nFib
field(3, 4, 2, 0x6A62)   # nProduct
field(4, 6, 2, 0x0409)   # lid
field(5, 8, 2)           # pnNext
field(6, 10, 2, 0x1200)  # flags: the table stream is 1Table; extended characters
field(7, 12, 2, 0x00BF)  # nFibBack
field(8, 14, 4)          # lKey
field(9, 18, 1)          # envr
field(10, 19, 1)         # flags
field(12, 24, 4)         # fcMin
field(13, 28, 4)         # fcMac
# Lengths and stories.
field(14, RGLW, 4)       # cbMac
for i, ident in enumerate(range(19, 27)):  # ccpText ... ccpHdrTxbx
    field(ident, RGLW + 12 + 4 * i, 4)
field(105, RGLW + 48, 4)  # pnChpFirst
field(106, RGLW + 52, 4)  # cpnBteChp
field(107, RGLW + 60, 4)  # pnPapFirst
field(108, RGLW + 64, 4)  # cpnBtePap
field(202, RGLW + 80, 4)  # cpnBteLvc: the list pages

# The fc/lcb pairs in file order: the first 38 are numbered 28, 30, ...,
# 102; the later ones as the writer's numbering gives them.
LATER = [109, 111, 209, 211, 117, 119, 121, 123, 125, 127, 129, 131, 213, 133, 135, 137, 139, 141,
         145, 147, 149, 151, 153, 155, 157, 159, 161, 163, 165, 167, 169, 171, 173, 175, 177,
         219, 221, 223, 225, 179, 181, 183, 185, 187, 189, 191, 193, 195, 245, 227, 229, 231,
         233, 255, 235]
pairs = list(range(28, 104, 2)) + LATER
assert len(pairs) == 93
for p, ident in enumerate(pairs):
    field(ident, RGFCLCB + 8 * p, 4, 0, TABLE)
    field(ident + 1, RGFCLCB + 8 * p + 4, 4, 0, TABLE)

# Counts of the arrays and the far-east language, written as they are.
field(257, 32, 2, 0x000E)            # csw
field(258, RGW + 26, 2, 0x0409)      # lidFE
field(259, RGLW - 2, 2, 0x0016)      # cslw
field(260, RGFCLCB - 2, 2, 0x005D)   # cbRgFcLcb
field(261, FIB_SIZE - 2, 2, 0)       # cswNew



def slot_table(slots, fib_size):
    """The template's bytes: header, then slots 0 to the highest identifier."""
    n = max(slots)
    table = 16
    out = bytearray(struct.pack(">IHHH", table, n, 0, fib_size))
    out += bytes(table - len(out))
    for i in range(n + 1):
        offset, width, stream, value = slots.get(i, (0, 0, 0, 0))
        if width == 2:
            vb = bytes(2) + struct.pack("<H", value)
        elif width == 1:
            vb = bytes(3) + bytes([value])
        else:
            vb = struct.pack("<I", value)
        out += struct.pack(">HBb", offset, width, stream) + vb
    return bytes(out)


if __name__ == "__main__":
    sys.stdout.buffer.write(slot_table(slots, FIB_SIZE))
