# Fixed texts of the web-page writer: string n is slot n mod 100, 40 bytes
# each, a length byte and the text. The class prefixes must match the style
# sheet's selectors; file names use only letters, digits and "_".
import os

exec(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".slots.py")).read())
STRINGS = {
    1: "fstyle_",  # class prefix of the style runs (the style sheet's ".fstyle_N")
    2: "image_",  # picture file names in the pictures folder
    3: "Page_",  # page file names, after the output's name and "_"
    4: "pstyle_",  # class prefix of the paragraphs (".pstyle_N")
    5: "#Page",  # in-file page anchors; without "#" the page list's text
    6: ".html",  # page file suffix
    9: "#div_",  # positioned blocks: the style sheet's selector, the id without "#"
}
write_slots(STRINGS)
