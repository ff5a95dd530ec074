# The template directory: for each filter id, the resource id of each kind.
import struct
import sys

FILTERS = [b"NB8W", b"NB6W"]
# kind: (Word 97 id, Word 6/95 id); 0 = the filter id has no such template.
KINDS = [
    (b"Sid#", (128, 128)),
    (b"Fib#", (128, 129)),
    (b"DoC#", (128, 129)),
    (b"StSh", (128, 129)),
    (b"FsGn", (128, 0)),
    (b"FonT", (128, 128)),
    (b"MaPc", (128, 128)),
    # The sprm templates hold Word 97 sprms; the Word 6/95 writer translates.
    (b"SpRp", (128, 128)),
    (b"SpRs", (128, 128)),
    (b"SepX", (128, 128)),
    (b"SprT", (128, 128)),
    (b"TbCl", (128, 128)),
    # Drawings and their picture store: Word 97 only.
    (b"BIF#", (128, 0)),
    (b"Blip", (128, 0)),
]

out = bytearray([len(FILTERS)])
for f in FILTERS:
    out += f[::-1]  # least significant byte first
for _ in FILTERS:
    out += struct.pack(">I", len(KINDS))
for kind, _ in KINDS:
    out += kind
for i, _ in enumerate(FILTERS):
    for _, ids in KINDS:
        out += struct.pack(">I", ids[i])
sys.stdout.buffer.write(bytes(out))
