# Shared by the generators of this folder (the resource compiler passes
# over names that begin with "."): writes a resource of fixed-size slots,
# slot n holding a length byte and the ASCII text of table[n].
import sys


def write_slots(table, count=100, size=40):
    out = bytearray(count * size)
    for slot, text in table.items():
        data = text.encode("ascii")
        assert len(data) < size and 0 <= slot < count
        out[slot * size] = len(data)
        out[slot * size + 1 : slot * size + 1 + len(data)] = data
    sys.stdout.buffer.write(bytes(out))
