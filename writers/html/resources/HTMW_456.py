# Tag words of the web-page writer, control words 500 to 699 (slot n is
# word n mod 100). Attribute words end in "=" so that a value follows them.
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
write_slots({0: "TITLE", 1: "TABLE", 2: "CENTER", 6: "SIZE=", 7: "ALIGN=", 8: "RIGHT", 10: "WIDTH=", 12: "MIDDLE", 13: "BOTTOM"})
