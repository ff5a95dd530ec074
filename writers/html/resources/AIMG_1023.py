# The annotation icon: a small note drawn here (a yellow sheet with a folded
# corner and three lines of text), written as JPEG.
import io
import sys
from PIL import Image, ImageDraw

size = 20
img = Image.new("RGB", (size, size), (255, 255, 255))
d = ImageDraw.Draw(img)
d.polygon([(2, 1), (13, 1), (18, 6), (18, 18), (2, 18)], fill=(255, 221, 64), outline=(120, 90, 0))
d.polygon([(13, 1), (13, 6), (18, 6)], fill=(230, 180, 30), outline=(120, 90, 0))
for y in (8, 11, 14):
    d.line([(5, y), (15, y)], fill=(120, 90, 0))
buf = io.BytesIO()
img.save(buf, "JPEG", quality=90)
sys.stdout.buffer.write(buf.getvalue())
