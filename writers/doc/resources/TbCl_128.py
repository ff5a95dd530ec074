# The table cell template: the most cells one row keeps, a signed 64-bit
# number in the processor's byte order (little-endian). A row of more cells
# keeps its first ones (a table definition holds at most 63 cells).
import struct
import sys

MOST_CELLS = 63
sys.stdout.buffer.write(struct.pack("<q", MOST_CELLS))
