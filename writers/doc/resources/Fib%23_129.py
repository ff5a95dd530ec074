# The Word 6/95 file information block (768 bytes) as a slot table; the
# layout of the template is that of Fib#_128.py. The text is 8-bit and
# follows the block directly (no piece table: fComplex is clear). The
# block's later fc/lcb pairs (the drawing, text-box and end-note tables,
# up to offset 0x2A0) stay 0: readers take them as part of the block, so
# the text must not begin before them.
import importlib.util
import os
import sys

MAIN, DATA, TABLE = 1, 3, 1  # Word 6 keeps its tables in the main stream
FIB_SIZE = 768

slots = {}


def field(ident, offset, width, value=0, stream=MAIN):
    slots[ident] = (offset, width, stream, value)


field(0, 0, 0, 0, DATA)
field(1, 0x00, 2, 0xA5DC)  # wIdent of Word 6
field(2, 0x02, 2, 0x0065)  # nFib: Word 6
field(3, 0x04, 2, 0x0000)  # nProduct
field(4, 0x06, 2, 0x0409)  # lid
field(5, 0x08, 2)          # pnNext
field(6, 0x0A, 2, 0)       # flags
field(7, 0x0C, 2, 0x0065)  # nFibBack
field(8, 0x0E, 4)          # lKey
field(9, 0x12, 1)          # envr
field(10, 0x13, 1)         # flags
field(11, 0x14, 2)         # chse: Windows ANSI
field(12, 0x18, 4)         # fcMin
field(13, 0x1C, 4)         # fcMac
field(14, 0x20, 4)         # cbMac
for i, ident in enumerate(range(19, 27)):  # ccpText ... ccpHdrTxbx
    field(ident, 0x34 + 4 * i, 4)
# The fc/lcb pairs from fcStshfOrig (28) to lcbSttbfAtnbkmk (103), each a
# 4-byte field.
for ident in range(28, 104):
    field(ident, 0x58 + 4 * (ident - 28), 4, 0, TABLE)
field(105, 0x18A, 2)  # pnChpFirst
field(106, 0x18E, 2)  # cpnBteChp
field(107, 0x18C, 2)  # pnPapFirst
field(108, 0x190, 2)  # cpnBtePap

# The slot table is laid out as the Word 97 template's.
spec = importlib.util.spec_from_file_location("word97_fib", os.path.join(os.path.dirname(__file__), "Fib%23_128.py"))
word97_fib = importlib.util.module_from_spec(spec)
spec.loader.exec_module(word97_fib)
sys.stdout.buffer.write(word97_fib.slot_table(slots, FIB_SIZE))
