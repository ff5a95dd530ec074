# The Word 6/95 writer's picture descriptor: the same 68 bytes as the Word 97
# one (mpct_129.py).
import importlib.util
import os
import sys

spec = importlib.util.spec_from_file_location("word97_picf", os.path.join(os.path.dirname(__file__), "mpct_129.py"))
word97 = importlib.util.module_from_spec(spec)
spec.loader.exec_module(word97)
sys.stdout.buffer.write(word97.picf())
