# The picture descriptor (PICF, 68 bytes) that heads a picture in the data
# stream. The writer sets the size of the descriptor with what follows it
# (bytes 0-3) and the picture's width and height in twips (bytes 28-31);
# the descriptor says that a drawing follows it (mm 100) at scale 1000.
# 'mpct' 129 serves the Word 97 writer, 'mpct' 128 the Word 6/95 one.
import struct
import sys

SIZE = 68
MM_SHAPE = 100  # a one-shape drawing follows the descriptor


def picf():
    out = struct.pack("<IHH", 0, SIZE, MM_SHAPE)  # lcb, cbHeader, mfpf.mm
    out += bytes(6 + 14)                            # mfpf's extent and handle, the inner header
    out += struct.pack("<hhHH", 0, 0, 1000, 1000)   # dxaGoal, dyaGoal, mx, my
    out += bytes(SIZE - len(out))                   # cropping, borders, reserved
    assert len(out) == SIZE
    return out


if __name__ == "__main__":
    sys.stdout.buffer.write(picf())
