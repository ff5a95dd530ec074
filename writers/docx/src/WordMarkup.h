// Small element writers shared by the body, table and section writers:
// WordprocessingML elements and attributes named by their keyword-table
// indexes, always with the w prefix unless told otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "ooxml/XMLWriter.h"

namespace wtag {
// Entries of WPMLTagNames.
constexpr int16_t document = 0, body = 1, p = 3, pPr = 4, ind = 5, jc = 6, pBdr = 8, top = 9, bottom = 10,
                  left = 11, right = 12, tabs = 13, tab = 14, spacing = 15, sectPr = 16, cols = 17, col = 18,
                  headerReference = 19, footerReference = 20, pgMar = 21, pgSz = 22, type = 23, r = 24,
                  separator = 25, t = 26, continuationSeparator = 27, rPr = 28, b = 29, bCs = 30, i = 31,
                  iCs = 32, u = 33, color = 34, strike = 35, shadow = 37, rFonts = 38, sz = 39, szCs = 40,
                  vertAlign = 41, rSpacing = 42, br = 43, lastRenderedPageBreak = 44, caps = 45,
                  smallCaps = 46, outline = 47, bookmarkStart = 48, bookmarkEnd = 49, hyperlink = 50,
                  framePr = 61, textAlignment = 62, w = 63, pict = 64, hdr = 66, ftr = 67, footnotes = 70,
                  footnote = 71, endnotes = 72, endnote = 73, endnotePr = 74, footnoteReference = 76,
                  endnoteReference = 77, pos = 78, comments = 79, comment = 80, commentRangeStart = 81,
                  commentRangeEnd = 82, commentReference = 83, tbl = 84, tblPr = 85, tblStyle = 86, tblW = 87,
                  tblpPr = 88, tblBorders = 89, tblGrid = 91, gridCol = 92, tr = 93, tc = 94, tcPr = 95,
                  tcW = 96, tcBorders = 97, insideH = 98, insideV = 99, cellTop = 100, cellLeft = 101,
                  cellBottom = 102, cellRight = 103, vMerge = 104, gridSpan = 105, tblLayout = 106,
                  trPr = 107, trHeight = 108, shd = 109, tblInd = 110, vAlign = 111, kern = 112,
                  textDirection = 113;
}  // namespace wtag

namespace wattr {
// Entries of WPMLAttributeValueNames: attribute names and keyword values.
constexpr int16_t xmlns = 0, left = 18, right = 19, top = 20, bottom = 21, header = 22, footer = 23,
                  gutter = 24, num = 25, equalWidth = 26, hanging = 27, firstLine = 28, val = 29, center = 30,
                  both = 31, pos = 37, before = 38, after = 39, line = 40, lineRule = 41, autoValue = 42,
                  exact = 43, h = 44, w = 45, xmlSpace = 46, defaultValue = 47, even = 48, continuous = 49,
                  id = 50, preserve = 51, ascii = 52, hAnsi = 53, cs = 54, eastAsia = 55, subscript = 56,
                  superscript = 57, decimal = 58, single = 59, doubleValue = 60, space = 61, page = 62,
                  hint = 63, name = 69, anchor = 70, leader = 77, none = 78, hyphen = 79, dot = 80,
                  heavy = 81, hAnchor = 84, vAnchor = 85, lines = 86, dropCap = 87, drop = 88, text = 89,
                  wrap = 90, around = 91, baseline = 92, continuationSeparator = 93, separator = 94,
                  customMarkFollows = 96, sectEnd = 97, author = 98, initials = 99, type = 100, sz = 101,
                  color = 102, horzAnchor = 105, vertAnchor = 106, tblpX = 107, tblpY = 108, tableGrid = 109,
                  restart = 110, continueValue = 111, dxa = 112, fixed = 113, fill = 114, clear = 115,
                  margin = 116, btLr = 117, tbRl = 118;
}  // namespace wattr

namespace wml {

// One attribute: a number, a keyword of WPMLAttributeValueNames or a text
// (escaped when written).
struct Attr {
    enum Kind : uint8_t { Number, Keyword, Text, RelationshipId };
    int16_t name;
    Kind kind;
    int64_t number;
    const char* text;
    long length;

    static Attr Num(int16_t n, int64_t v) { return {n, Number, v, nullptr, 0}; }
    static Attr Key(int16_t n, int16_t keyword) { return {n, Keyword, keyword, nullptr, 0}; }
    static Attr Txt(int16_t n, const char* t, long len) { return {n, Text, 0, t, len}; }
    // r:id = "rId" and the number.
    static Attr Rel(int64_t v) { return {wattr::id, RelationshipId, v, nullptr, 0}; }
};

long Open(CXMLWriter& writer, int16_t tag);
long Close(CXMLWriter& writer, int16_t tag);
long Empty(CXMLWriter& writer, int16_t tag);
// The start tag of a w:t that keeps its spaces (xml:space="preserve").
long OpenText(CXMLWriter& writer);
// The element with its attributes, as an empty element or a start tag.
long Element(CXMLWriter& writer, int16_t tag, std::initializer_list<Attr> attributes, bool empty = true);
long Element(CXMLWriter& writer, int16_t tag, const Attr* attributes, long count, bool empty = true);
// An empty element with w:val = keyword.
long KeyVal(CXMLWriter& writer, int16_t tag, int16_t keyword);
// An empty element with w:val = number.
long NumVal(CXMLWriter& writer, int16_t tag, int64_t value);
// Six upper-case hexadecimal digits of the colour's low 24 bits; out holds 7.
void HexColour(uint32_t colour, char out[7]);

// A measure from the model as a whole number, truncated toward zero: a value
// that is not finite is 0, one beyond the 32-bit range the schema's measures
// take is held at its end.
int64_t Whole(double value);
// Border widths in eighths of a point from whole points and hundredths; a
// line that is drawn at all is at least 2 (a quarter point).
int64_t BorderEighths(long points, long hundredths = 0);

}  // namespace wml
