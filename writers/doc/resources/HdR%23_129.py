# The Word 97 header style record (style 15, "header", based on Normal),
# with its byte count first: the writer appends it to the style sheet when
# the document has headers or footers. record() also makes the footer's
# and the Word 6/95 records (whose names are 8-bit).
import struct
import sys


def record(sti, istd, name, word6=False):
    body = struct.pack("<HHHHH", sti, 1 | (0 << 4), 2 | (istd << 4), 0, 0)
    if word6:
        body += bytes([len(name)]) + name.encode("cp1252") + b"\0"
        body += b"\0" * (len(body) % 2)
    else:
        body += struct.pack("<H", len(name)) + name.encode("utf-16-le") + b"\0\0"
    body += struct.pack("<HH", 2, istd)  # paragraph: its own istd
    body += struct.pack("<H", 0)         # character: nothing of its own
    body = body[:6] + struct.pack("<H", len(body)) + body[8:]
    return struct.pack("<H", len(body)) + body


if __name__ == "__main__":
    sys.stdout.buffer.write(record(31, 15, "header"))
