"""Opens each picture named on the command line with Pillow and prints its
format, size and the colours at its left and right quarter."""
import sys

from PIL import Image

for path in sys.argv[1:]:
    with Image.open(path) as im:
        rgb = im.convert("RGB")
        w, h = rgb.size
        print(path, im.format, w, h, rgb.getpixel((w // 4, h // 2)), rgb.getpixel((3 * w // 4, h // 2)))
