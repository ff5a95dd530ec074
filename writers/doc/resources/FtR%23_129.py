# The Word 97 footer style record (style 16, "footer", based on Normal),
# with its byte count first: the writer appends it to the style sheet when
# the document has headers or footers.
import struct
import sys

body = struct.pack("<HHHHH", 32, 1 | (0 << 4), 2 | (16 << 4), 0, 0)
body += struct.pack("<H", 6) + "footer".encode("utf-16-le") + b"\0\0"
body += struct.pack("<HH", 2, 16)  # paragraph: istd 16
body += struct.pack("<H", 0)       # character: nothing of its own
body = body[:6] + struct.pack("<H", len(body)) + body[8:]
sys.stdout.buffer.write(struct.pack("<H", len(body)) + body)
