# Name prefixes of symbol fonts: 128-byte entries, each a length-prefixed name.
import sys

names = [b"Symbol", b"OpenSymbol", b"Wingdings", b"Webdings", b"Zapf Dingbats", b"ZapfDingbats", b"Dingbats",
         b"Marlett", b"MT Extra"]
out = b""
for n in names:
    out += (bytes([len(n)]) + n).ljust(128, b"\0")
sys.stdout.buffer.write(out)
