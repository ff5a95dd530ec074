# The fixed part of a font table entry (everything between its size byte
# and its name), as both variants begin it: pitch and family (variable
# pitch, TrueType; the writer sets each font's family), weight 400, the
# character set (the writer sets each font's) and no alternative name. The
# Word 97 writer takes the rest from its per-script 'FsGn' slots.
import struct
import sys

fixed = struct.pack("<BHBB", 0x04 | 2, 400, 0, 0)
sys.stdout.buffer.write(struct.pack(">H", len(fixed)) + fixed)
