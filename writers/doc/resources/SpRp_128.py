# The paragraph sprms: for each numbered entry the sprm that carries one
# paragraph property (its opcode as a file stores it) and its default
# operand. The writer picks entries by number and writes each with its
# stored operand or with a value of the operand's size. Both variants take
# these Word 97 sprms: the Word 6/95 writer translates what it writes.
#
# Layout of every sprm template (the paragraph, character, section and
# table-row ones; numbers of the frame big-endian): u16 spare, u16 entry
# count N, u16 offset of the entry index, u8 opcode width W, u16 base
# added to every index value; the index (N u16); entry i at base +
# index[i]: one spare byte, the opcode (W bytes), the operand size n (one
# byte), n bytes of default operand (little-endian, as the file keeps it).
import struct
import sys

OPCODE_WIDTH = 2


def sprm_template(entries):
    """entries: list of (opcode, default operand bytes), numbered from 0."""
    head = 9
    index_at = head
    base = index_at + 2 * len(entries)
    body, index = bytearray(), []
    for opcode, operand in entries:
        assert 0 <= opcode <= 0xFFFF and len(operand) < 256
        index.append(len(body))
        body += bytes([0]) + struct.pack("<H", opcode) + bytes([len(operand)]) + operand
    out = struct.pack(">HHHBH", 0, len(entries), index_at, OPCODE_WIDTH, base)
    out += b"".join(struct.pack(">H", i) for i in index)
    assert len(out) == base
    return out + bytes(body)


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v)


# The entries by number; the writer names the same numbers.
PARAGRAPH = [
    (0x2405, u8(0)),          # 0 keep the paragraph on one page: not written
    (0x840F, u16(0)),         # 1 left indent (twips)
    (0x840E, u16(0)),         # 2 right indent
    (0x8411, u16(0)),         # 3 first-line indent, from the left indent
    (0x6412, u32(0x10000 | 240)),  # 4 line spacing (descriptor: single line)
    (0xA413, u16(0)),         # 5 space before
    (0xA414, u16(0)),         # 6 space after
    (0xC60D, b""),            # 7 tab stops: opcode only, the operand is built
    (0x2406, u8(0)),          # 8 keep with the next paragraph: not written
    (0x2403, u8(0)),          # 9 justification
    (0x2416, u8(1)),          # 10 in a table cell
    (0x6649, u32(1)),         # 11 the table's depth
    (0x244B, u8(1)),          # 12 in a nested table's cell
    (0x2407, u8(1)),          # 13 page break before
    (0x260A, u8(0)),          # 14 list level
    (0x460B, u16(0)),         # 15 list (its override's number)
    (0x261B, u8(0)),          # 16 frame: what it is placed from
    (0x8418, u16(0)),         # 17 frame: left edge
    (0x8419, u16(0)),         # 18 frame: top edge
    (0x841A, u16(0)),         # 19 frame: width
    (0x2423, u8(2)),          # 20 frame: text wraps around it
    (0x442C, u16(0)),         # 21 drop cap: kind and lines it sinks through
]

if __name__ == "__main__":
    sys.stdout.buffer.write(sprm_template(PARAGRAPH))
