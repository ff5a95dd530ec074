# The stream set: big-endian 16-bit count, then per stream its id (8-bit),
# the length of its name (8-bit) and the name's bytes.
import struct
import sys

STREAMS = [
    (1, b"WordDocument"),
    (2, b"\x05SummaryInformation"),
    (3, b"Data"),
    (4, b"1Table"),
    (6, b"\x05DocumentSummaryInformation"),
]
out = bytearray(struct.pack(">H", len(STREAMS)))
for sid, name in STREAMS:
    out += bytes([sid, len(name)]) + name
sys.stdout.buffer.write(bytes(out))
