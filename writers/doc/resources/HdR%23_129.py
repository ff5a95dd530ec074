# The Word 97 header style record (style 15, "header", based on Normal),
# with its byte count first: the writer appends it to the style sheet when
# the document has headers or footers.
import struct
import sys

body = struct.pack("<HHHHH", 31, 1 | (0 << 4), 2 | (15 << 4), 0, 0)
body += struct.pack("<H", 6) + "header".encode("utf-16-le") + b"\0\0"
body += struct.pack("<HH", 2, 15)  # paragraph: istd 15
body += struct.pack("<H", 0)       # character: nothing of its own
body = body[:6] + struct.pack("<H", len(body)) + body[8:]
sys.stdout.buffer.write(struct.pack("<H", len(body)) + body)
