# The Word 6/95 header style record (style 15, "header", based on Normal), made as
# the Word 97 header style record is.
import os
import runpy
import sys

made = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "HdR%23_129.py"), run_name="style")
sys.stdout.buffer.write(made["record"](31, 15, "header", True))
