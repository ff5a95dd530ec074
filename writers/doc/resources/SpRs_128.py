# The character sprms: for each numbered entry the sprm that carries one
# character property and its default operand (layout: SpRp_128.py). Both
# variants take these Word 97 sprms: the Word 6/95 writer translates what
# it writes. Entries marked "not written" hold their number for a property
# this writer has no value for.
import importlib.util
import os
import sys

spec = importlib.util.spec_from_file_location("sprm_frame", os.path.join(os.path.dirname(__file__), "SpRp_128.py"))
frame = importlib.util.module_from_spec(spec)
spec.loader.exec_module(frame)
u8, u16, u32 = frame.u8, frame.u16, frame.u32

CHARACTER = [
    (0x0835, u8(1)),      # 0 bold
    (0x0836, u8(1)),      # 1 italic
    (0x0837, u8(1)),      # 2 strike-through
    (0x0838, u8(1)),      # 3 outline
    (0x0839, u8(1)),      # 4 shadow
    (0x2A3E, u8(1)),      # 5 underline: single (0 none)
    (0x2A3E, u8(3)),      # 6 double underline
    (0x2A48, u8(1)),      # 7 superscript
    (0x2A48, u8(2)),      # 8 subscript
    (0x083C, u8(1)),      # 9 hidden: not written
    (0x4A43, u16(24)),    # 10 size (half-points)
    (0x4A4F, u16(0)),     # 11 font (font table index)
    (0x8840, u16(0)),     # 12 character spacing (twips)
    (0x0855, u8(1)),      # 13 special character (a mark that stands for an object)
    (0x6A03, u32(0)),     # 14 the special character's picture (data stream offset)
    (0x4A50, u16(0)),     # 15 East-Asian font
    (0x286F, u8(1)),      # 16 East-Asian run: not written
    (0x4866, u16(0)),     # 17 shading in the sixteen fixed colours (older readers)
    (0x0858, u8(1)),      # 18 embossed: not written
    (0x0854, u8(1)),      # 19 engraved: not written
    (0x083C, u8(0)),      # 20 not hidden: not written
    (0x4A51, u16(0)),     # 21 font of other scripts
    (0x083A, u8(1)),      # 22 small capitals
    (0x083B, u8(1)),      # 23 all capitals
    (0x085C, u8(1)),      # 24 bold (complex scripts)
    (0x085D, u8(1)),      # 25 italic (complex scripts)
    (0x4A5E, u16(0)),     # 26 font (complex scripts)
    (0x4A61, u16(24)),    # 27 size (complex scripts)
    (0x2A42, u8(0)),      # 28 colour: the nearest of the sixteen fixed ones
    (0x6870, u32(0)),     # 29 colour: red, green, blue, 0
    (0x2A0C, u8(0)),      # 30 highlight (a fixed colour): not written
    (0x4852, u16(100)),   # 31 horizontal scaling (percent)
    (0xCA71, b""),        # 32 shading in exact colours: opcode only, the operand is built
]

sys.stdout.buffer.write(frame.sprm_template(CHARACTER))
