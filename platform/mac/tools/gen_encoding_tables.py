#!/usr/bin/python3
"""Writes src/encoding_tables.inc: byte -> UTF-16 tables of the 8-bit Mac
encodings that iconv lacks (or maps in an older form), taken from Python's
standard codecs, and of Mac Hebrew, Symbol, Dingbats, Devanagari, Gurmukhi
and Gujarati, which Python lacks too and which are given below from the
public vendor mapping tables, and one table for the scripts that have no
published mapping. Run it
again only to change the list; the output is checked in.

The tables hold one UTF-16 unit per byte. Where the vendor tables map a
byte to a sequence, the sequence's character is kept and the marks that
only serve a round trip are dropped: Hebrew's right-left copies of ASCII
punctuation and digits (0xA0-0xBF, 0xFB-0xFF) give the plain characters,
qamats qatan (0xDE) gives qamats, Symbol's sans-serif registered,
copyright and trade mark signs (0xE2-0xE4) give the plain signs. Encoding
such a character gives the lowest byte that carries it. Hebrew's lamed
holam ligature (0xC0) keeps the single private-use character of the older
vendor table, so that it still converts back to its byte."""
import os
import sys


def controls_and_ascii():
    return list(range(0x80)) + [None] * 0x80


def mac_hebrew():
    t = controls_and_ascii()
    roman = bytes(range(0x80, 0xA0)).decode("mac_roman")
    for i, ch in enumerate(roman):
        t[0x80 + i] = ord(ch)
    t[0x81] = 0xFB1F  # Yiddish yod yod patah
    for b in range(0xA0, 0xC0):  # right-left copies of 0x20-0x3F
        t[b] = b - 0x80
    t[0xA6] = 0x20AA  # new sheqel sign
    t[0xA8], t[0xA9] = 0x29, 0x28  # the right-left parentheses face the other way
    t[0xC0:0xE0] = [
        0xF89A, 0x201E, 0xF89B, 0xF89C, 0xF89D, 0xF89E, 0x05BC, 0xFB4B,
        0xFB35, 0x2026, 0x00A0, 0x05B8, 0x05B7, 0x05B5, 0x05B6, 0x05B4,
        0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0xFB2A, 0xFB2B,
        0x05BF, 0x05B0, 0x05B2, 0x05B1, 0x05BB, 0x05B9, 0x05B8, 0x05B3,
    ]
    for b in range(0xE0, 0xFB):  # alef to tav
        t[b] = 0x05D0 + (b - 0xE0)
    t[0xFB:0x100] = [0x7D, 0x5D, 0x7B, 0x5B, 0x7C]
    return t


def mac_symbol():
    t = list(range(0x20)) + [None] * 0xE0
    t[0x7F] = 0x7F
    t[0x20:0x7F] = [
        0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220D,
        0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
        0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
        0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
        0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393,
        0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
        0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9,
        0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
        0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
        0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF,
        0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
        0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C,
    ]
    t[0xA0:0xFF] = [
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
        0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
        0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
        0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5,
        0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
        0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
        0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5,
        0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
        0x25CA, 0x3008, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
        0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
        0xF8FF, 0x3009, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
        0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD,
    ]
    return t


def mac_dingbats():
    t = list(range(0x20)) + [None] * 0xE0
    t[0x7F] = 0x7F
    t[0x20] = 0x20
    for b in range(0x21, 0x7F):  # the dingbats block in order, with holes
        t[b] = 0x2700 + (b - 0x20)
    for b, u in {0x25: 0x260E, 0x2A: 0x261B, 0x2B: 0x261E, 0x48: 0x2605, 0x6C: 0x25CF,
                 0x6E: 0x25A0, 0x73: 0x25B2, 0x74: 0x25BC, 0x75: 0x25C6, 0x77: 0x25D7}.items():
        t[b] = u  # characters that Unicode has outside the block
    for b in range(0x80, 0x8E):  # ornamental brackets
        t[b] = 0x2768 + (b - 0x80)
    for b in range(0xA1, 0xA8):
        t[b] = 0x2761 + (b - 0xA1)
    t[0xA8:0xAC] = [0x2663, 0x2666, 0x2665, 0x2660]
    for b in range(0xAC, 0xB6):  # circled digits one to ten
        t[b] = 0x2460 + (b - 0xAC)
    for b in range(0xB6, 0xD5):
        t[b] = 0x2776 + (b - 0xB6)
    t[0xD5:0xD8] = [0x2192, 0x2194, 0x2195]
    for b in range(0xD8, 0xF0):
        t[b] = 0x2798 + (b - 0xD8)
    for b in range(0xF1, 0xFF):
        t[b] = 0x27B1 + (b - 0xF1)
    return t


# Mac Devanagari, Gurmukhi and Gujarati follow ISCII-91 from 0xA1 on, with
# punctuation of their own at 0x80-0x8A and 0x90-0x94; Gurmukhi and Gujarati
# take Devanagari's letters in their own blocks, less the ones they lack.
# Each byte gives its single-byte character: the pairs that the vendor
# tables map specially (a byte followed by nukta or a second halant) give
# their two characters one after the other.
DEVANAGARI_ISCII = (
    [0x0901, 0x0902, 0x0903, 0x0905, 0x0906, 0x0907, 0x0908, 0x0909,  # A1
     0x090A, 0x090B, 0x090E, 0x090F, 0x0910, 0x090D, 0x0912, 0x0913,  # A9
     0x0914, 0x0911]                                                  # B1
    + list(range(0x0915, 0x0930))                                     # B3-CD
    + [0x095F, 0x0930, 0x0931, 0x0932, 0x0933, 0x0934, 0x0935, 0x0936,  # CE
       0x0937, 0x0938, 0x0939, 0x200E, 0x093E, 0x093F, 0x0940, 0x0941,  # D6
       0x0942, 0x0943, 0x0946, 0x0947, 0x0948, 0x0945, 0x094A, 0x094B,  # DE
       0x094C, 0x0949, 0x094D, 0x093C, 0x0964]                          # E6-EA
)
assert len(DEVANAGARI_ISCII) == 0xEB - 0xA1


def mac_indic(block, lacking, extras):
    t = controls_and_ascii()
    t[0x80:0x8B] = [0x00D7, 0x2212, 0x2013, 0x2014, 0x2018, 0x2019, 0x2026, 0x2022,
                    0x00A9, 0x00AE, 0x2122]
    for b, u in enumerate(DEVANAGARI_ISCII, 0xA1):
        # The invisible consonant and the danda are the same in every script.
        if b not in lacking:
            t[b] = u if u in (0x200E, 0x0964) else u - 0x0900 + block
    for b in range(0xF1, 0xFB):  # digits
        t[b] = block + 0x66 + (b - 0xF1)
    for b, u in extras.items():
        t[b] = u
    return t


def mac_unpublished():
    """Scripts that have no published mapping: ASCII as it is, and any
    other byte as the replacement character, so that text in them keeps
    its length and its ASCII."""
    t = controls_and_ascii()
    for b in range(0x80, 0x100):
        t[b] = 0xFFFD
    return t


OWN_TABLES = [  # (TextEncoding base, name, table)
    (5, "mac_hebrew", mac_hebrew()),
    (33, "mac_symbol", mac_symbol()),
    (34, "mac_dingbats", mac_dingbats()),
    (9, "mac_devanagari", mac_indic(0x0900, (), {0x90: 0x0965, 0x91: 0x0970})),
    (10, "mac_gurmukhi", mac_indic(0x0A00, (0xA1, 0xA3, 0xAA, 0xAB, 0xAE, 0xAF, 0xB2, 0xC7, 0xCE, 0xD0,
                                            0xD2, 0xD3, 0xD6, 0xDF, 0xE0, 0xE3, 0xE4, 0xE7),
                                   {0x90: 0x0A71, 0x91: 0x0A5C, 0x92: 0x0A73, 0x93: 0x0A72, 0x94: 0x0A74})),
    (11, "mac_gujarati", mac_indic(0x0A80, (0xAB, 0xAF, 0xC7, 0xCE, 0xD0, 0xD3, 0xE0, 0xE4),
                                   {0x90: 0x0965})),
    (12, "mac_unpublished", mac_unpublished()),
]
# Scripts that share the table of scripts without a published mapping.
UNPUBLISHED = [13, 14, 15, 16, 17, 18, 19, 20, 22, 23, 24, 26, 27, 28, 30, 31]

TABLES = [  # (TextEncoding base, codec)
    (0, "mac_roman"),
    (4, "mac_arabic"),
    (6, "mac_greek"),
    (29, "mac_latin2"),
    (35, "mac_turkish"),
    (36, "mac_croatian"),
    (37, "mac_iceland"),
    (38, "mac_romanian"),
    (0x8C, "mac_farsi"),
]

out = ["// Generated by tools/gen_encoding_tables.py; do not edit.",
       "// Byte -> UTF-16 unit; 0xFFFF marks a byte without a character.", ""]
for base, codec in TABLES:
    units = []
    for b in range(256):
        try:
            s = bytes([b]).decode(codec)
            units.append(ord(s) if len(s) == 1 and ord(s) < 0x10000 else 0xFFFF)
        except UnicodeDecodeError:
            units.append(0xFFFF)
    out.append("static const uint16_t k_%s[256] = {" % codec)
    for i in range(0, 256, 8):
        out.append("    " + ", ".join("0x%04X" % u for u in units[i:i + 8]) + ",")
    out.append("};")
for base, name, table in OWN_TABLES:
    assert len(table) == 256
    units = [0xFFFF if u is None else u for u in table]
    out.append("static const uint16_t k_%s[256] = {" % name)
    for i in range(0, 256, 8):
        out.append("    " + ", ".join("0x%04X" % u for u in units[i:i + 8]) + ",")
    out.append("};")
out.append("")
out.append("static const struct { uint32_t base; const uint16_t* table; } k_byte_tables[] = {")
for base, codec in TABLES:
    out.append("    {0x%X, k_%s}," % (base, codec))
for base, name, _ in OWN_TABLES:
    out.append("    {0x%X, k_%s}," % (base, name))
for base in UNPUBLISHED:
    out.append("    {0x%X, k_mac_unpublished}," % base)
out.append("};")
here = os.path.dirname(os.path.abspath(__file__))
with open(os.path.join(here, "..", "src", "encoding_tables.inc"), "w") as f:
    f.write("\n".join(out) + "\n")
