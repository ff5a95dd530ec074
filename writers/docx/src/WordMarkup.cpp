#include "WordMarkup.h"

#include <cmath>
#include <cstdio>

#include "ooxml/KeywordTables.h"

namespace wml {

namespace {
constexpr XMLKeywordTable kTags = xmltable::WPMLTagNames;
constexpr XMLKeywordTable kAttrs = xmltable::WPMLAttributeValueNames;

long WriteAttr(CXMLWriter& writer, const Attr& a) {
    switch (a.kind) {
        case Attr::Number:
            return writer.AddAttributeValue(a.name, a.number, kAttrs, xmlprefix::w, xmlplace::Before, 0);
        case Attr::Keyword:
            return writer.AddAttributeValue(a.name, a.number, kAttrs, xmlprefix::w, xmlplace::Before, 1);
        case Attr::Text:
            return writer.AddAttributeText(a.name, a.text, a.length, kAttrs, xmlprefix::w, xmlplace::Before);
        case Attr::RelationshipId: {
            char text[40];
            int n = std::snprintf(text, sizeof text, "rId%lld", static_cast<long long>(a.number));
            return writer.AddAttributeText(a.name, text, n, kAttrs, xmlprefix::r, xmlplace::Before);
        }
    }
    return -1;
}
}  // namespace

long Open(CXMLWriter& writer, int16_t tag) {
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::Start, true);
}

long Close(CXMLWriter& writer, int16_t tag) {
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::End, true);
}

long Empty(CXMLWriter& writer, int16_t tag) {
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::Empty, true);
}

long Element(CXMLWriter& writer, int16_t tag, const Attr* attributes, long count, bool empty) {
    long err = writer.AddTag(tag, xmlprefix::w, kTags, empty ? xmltag::Empty : xmltag::Start, false);
    for (long k = 0; err == 0 && k < count; ++k) err = WriteAttr(writer, attributes[k]);
    if (err != 0) return err;
    return writer.CloseTag();
}

long Element(CXMLWriter& writer, int16_t tag, std::initializer_list<Attr> attributes, bool empty) {
    return Element(writer, tag, attributes.begin(), static_cast<long>(attributes.size()), empty);
}

long KeyVal(CXMLWriter& writer, int16_t tag, int16_t keyword) {
    return Element(writer, tag, {Attr::Key(wattr::val, keyword)});
}

long NumVal(CXMLWriter& writer, int16_t tag, int64_t value) {
    return Element(writer, tag, {Attr::Num(wattr::val, value)});
}

void HexColour(uint32_t colour, char out[7]) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int k = 5; k >= 0; --k, colour >>= 4) out[k] = kDigits[colour & 0xF];
    out[6] = '\0';
}

int64_t Whole(double value) {
    constexpr double kLimit = 2147483647.0;
    if (!std::isfinite(value)) return 0;
    if (value > kLimit) return static_cast<int64_t>(kLimit);
    if (value < -kLimit) return static_cast<int64_t>(-kLimit);
    return static_cast<int64_t>(value);
}

int64_t BorderEighths(long points, long hundredths) {
    const int64_t eighths =
        (static_cast<int64_t>(points) * 800 + static_cast<int64_t>(hundredths) * 8 + 50) / 100;
    return eighths < 2 ? 2 : eighths;
}

}  // namespace wml
