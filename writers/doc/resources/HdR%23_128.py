# The Word 6/95 header style record (style 15, "header", based on Normal),
# with its byte count first; the name is 8-bit.
import struct
import sys

body = struct.pack("<HHHHH", 31, 1 | (0 << 4), 2 | (15 << 4), 0, 0)
body += bytes([6]) + b"header" + b"\0"
if len(body) % 2:
    body += b"\0"
body += struct.pack("<HH", 2, 15)  # paragraph: istd 15
body += struct.pack("<H", 0)       # character: nothing of its own
body = body[:6] + struct.pack("<H", len(body)) + body[8:]
sys.stdout.buffer.write(struct.pack("<H", len(body)) + body)
