/*
 * Writes WordprocessingML elements and attributes into a CXMLWriter, using strings prepared from
 * the keyword tables. The first lookup builds those strings, and later calls share them unchanged.
 * Each writer function takes the prepared form where its index has one and otherwise calls the
 * writer's table-driven methods. An element with attributes is written as an unfinished start tag,
 * then its attributes, then CloseTag; callers end what they open with Close. Zero means success,
 * and the first error stops the element. The last functions turn model colours and measures into
 * values fit for attributes.
 */
#include "WordMarkup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ooxml/KeywordTables.h"

namespace wml {

namespace {
constexpr XMLKeywordTable kTags = xmltable::WPMLTagNames;
constexpr XMLKeywordTable kAttrs = xmltable::WPMLAttributeValueNames;

// Every element of kTags with the w prefix as a whole start, end and empty
// tag, and every attribute of kAttrs as its head (blank, w:name, '="'),
// made once from the tables: the body writes several tags per run, and each
// was assembled from its table entries, piece by piece. An index the table
// does not hold keeps empty forms, and goes the long way, to its error.
struct TagForms {
    // The three are filled together, so an empty start is enough to mark an index without an
    // entry, and FormsOf tests no other.
    std::string start, end, empty;
};

struct Forms {
    // Both vectors are indexed by keyword-table index, gaps included, so a tag or attribute
    // constant can be used directly as the position.
    std::vector<TagForms> tags;
    std::vector<std::string> heads;
    std::string textStart;  // <w:t xml:space="preserve">
};

const Forms& MadeForms() {
    // A function-local static is built once, on the first call, even with several threads. Nothing
    // changes it afterwards, so the pointers that FormsOf and HeadOf return into it stay valid.
    static const Forms forms = [] {
        Forms all;
        const std::string prefix = xmlprefix::Name(xmlprefix::w);
        long count = 0;
        ooxml_keywords::Table(kTags, &count);
        // The max keeps a negative count from turning into a huge size; the loop below then does
        // not run either.
        all.tags.resize(static_cast<size_t>(std::max(count, 0L)));
        for (long k = 0; k < count; ++k) {
            const std::string_view name = ooxml_keywords::LookupView(kTags, k);
            if (name.data() == nullptr) continue;
            const std::string qualified = prefix + ":" + std::string(name);
            all.tags[static_cast<size_t>(k)] = {"<" + qualified + ">", "</" + qualified + ">",
                                                "<" + qualified + "/>"};
        }
        ooxml_keywords::Table(kAttrs, &count);
        all.heads.resize(static_cast<size_t>(std::max(count, 0L)));
        for (long k = 0; k < count; ++k) {
            const std::string_view name = ooxml_keywords::LookupView(kAttrs, k);
            if (name.data() != nullptr)
                all.heads[static_cast<size_t>(k)] = " " + prefix + ":" + std::string(name) + "=\"";
        }
        // As AddTag, AddAttributeValue (no prefix, a keyword) and CloseTag
        // write it.
        const std::string_view t = ooxml_keywords::LookupView(kTags, wtag::t);
        const std::string_view space = ooxml_keywords::LookupView(kAttrs, wattr::xmlSpace);
        const std::string_view preserve = ooxml_keywords::LookupView(kAttrs, wattr::preserve);
        // If one of the three names is missing, textStart stays empty, which is what sends
        // OpenText to the table-driven calls.
        if (t.data() != nullptr && space.data() != nullptr && preserve.data() != nullptr)
            all.textStart = "<" + prefix + ":" + std::string(t) + " " + std::string(space) + "=\"" +
                            std::string(preserve) + "\">";
        return all;
    }();
    return forms;
}

// Returns null both for an index outside the table and for one without an entry, so callers need a
// single test before they fall back.
const TagForms* FormsOf(int16_t tag) {
    const Forms& forms = MadeForms();
    if (tag < 0 || static_cast<size_t>(tag) >= forms.tags.size()) return nullptr;
    const TagForms& f = forms.tags[static_cast<size_t>(tag)];
    return f.start.empty() ? nullptr : &f;
}

const std::string* HeadOf(int16_t name) {
    const Forms& forms = MadeForms();
    if (name < 0 || static_cast<size_t>(name) >= forms.heads.size()) return nullptr;
    const std::string& head = forms.heads[static_cast<size_t>(name)];
    return head.empty() ? nullptr : &head;
}

long Append(CXMLWriter& writer, std::string_view text) {
    return writer.AppendBytes(text.data(), static_cast<long>(text.size()));
}

// A head already ends with the opening quote, so what remains is the value and the closing quote.
// The checks for a fallback come before the first append; otherwise the attribute's name could be
// written twice.
long WriteAttr(CXMLWriter& writer, const Attr& a) {
    switch (a.kind) {
        case Attr::Number: {
            const std::string* head = HeadOf(a.name);
            if (head == nullptr)
                return writer.AddAttributeValue(a.name, a.number, kAttrs, xmlprefix::w, xmlplace::Before, 0);
            // A 64-bit number needs at most 20 characters with its sign, which leaves room for the
            // quote. For 720, n goes from 3 to 4 and the digits and quote leave in one call.
            char digits[40];
            long n = CXMLWriter::FormatInteger(a.number, digits);
            digits[n++] = '"';
            long err = Append(writer, *head);
            return err != 0 ? err : writer.AppendBytes(digits, n);
        }
        case Attr::Keyword: {
            const std::string* head = HeadOf(a.name);
            // The value is an index too, looked up in the same table as the attribute name.
            const std::string_view value = ooxml_keywords::LookupView(kAttrs, static_cast<long>(a.number));
            if (head == nullptr || value.data() == nullptr)
                return writer.AddAttributeValue(a.name, a.number, kAttrs, xmlprefix::w, xmlplace::Before, 1);
            long err = Append(writer, *head);
            if (err == 0 && !value.empty()) err = Append(writer, value);
            return err != 0 ? err : writer.AppendBytes("\"", 1);
        }
        case Attr::Text:
            return writer.AddAttributeText(a.name, a.text, a.length, kAttrs, xmlprefix::w, xmlplace::Before);
        case Attr::RelationshipId: {
            // This is the one kind written with the r prefix; number 7 becomes rId7. The longest
            // result, with its terminator, takes 24 of the 40 bytes.
            char text[40];
            int n = std::snprintf(text, sizeof text, "rId%lld", static_cast<long long>(a.number));
            return writer.AddAttributeText(a.name, text, n, kAttrs, xmlprefix::r, xmlplace::Before);
        }
    }
    // Reached only by a kind that is none of the four enumerators.
    return -1;
}
}  // namespace

long Open(CXMLWriter& writer, int16_t tag) {
    if (const TagForms* f = FormsOf(tag)) return writer.AppendTag(f->start, xmltag::Start);
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::Start, true);
}

long Close(CXMLWriter& writer, int16_t tag) {
    if (const TagForms* f = FormsOf(tag)) return writer.AppendTag(f->end, xmltag::End);
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::End, true);
}

long Empty(CXMLWriter& writer, int16_t tag) {
    if (const TagForms* f = FormsOf(tag)) return writer.AppendTag(f->empty, xmltag::Empty);
    return writer.AddTag(tag, xmlprefix::w, kTags, xmltag::Empty, true);
}

long OpenText(CXMLWriter& writer) {
    const std::string& start = MadeForms().textStart;
    if (!start.empty()) return writer.AppendTag(start, xmltag::Start);
    // The tag is left unfinished (last argument false) so that the space attribute can still go
    // in; CloseTag then ends it.
    long err = writer.AddTag(wtag::t, xmlprefix::w, kTags, xmltag::Start, false);
    if (err == 0)
        err = writer.AddAttributeValue(wattr::xmlSpace, static_cast<int64_t>(wattr::preserve), kAttrs,
                                       xmlprefix::None, xmlplace::NameOnly, 1);
    return err != 0 ? err : writer.CloseTag();
}

// With empty false the element stays open and the caller has to end it with Close. The start form
// serves both kinds: its last character is cut off, and CloseTag supplies the ending. After an
// error the tag is left unfinished.
long Element(CXMLWriter& writer, int16_t tag, const Attr* attributes, long count, bool empty) {
    const XMLTagKind kind = empty ? xmltag::Empty : xmltag::Start;
    const TagForms* f = FormsOf(tag);
    // The start tag without its '>': the head CloseTag ends.
    long err = f != nullptr
                   ? writer.AppendTag(std::string_view(f->start).substr(0, f->start.size() - 1), kind)
                   : writer.AddTag(tag, xmlprefix::w, kTags, kind, false);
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

// Digits are filled from the right, taking the lowest four bits each time. After six rounds the
// top byte is left over and ignored: 0x80FF8000 gives FF8000.
void HexColour(uint32_t colour, char out[7]) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int k = 5; k >= 0; --k, colour >>= 4) out[k] = kDigits[colour & 0xF];
    out[6] = '\0';
}

int64_t Whole(double value) {
    constexpr double kLimit = 2147483647.0;
    // Converting a double that is not finite or does not fit is undefined in C++, so these tests
    // must precede the cast. The limits are symmetric: 3e9 gives 2147483647 and -3e9 gives
    // -2147483647, while -1.9 gives -1.
    if (!std::isfinite(value)) return 0;
    if (value > kLimit) return static_cast<int64_t>(kLimit);
    if (value < -kLimit) return static_cast<int64_t>(-kLimit);
    return static_cast<int64_t>(value);
}

// Works in hundredths of an eighth, and the 50 rounds to the nearest for positive widths. 0 points
// and 75 hundredths: 600 + 50 = 650, giving 6. A width of zero also comes back as 2, so callers
// must decide beforehand whether there is a line.
int64_t BorderEighths(long points, long hundredths) {
    const int64_t eighths =
        (static_cast<int64_t>(points) * 800 + static_cast<int64_t>(hundredths) * 8 + 50) / 100;
    return eighths < 2 ? 2 : eighths;
}

}  // namespace wml
