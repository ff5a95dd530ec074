# The document properties (Word 6, 84 bytes): widow control, notes numbered
# from 1, half-inch default tabs.
import struct
import sys

dop = bytearray(84)
dop[0] = 0x02                            # fWidowControl
struct.pack_into("<H", dop, 2, 1 << 2)   # footnotes numbered from 1
struct.pack_into("<H", dop, 10, 720)     # dxaTab
struct.pack_into("<H", dop, 14, 360)     # dxaHotZ
sys.stdout.buffer.write(bytes(dop))
