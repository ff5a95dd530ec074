# Tag words of the web-page writer, control words 100 to 299 (slot n is
# word n mod 100). Attribute words end in "=" so that a value follows them.
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
write_slots({6: "P", 7: "TR", 8: "TD", 10: "TBODY", 11: "BR", 12: "A", 13: "COLGROUP", 14: "COL"})
