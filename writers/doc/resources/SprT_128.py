# The table-row sprms: for each numbered entry the sprm that carries one
# property of a table row (on the row's end mark) and its default operand
# (layout: SpRp_128.py). Entries whose operand the writer builds (the cell
# definition, shading and borders) hold the opcode alone. Both variants
# take these Word 97 sprms: the Word 6/95 writer translates what it writes.
import importlib.util
import os
import sys

spec = importlib.util.spec_from_file_location("sprm_frame", os.path.join(os.path.dirname(__file__), "SpRp_128.py"))
frame = importlib.util.module_from_spec(spec)
spec.loader.exec_module(frame)
u8, u16 = frame.u8, frame.u16

ROW = [
    (0x2417, u8(1)),      # 0 the row's end
    (0x244C, u8(1)),      # 1 a nested table row's end
    (0x9602, u16(0)),     # 2 half the space between cells' texts (twips)
    (0x360D, u8(0)),      # 3 what a placed table is placed from
    (0x940E, u16(0)),     # 4 a placed table's left edge
    (0x940F, u16(0)),     # 5 a placed table's top edge
    (0x9407, u16(0)),     # 6 the row's least height
    (0xD608, b""),        # 7 the cell definition: opcode only
    (0xD612, b""),        # 8 the shading of the first 22 cells: opcode only
    (0xD62F, b""),        # 9 one border of some cells: opcode only
    (0xD616, b""),        # 10 the shading of cells 22 to 43: opcode only
    (0xD60C, b""),        # 11 the shading of cells 44 to 62: opcode only
]

sys.stdout.buffer.write(frame.sprm_template(ROW))
