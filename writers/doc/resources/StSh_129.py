# The Word 6 style sheet: Normal (style 0, 10-point text in font 0, Word's
# own default size, as in the Word 97 sheet) and
# Default Paragraph Font (style 10); styles 1 to 9 are empty slots. Names
# are 8-bit (a length byte, the characters, a NUL); sprms are Word 6's.
import struct
import sys


def upx(data):
    body = struct.pack("<H", len(data)) + data
    return body + (b"\0" if len(body) % 2 else b"")


def std(sti, stk, base, cupx, nxt, name, upxs):
    body = struct.pack("<HHHHH", sti, stk | (base << 4), cupx | (nxt << 4), 0, 0)
    body += bytes([len(name)]) + name.encode("cp1252") + b"\0"
    if len(body) % 2:
        body += b"\0"
    body += b"".join(upx(u) for u in upxs)
    return body[:6] + struct.pack("<H", len(body)) + body[8:]


SPRM_CFTC, SPRM_CHPS = 93, 99
normal = std(0, 1, 0xFFF, 2, 0, "Normal",
             [struct.pack("<H", 0), bytes([SPRM_CFTC]) + struct.pack("<H", 0) + bytes([SPRM_CHPS]) + struct.pack("<H", 20)])
dpf = std(65, 2, 0xFFF, 1, 10, "Default Paragraph Font", [b""])
styles = [normal] + [b""] * 9 + [dpf]

stshi = struct.pack("<HHHHHHH", len(styles), 10, 1, 91, 15, 0, 0)
out = struct.pack("<H", len(stshi)) + stshi
for s in styles:
    out += struct.pack("<H", len(s)) + s
sys.stdout.buffer.write(out)
