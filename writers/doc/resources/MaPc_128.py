# The character map: the placeholder byte of each object the text holds and
# the character that stands for it in the document's text. Layout: a count
# N, the N placeholder bytes, then the N characters.
import sys

MARKS = [
    (2, 1),    # a drawn picture: a picture
    (29, 1),   # an inline picture
    (14, 2),   # a note reference: an automatically numbered reference
    (17, 12),  # a section break
    (6, 12),   # a page break
]
out = bytes([len(MARKS)]) + bytes(s for s, _ in MARKS) + bytes(r for _, r in MARKS)
sys.stdout.buffer.write(out)
