# The Word 97 piece table: a Clx whose one piece holds the whole text as
# 16-bit characters, right behind the 900-byte file information block. The
# writer sets only the piece's last CP (bytes 9 to 12).
import struct
import sys

FC_TEXT = 900  # the FIB's size: where the text begins
plc = struct.pack("<II", 0, 0)           # the piece's first and last CP
plc += struct.pack("<HIH", 0, FC_TEXT, 0)  # its descriptor: flags, fc, no property modifier
sys.stdout.buffer.write(bytes([2]) + struct.pack("<I", len(plc)) + plc)
