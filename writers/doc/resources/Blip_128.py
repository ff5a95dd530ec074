# The picture store entry (OfficeArtFBSE, 44 bytes) the writer copies for
# each picture: the record header (version 2; the writer sets the instance,
# the picture kind, and the length), both system kinds (set by the writer),
# the picture's 16-byte identifier (set), tag 0xFF, the picture record's
# size (set), one reference, where the record lies (set), no name.
import struct
import sys

VERSION = 2
FBSE = 0xF007
entry = struct.pack("<HHI", VERSION, FBSE, 36)
entry += bytes([0, 0]) + bytes(16)               # btWin32, btMacOS, rgbUid
entry += struct.pack("<HIII", 0xFF, 0, 1, 0)     # tag, size, cRef, foDelay
entry += bytes([0, 0, 0, 0])                     # unused1, cbName, unused2, unused3
assert len(entry) == 44
sys.stdout.buffer.write(entry)
