import sys

text = b"Tessivarox 6.0"
sys.stdout.buffer.write(bytes([len(text)]) + text)
