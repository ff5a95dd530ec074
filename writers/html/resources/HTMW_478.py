# Tag words of the web-page writer, control words 700 to 799 (slot n is
# word n mod 100). Attribute words end in "=" so that a value follows them.
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
write_slots({0: "BORDER=", 1: "HEIGHT=", 2: "VALIGN=", 4: "BGCOLOR=", 5: "COLSPAN=", 6: "ROWSPAN=", 7: "CONTENT=", 8: "HTTP-EQUIV=", 10: "CELLPADDING=", 11: "CELLSPACING=", 12: "NAME=", 13: "FRAME", 14: "FRAMESET", 15: "SCROLLING=", 16: "COLS=", 17: "STYLE=", 18: "TARGET=", 19: "border-color:", 20: "BORDERCOLOR=", 23: "ONCLICK=", 25: "TYPE=", 26: "INPUT", 27: "VALUE=", 28: "TEXTAREA", 29: "SELECT", 30: "OPTION", 31: "DIV", 32: "CHECKED", 33: "ROWS=", 34: "BORDER-WIDTH:"})
