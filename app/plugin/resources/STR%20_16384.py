import sys

text = b"There is not enough memory to finish. Close some documents and try again."
sys.stdout.buffer.write(bytes([len(text)]) + text)
