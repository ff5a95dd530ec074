# The section sprms: for each numbered entry the sprm that carries one
# section property and its default operand (layout: SpRp_128.py). Both
# variants take these Word 97 sprms: the Word 6/95 writer translates what
# it writes. Entries marked "not written" hold their number for a property
# this writer leaves at the reader's default.
import importlib.util
import os
import sys

spec = importlib.util.spec_from_file_location("sprm_frame", os.path.join(os.path.dirname(__file__), "SpRp_128.py"))
frame = importlib.util.module_from_spec(spec)
spec.loader.exec_module(frame)
u8, u16 = frame.u8, frame.u16

SECTION = [
    (0x3009, u8(2)),      # 0 how the section starts (0 continuous, 2 new page, 3 even, 4 odd page)
    (0x300A, u8(0)),      # 1 a first page of its own: not written
    (0x3011, u8(0)),      # 2 page numbers start again: not written
    (0x500B, u16(0)),     # 3 columns less one
    (0x900C, u16(720)),   # 4 space between columns (twips)
    (0x3014, u8(0)),      # 5 which headers and footers exist: not written
    (0xB01F, u16(12240)), # 6 page width (twips)
    (0xB020, u16(15840)), # 7 page height
    (0xB021, u16(1800)),  # 8 left margin
    (0xB022, u16(1800)),  # 9 right margin
    (0x9023, u16(1440)),  # 10 top margin
    (0x9024, u16(1440)),  # 11 bottom margin
    (0x3005, u8(1)),      # 12 columns evenly spaced: not written
    (0xF203, bytes(3)),   # 13 one column's width: not written
    (0xF204, bytes(3)),   # 14 the space after one column: not written
    (0x301D, u8(1)),      # 15 paper orientation (1 portrait, 2 landscape): written for landscape
    (0xB017, u16(720)),   # 16 header's distance from the top edge (twips)
    (0xB018, u16(720)),   # 17 footer's distance from the bottom edge
    (0x3228, u8(0)),      # 18 right to left: columns fill from the right
]

sys.stdout.buffer.write(frame.sprm_template(SECTION))
