# The furigana field: an EQ field that sets the reading over its base text.
# Four big-endian u16 (the offset of the text, the lengths of the opening,
# middle and closing parts), then the parts: the opening begins with the
# field's begin character, the closing ends with its end character. The
# switches before the overscript give the reading's alignment (centred),
# font and size (half-points), which readers need to show it as a ruby.
import struct
import sys

OPENING = b'\x13 EQ \\* jc0 \\* "Font:Times New Roman" \\* hps12 \\o\\ad(\\s\\up 11('
MIDDLE = b"),"
CLOSING = b")\x15"

head = struct.pack(">HHHH", 8, len(OPENING), len(MIDDLE), len(CLOSING))
sys.stdout.buffer.write(head + OPENING + MIDDLE + CLOSING)
