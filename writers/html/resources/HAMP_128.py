# Entity table of the web-page writer: for each byte 0x80 to 0xFF of
# single-byte (Roman script) text, a 16-byte slot holding the length-prefixed
# numeric character reference of the character that byte stands for.
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
write_slots({b - 0x80: "&#%d;" % ord(bytes([b]).decode("mac_roman")) for b in range(0x80, 0x100)}, 128, 16)
