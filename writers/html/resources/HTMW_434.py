# Tag words of the web-page writer, control words 300 to 499 (slot n is
# word n mod 100). Attribute words end in "=" so that a value follows them.
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
write_slots({0: "SUB", 1: "SUP", 2: "IMG", 5: "TOP", 6: "HTML", 7: "HEAD", 8: "BODY", 9: "LEFT", 10: "SPAN", 11: "SRC=", 13: "META", 14: "DIV", 15: "ID=", 16: "HREF=", 17: "SPAN", 20: "LINK", 21: "REL=", 22: "ALT=", 23: "CLASS=", 24: "TITLE="})
