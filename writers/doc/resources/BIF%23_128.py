# The drawing frame: the patriarch of a drawing, the group shape that holds
# all its shapes (OfficeArtSpContainer of 48 bytes: a group frame of zero
# size, then the shape record of a group that is the patriarch). The writer
# sets its shape id (bytes 40-43) for each drawing.
import struct
import sys

SP_CONTAINER, FSPGR, FSP = 0xF004, 0xF009, 0xF00A
PATRIARCH_GROUP = 0x005  # a group, the patriarch


def header(version, instance, kind, length):
    return struct.pack("<HHI", version | instance << 4, kind, length)


body = header(1, 0, FSPGR, 16) + bytes(16)
body += header(2, 0, FSP, 8) + struct.pack("<II", 0, PATRIARCH_GROUP)
frame = header(0xF, 0, SP_CONTAINER, len(body)) + body
assert len(frame) == 48
sys.stdout.buffer.write(frame)
