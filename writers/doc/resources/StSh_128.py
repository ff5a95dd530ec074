# The style sheet: Normal (style 0, 10-point text in font 0) and Default
# Paragraph Font (style 10); styles 1 to 9 are empty slots. Normal is set at
# Word's own default size: LibreOffice drops a run's size where it equals
# that default, and a 10-point run then showed at Normal's size.
#
# The writer appends no styles; it reads the count of styles from the
# header (cstd) so that what it declares matches what it writes.
import struct
import sys


def xstz(name):
    return struct.pack("<H", len(name)) + name.encode("utf-16-le") + b"\0\0"


def upx(data):
    body = struct.pack("<H", len(data)) + data
    return body + (b"\0" if len(body) % 2 else b"")


def std(sti, stk, base, cupx, nxt, name, upxs):
    body = struct.pack("<HHHHH", sti, stk | (base << 4), cupx | (nxt << 4), 0, 0)
    body += xstz(name)
    if len(body) % 2:
        body += b"\0"
    body += b"".join(upx(u) for u in upxs)
    # bchUpe: where the UPEs (none written) would begin: the end of the UPXs.
    body = body[:6] + struct.pack("<H", len(body)) + body[8:]
    return body


normal = std(0, 1, 0xFFF, 2, 0, "Normal",
             [struct.pack("<H", 0),                                      # paragraph: istd 0
              struct.pack("<HH", 0x4A4F, 0) + struct.pack("<HH", 0x4A43, 20)])  # font 0, 10 pt
dpf = std(65, 2, 0xFFF, 1, 10, "Default Paragraph Font", [b""])
styles = [normal] + [b""] * 9 + [dpf]

stshi = struct.pack("<HHHHHH", len(styles), 10, 1, 91, 15, 0) + struct.pack("<HHH", 0, 0, 0)
out = struct.pack("<H", len(stshi)) + stshi
for s in styles:
    out += struct.pack("<H", len(s)) + s
sys.stdout.buffer.write(out)
