/*
 * Builds XML text in one growing host handle, taking element, attribute and value names from
 * keyword tables by index. A tag is either written whole, or opened by AddTag with close false,
 * followed by attributes and ended by CloseTag, which relies on the kind that AddTag stored in
 * m_lastKind. Attributes can also be gathered as entries with their own value blocks and written
 * in one go by WriteTagWithAttribute, which frees those blocks. Writing goes through room checks
 * that may move the text block, so *m_text has to be read again after each of them. Errors come
 * back as nonzero codes, and text written before an error stays in the handle. ToString copies the
 * result out and empties the writer.
 */
#include "ooxml/XMLWriter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "frame/host_selectors.h"
#include "ooxml/XMLEscape.h"

const char kXMLDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

namespace xmlprefix {
namespace {
// The position in this list is the prefix number, so an entry put in the middle would renumber
// those after it. Number 3 gives "w", and 0 stands for no prefix.
const char* const kPrefixes[] = {
    nullptr, "a",   "p",   "w",   "x",   "xml",   "r",   "vt",  "cp",  "dc",  "dcterms", "dcmitype",
    "xsi",   "ve",  "mc",  "o",   "m",   "v",     "wp",  "w10", "w14", "wne", "wp14",    "wps",
    "wpg",   "wpc", "wpi", "pic", "xdr", "idPkg", "key", "sfa", "sf",  "sl",  "ls",
};
// Ties the list to the limit of 34 in Name and to the array of 35 in PrefixView.
static_assert(sizeof(kPrefixes) / sizeof(kPrefixes[0]) == 35);
}  // namespace

const char* Name(long prefix) {
    if (prefix < 1 || prefix > 34) return nullptr;
    return kPrefixes[prefix];
}
}  // namespace xmlprefix

namespace {
// The prefix text with its length; empty for none.
std::string_view PrefixView(long prefix) {
    // Built on the first call, so the length of each prefix is measured once and not for every
    // tag.
    static const auto views = [] {
        std::array<std::string_view, 35> all{};
        for (long i = 1; i < 35; i++) all[static_cast<size_t>(i)] = xmlprefix::Name(i);
        return all;
    }();
    if (prefix < 1 || prefix > 34) return {};
    return views[static_cast<size_t>(prefix)];
}

char* Put(char* out, std::string_view text) {
    // An empty view (no prefix) may have no data at all.
    if (!text.empty()) std::memcpy(out, text.data(), text.size());
    return out + text.size();
}
}  // namespace

namespace {
// Room kept free after each step, and the growth steps.
constexpr int64_t kInitialCapacity = 500;
constexpr int64_t kGrowStep = 500;
// AppendCopy grows the text when 100 bytes or fewer would be left after the value.
constexpr int64_t kValueSlack = 100;
// Returned when a table has no entry for an index. Bad arguments give the same -1.
constexpr long kNotAKeyword = -1;
}  // namespace

// Frees through the host, so the host callback must still work at this point. After Dispose the
// handle is null and nothing is left to do.
CXMLWriter::~CXMLWriter() {
    if (m_text) m_wrapper.DisposeHandle(&m_text);
}

// Forgets the current handle without freeing it, so it belongs before the first text or after
// Dispose.
long CXMLWriter::Initialize(CWrapper wrapper) {
    m_wrapper = wrapper;
    m_text = nullptr;
    m_capacity = 0;
    m_length = 0;
    m_lastKind = 0;
    return 0;
}

// Keeps the handle but shrinks it to nothing. With a capacity of 0 the next MakeRoom grows it by
// kGrowStep, and later text starts at the beginning.
long CXMLWriter::Reinitialize() {
    m_length = 0;
    m_capacity = 0;
    m_lastKind = 0;
    if (!m_text) return 0;
    long size = 0;
    return m_wrapper.SetHandleSize(m_text, &size);
}

// The fields are cleared even if the host reports an error, so the handle is not given back twice.
long CXMLWriter::Dispose() {
    long err = 0;
    if (m_text) err = m_wrapper.DisposeHandle(&m_text);
    m_text = nullptr;
    m_capacity = 0;
    m_length = 0;
    return err;
}

// m_capacity changes only after the host has agreed, so a failed growth leaves the old size and
// text in use.
long CXMLWriter::GrowTo(int64_t capacity) {
    long size = static_cast<long>(capacity);
    long err = m_wrapper.SetHandleSize(m_text, &size);
    if (err != 0) return err;
    m_capacity = capacity;
    return 0;
}

// On success at least kKeepFree bytes and at least the whole piece are free. A piece of 0 makes
// the handle if there is none and restores the reserve. For a capacity of 500, a length of 400 and
// a piece of 1000, the first growth gives 1000 with 600 free, and the second adds 1000 more, for
// 2000.
long CXMLWriter::MakeRoom(int64_t piece) {
    if (!m_text) {
        // A first piece larger than 500 bytes sets the size itself, so it needs no second host
        // call just to fit.
        int64_t first = std::max(kInitialCapacity, piece);
        long err = m_wrapper.NewHandle(&m_text, static_cast<long>(first));
        if (err != 0) {
            m_text = nullptr;
            return err;
        }
        m_capacity = first;
    }
    // Growth by half again: a part of megabytes grew 500 bytes at a time,
    // a host call each.
    const int64_t step = std::max(kGrowStep, m_capacity / 2);
    if (m_capacity - m_length < kKeepFree) {
        long err = GrowTo(m_capacity + step);
        if (err != 0) return err;
    }
    if (piece > m_capacity - m_length) {
        long err = GrowTo(m_capacity + std::max(piece, step));
        if (err != 0) return err;
    }
    return 0;
}

long CXMLWriter::AppendSlow(const char* bytes, int64_t length) {
    // The same conditions that make MakeRoom act, tested first so that a piece that fits costs no
    // further call.
    if (m_text == nullptr || m_capacity - m_length < kKeepFree || length > m_capacity - m_length) {
        long err = MakeRoom(length);
        if (err != 0) return err;
    }
    if (length > 0) {
        std::memcpy(*m_text + m_length, bytes, static_cast<size_t>(length));
        m_length += length;
    }
    return 0;
}

// Values are copied into an existing text only; the first tag of a part
// makes the handle.
long CXMLWriter::AppendCopy(const char* bytes, int64_t length) {
    if (length < 0) return -1;
    // With a capacity of 1000, a length of 850 and a value of 60, only 90 bytes would be left, so
    // the capacity grows by 100 to 1100.
    if (!m_text || m_capacity - m_length - length <= kValueSlack) {
        long err = GrowTo(m_capacity + std::max(length, kValueSlack));
        if (err != 0) return err;
    }
    if (length > 0) {
        std::memcpy(*m_text + m_length, bytes, static_cast<size_t>(length));
        m_length += length;
    }
    return 0;
}

long CXMLWriter::AppendBytesSlow(const char* bytes, long length) {
    if (length < 0) return -1;
    // An empty piece still makes the handle and the reserve, so later calls find a text to work
    // on.
    if (!bytes || length == 0) return MakeRoom(0);
    return Append(bytes, length);
}

// The bytes go in unchanged, without escaping, so the handle must hold finished XML. A null handle
// adds nothing and is no error.
long CXMLWriter::AppendHandle(char** handle) {
    if (!handle) return 0;
    long size = m_wrapper.GetHandleSize(handle);
    long err = MakeRoom(size);
    if (err != 0) return err;
    if (size > 0) {
        std::memcpy(*m_text + m_length, *handle, static_cast<size_t>(size));
        m_length += size;
    }
    return 0;
}

// Copies count bytes, or with a count of 0 the whole handle or the part before its first NUL. For
// the five bytes "ab", NUL, "cd", a count of 0 copies 2 bytes, or 5 with whole set, and a count of
// 9 is cut to 5. Nothing is escaped here.
long CXMLWriter::AddValue(char** handle, uint8_t whole, int64_t count) {
    if (!handle) return m_text ? 0 : tv_err::kBadBlock;
    long size = m_wrapper.GetHandleSize(handle);
    int64_t n = count;
    if (n == 0) {
        if (whole) {
            n = size;
        } else {
            const void* nul = std::memchr(*handle, 0, static_cast<size_t>(size));
            n = nul ? static_cast<const char*>(nul) - *handle : size;
        }
    }
    // Never read beyond the handle, whatever the caller asked for.
    n = std::min<int64_t>(n, size);
    if (n < 0) return -1;
    // The copy may move the text handle but not the value handle.
    return AppendCopy(*handle, n);
}

// *name is set to null when the entry is missing, so a caller can test either the name or the
// result.
long CXMLWriter::MapKeywordWithStringConstants(int64_t index, const char** name, XMLKeywordTable table) {
    const char* entry = ooxml_keywords::Lookup(table, static_cast<long>(index));
    if (name) *name = entry;
    return entry ? 0 : kNotAKeyword;
}

// With close false the tag stays open for attributes and CloseTag ends it. With close true the tag
// is complete and CloseTag must not follow.
long CXMLWriter::AddTag(int16_t index, XMLNamespacePrefix prefix, XMLKeywordTable table, XMLTagKind kind,
                        bool close) {
    if (kind != xmltag::Start && kind != xmltag::Empty && kind != xmltag::End) return -1;
    const bool end = kind == xmltag::End;
    const std::string_view p = PrefixView(prefix);
    const std::string_view name = ooxml_keywords::LookupView(table, index);
    long err = 0;
    // A missing entry has null data. Testing for an empty view would also catch an entry that
    // exists but has no characters.
    if (name.data() == nullptr) {
        // The tag's head is written before the name is found wanting.
        if ((err = MakeRoom(0)) != 0) return err;
        m_lastKind = kind;
        if ((err = Append(end ? "</" : "<", end ? 2 : 1)) != 0) return err;
        if (!p.empty() &&
            ((err = Append(p.data(), static_cast<int64_t>(p.size()))) != 0 || (err = Append(":", 1)) != 0))
            return err;
        return kNotAKeyword;
    }
    // The whole tag in one piece: this is the call of every element.
    const size_t closing = !close ? 0 : kind == xmltag::Empty ? 2 : 1;
    // Must match the bytes written below exactly. "<v:shape" left open counts 1 + 2 + 5 = 8, and
    // an end tag "</v:shape>" counts 2 + 2 + 5 + 1 = 10.
    const size_t n = (end ? 2 : 1) + (p.empty() ? 0 : p.size() + 1) + name.size() + closing;
    char* out = Room(static_cast<int64_t>(n), &err);
    if (out == nullptr) return err;
    // Set only after the room is there, so a failed call leaves the kind of the previous tag.
    m_lastKind = kind;
    *out++ = '<';
    if (end) *out++ = '/';
    if (!p.empty()) {
        out = Put(out, p);
        *out++ = ':';
    }
    out = Put(out, name);
    if (closing == 2) *out++ = '/';
    if (closing > 0) *out = '>';
    m_length += static_cast<int64_t>(n);
    return 0;
}

// Ends the tag that AddTag left open, with the ending that suits its kind. After a reset
// m_lastKind is 0 and nothing is written.
long CXMLWriter::CloseTag() {
    long err = MakeRoom(0);
    if (err != 0) return err;
    if (m_lastKind == xmltag::Empty) return Append("/>", 2);
    if (m_lastKind == xmltag::Start || m_lastKind == xmltag::End) return Append(">", 1);
    return 0;
}

// Writes the start tag, the value and the end tag. A null value gives an element without content,
// and without whole the value ends at its first NUL.
long CXMLWriter::WriteTagWithValue(int16_t index, char** value, XMLKeywordTable table,
                                   XMLNamespacePrefix prefix, uint8_t whole) {
    long err = AddTag(index, prefix, table, xmltag::Start, true);
    if (err != 0) return err;
    if (value) {
        long size = m_wrapper.GetHandleSize(value);
        long n = size;
        if (!whole && size > 0) {
            const void* nul = std::memchr(*value, 0, static_cast<size_t>(size));
            if (nul) n = static_cast<long>(static_cast<const char*>(nul) - *value);
        }
        if ((err = AppendValueText(size > 0 ? *value : nullptr, n, false)) != 0) return err;
    }
    return AddTag(index, prefix, table, xmltag::End, true);
}

// Text that needs no change is copied as it is. Otherwise the result is measured first, room is
// made for it, and it is written straight into the handle without a temporary copy.
long CXMLWriter::AppendValueText(const char* text, long length, bool attribute) {
    if (!text || length <= 0) return 0;
    const auto context = attribute ? xmlescape::Context::Attribute : xmlescape::Context::Text;
    const auto n = static_cast<std::size_t>(length);
    if (!xmlescape::NeedsSanitize(text, n, context))
        return m_text ? AppendCopy(text, length) : Append(text, length);
    std::size_t sanitized = xmlescape::SanitizedLength(text, n, context);
    long err = MakeRoom(static_cast<int64_t>(sanitized));
    if (err != 0) return err;
    // *m_text is read only now, because MakeRoom may have moved the block.
    m_length += static_cast<int64_t>(xmlescape::SanitizeInto(text, n, context, *m_text + m_length));
    return 0;
}

// Digits and a minus sign need no escaping, so they are appended directly. The number 7 in an
// element x gives "<x>7</x>".
long CXMLWriter::WriteTagWithValue(int16_t index, int64_t number, XMLKeywordTable table,
                                   XMLNamespacePrefix prefix) {
    char digits[32];
    long n = FormatInteger(number, digits);
    long err = AddTag(index, prefix, table, xmltag::Start, true);
    if (err != 0) return err;
    if ((err = Append(digits, n)) != 0) return err;
    return AddTag(index, prefix, table, xmltag::End, true);
}

// Stops after the opening quote. The caller adds the value and must write the closing quote
// itself.
long CXMLWriter::AppendAttributeHead(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix,
                                     int16_t placement) {
    return AppendAttribute(name, table, prefix, placement, {}, false);
}

// Writes the attribute as one piece, so a missing name or a failed growth leaves no part of it
// behind. The value is not escaped here and must be fit for an attribute already. With closed
// false the value is left open at its end.
long CXMLWriter::AppendAttribute(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix,
                                 int16_t placement, std::string_view value, bool closed) {
    const std::string_view nameText = ooxml_keywords::LookupView(table, name);
    if (nameText.data() == nullptr) return kNotAKeyword;
    const std::string_view p = PrefixView(prefix);
    // Before gives "o:shadow" and After gives "xmlns:w". Without a prefix, or with another
    // placement, the name stands alone.
    const bool before = placement == xmlplace::Before && !p.empty();
    const bool after = placement == xmlplace::After && !p.empty();
    // " ", the prefixed name, "=\"", the value and the closing quote.
    const size_t n =
        1 + (before || after ? p.size() + 1 : 0) + nameText.size() + 2 + value.size() + (closed ? 1 : 0);
    long err = 0;
    char* out = Room(static_cast<int64_t>(n), &err);
    if (out == nullptr) return err;
    *out++ = ' ';
    if (before) {
        out = Put(out, p);
        *out++ = ':';
    }
    out = Put(out, nameText);
    if (after) {
        *out++ = ':';
        out = Put(out, p);
    }
    *out++ = '=';
    *out++ = '"';
    out = Put(out, value);
    if (closed) *out = '"';
    m_length += static_cast<int64_t>(n);
    return 0;
}

// Writes one prepared entry and leaves its value block to the caller. The block's length is asked
// of the host, so the value must be a host pointer block and needs no closing NUL unless another
// reader wants one.
long CXMLWriter::AppendAttribute(const AttributeValue& attribute) {
    // Look the value keyword up before writing anything, so that a bad
    // entry leaves no half-written attribute.
    const char* keyword = nullptr;
    long valueLength = 0;
    // A keyword entry keeps its table index as decimal text, so "90" is read back as 90 and
    // replaced by that entry's name.
    if (attribute.isKeyword) {
        long index = -1;
        if (attribute.value) {
            long size = m_wrapper.GetPtrSize(attribute.value);
            char digits[32] = {0};
            // At most 31 of the 32 zeroed bytes are filled, so atol finds a NUL even if the block
            // has none.
            std::memcpy(digits, attribute.value, static_cast<size_t>(std::min<long>(size, 31)));
            index = std::atol(digits);
        }
        long err = MapKeywordWithStringConstants(index, &keyword, attribute.table);
        if (err != 0) return err;
    } else if (attribute.value) {
        valueLength = m_wrapper.GetPtrSize(attribute.value);
    }
    long err =
        AppendAttributeHead(attribute.nameIndex, attribute.table, attribute.prefix, attribute.placement);
    if (err != 0) return err;
    if (keyword) {
        err = AppendString(keyword);
    } else if (valueLength > 0) {
        err = AppendValueText(attribute.value, valueLength, true);
    }
    if (err != 0) return err;
    return AppendString("\"");
}

// Writes a whole tag and uses up the values of its entries. The array of entries itself is not
// freed and stays with the caller.
long CXMLWriter::WriteTagWithAttribute(TagInfo tag) {
    long count = 0;
    if (tag.attributes) {
        // The size of the handle gives the count, so it must hold filled entries only, with no
        // spare ones at its end.
        count = m_wrapper.GetHandleSize(reinterpret_cast<char**>(tag.attributes)) /
                static_cast<long>(sizeof(AttributeValue));
    }
    long err = AddTag(tag.elementIndex, tag.prefix, tag.table, tag.kind, false);
    // The loop goes on after an error, but then only to free blocks. The first error is the one
    // returned.
    for (long i = 0; i < count; ++i) {
        AttributeValue& entry = (*tag.attributes)[i];
        if (err == 0) err = AppendAttribute(entry);
        // Every value block is freed, also after an error, so that none leaks.
        if (entry.value) {
            long freed = m_wrapper.DisposePointer(entry.value);
            // The entry lives in the caller's array, so clearing it keeps the block from being
            // freed again there.
            entry.value = nullptr;
            if (err == 0) err = freed;
        }
    }
    if (err == 0) err = MakeRoom(0);
    if (err == 0) err = AppendString(tag.kind == xmltag::Empty ? "/>" : ">");
    return err;
}

// The value must be a host pointer block. It is only read, so the caller still has to free it.
long CXMLWriter::AddAttributeValue(int16_t name, char* value, XMLKeywordTable table,
                                   XMLNamespacePrefix prefix, int16_t placement, uint8_t isKeyword) {
    AttributeValue entry{name, table, prefix, placement, isKeyword, value};
    return AppendAttribute(entry);
}

// For a keyword, number is an index in the same table as the name. A missing entry is reported
// before anything is written.
long CXMLWriter::AddAttributeValue(int16_t name, int64_t number, XMLKeywordTable table,
                                   XMLNamespacePrefix prefix, int16_t placement, uint8_t isKeyword) {
    char digits[32];
    // Points into digits or into the table, and both outlast the call that copies it.
    std::string_view value;
    if (isKeyword) {
        value = ooxml_keywords::LookupView(table, static_cast<long>(number));
        if (value.data() == nullptr) return kNotAKeyword;
    } else {
        value = std::string_view(digits, static_cast<size_t>(FormatInteger(number, digits)));
    }
    return AppendAttribute(name, table, prefix, placement, value, true);
}

long CXMLWriter::AddAttributeValue(int16_t name, float number, XMLKeywordTable table,
                                   XMLNamespacePrefix prefix, int16_t placement, uint8_t isKeyword) {
    // The fraction is dropped to get a table index, so 3.7 looks up entry 3.
    if (isKeyword) return AddAttributeValue(name, static_cast<int64_t>(number), table, prefix, placement, 1);
    char text[64];
    // A float is printed with the digits of a double, so 0.1f becomes 0.100000001490116.
    long length = FormatDouble(static_cast<double>(number), text);
    return AppendAttribute(name, table, prefix, placement,
                           std::string_view(text, static_cast<size_t>(length)), true);
}

namespace {
// Copies the bytes into a host block that the entry owns until WriteTagWithAttribute frees it.
// Without bytes the value stays null, which writes an attribute with empty quotes unless a keyword
// is wanted.
long FillEntry(CWrapper wrapper, AttributeValue* entry, int16_t name, XMLKeywordTable table,
               uint8_t isKeyword, XMLNamespacePrefix prefix, int16_t placement, const char* bytes,
               long length) {
    if (!entry) return -1;
    *entry = AttributeValue{name, table, prefix, placement, isKeyword, nullptr};
    if (!bytes || length <= 0) return 0;
    char* block = nullptr;
    long err = wrapper.NewPointer(&block, length);
    if (err != 0) return err;
    std::memcpy(block, bytes, static_cast<size_t>(length));
    entry->value = block;
    return 0;
}
}  // namespace

long CXMLWriter::InitializeAttributeInfo(AttributeValue* entry, int16_t name, char** text,
                                         XMLKeywordTable table, uint8_t isKeyword, XMLNamespacePrefix prefix,
                                         int16_t placement) {
    // The full size of the handle is copied, including a NUL if it has one.
    long size = text ? m_wrapper.GetHandleSize(text) : 0;
    return FillEntry(m_wrapper, entry, name, table, isKeyword, prefix, placement, text ? *text : nullptr,
                     size);
}

long CXMLWriter::InitializeAttributeInfo(AttributeValue* entry, int16_t name, int64_t number,
                                         XMLKeywordTable table, uint8_t isKeyword, XMLNamespacePrefix prefix,
                                         int16_t placement) {
    char digits[32];
    long length = FormatInteger(number, digits);
    if (isKeyword) ++length;  // keep the NUL: the text is read back as a number
    return FillEntry(m_wrapper, entry, name, table, isKeyword, prefix, placement, digits, length);
}

// The name comes before the entry here, unlike in the other two overloads.
long CXMLWriter::InitializeAttributeInfo(int16_t name, AttributeValue* entry, float number,
                                         XMLKeywordTable table, uint8_t isKeyword, XMLNamespacePrefix prefix,
                                         int16_t placement) {
    if (isKeyword) {
        return InitializeAttributeInfo(entry, name, static_cast<int64_t>(number), table, 1, prefix,
                                       placement);
    }
    char text[64];
    long length = FormatDouble(static_cast<double>(number), text);
    return FillEntry(m_wrapper, entry, name, table, 0, prefix, placement, text, length);
}

// Stores the attribute handle itself without copying it, so the handle must live until the tag is
// written.
void CXMLWriter::InitializeTagInfo(TagInfo* tag, AttributeValue** attributes, int16_t element,
                                   XMLKeywordTable table, XMLNamespacePrefix prefix, XMLTagKind kind) {
    if (!tag) return;
    *tag = TagInfo{element, prefix, table, kind, attributes};
}

// The context comes from the text object, so text made for an attribute is also checked as one.
long CXMLWriter::AppendEscaped(const xmlescape::Escaped& text) {
    if (text.str().empty()) return MakeRoom(0);
    return AppendValueText(text.str().data(), static_cast<long>(text.str().size()),
                           text.context() == xmlescape::Context::Attribute);
}

// Escapes for element content, with a quick way for text that needs nothing. "a&b" grows from 3 to
// 7 bytes as "a&amp;b", which is why the length is measured before room is made.
long CXMLWriter::AppendEscapedText(const char* text, long length) {
    if (!text || length <= 0) return MakeRoom(0);
    const auto n = static_cast<std::size_t>(length);
    if (!xmlescape::NeedsEscape(text, n, xmlescape::Context::Text)) return Append(text, length);
    std::size_t escaped = xmlescape::EscapedLength(text, n, xmlescape::Context::Text);
    long err = MakeRoom(static_cast<int64_t>(escaped));
    if (err != 0) return err;
    m_length +=
        static_cast<int64_t>(xmlescape::EscapeInto(text, n, xmlescape::Context::Text, *m_text + m_length));
    return 0;
}

// count is in 16-bit units, not bytes or characters. The escaped text is made in a temporary
// string because its length is known only after conversion.
long CXMLWriter::AppendEscapedUtf16(const uint16_t* units, long count) {
    if (!units || count <= 0) return MakeRoom(0);
    const std::string text =
        xmlescape::EscapeUtf16(units, static_cast<std::size_t>(count), xmlescape::Context::Text);
    return Append(text.data(), static_cast<int64_t>(text.size()));
}

// Unlike the handle version of WriteTagWithValue, this takes plain memory with a length and does
// not stop at a NUL.
long CXMLWriter::WriteTagWithText(int16_t index, const char* text, long length, XMLKeywordTable table,
                                  XMLNamespacePrefix prefix) {
    long err = AddTag(index, prefix, table, xmltag::Start, true);
    if (err != 0) return err;
    if ((err = AppendEscapedText(text, length)) != 0) return err;
    return AddTag(index, prefix, table, xmltag::End, true);
}

// The head is already in the text when the value is escaped, so an error from there on leaves the
// attribute open.
long CXMLWriter::AddAttributeText(int16_t name, const char* text, long length, XMLKeywordTable table,
                                  XMLNamespacePrefix prefix, int16_t placement) {
    long err = AppendAttributeHead(name, table, prefix, placement);
    if (err != 0) return err;
    if (text && length > 0) {
        const auto n = static_cast<std::size_t>(length);
        std::size_t escaped = xmlescape::EscapedLength(text, n, xmlescape::Context::Attribute);
        if ((err = MakeRoom(static_cast<int64_t>(escaped))) != 0) return err;
        m_length += static_cast<int64_t>(
            xmlescape::EscapeInto(text, n, xmlescape::Context::Attribute, *m_text + m_length));
    }
    return AppendString("\"");
}

// Escapes the text now and stores the result, so the source may be freed before the tag is
// written. No NUL is added, as the length is later read from the block.
long CXMLWriter::InitializeAttributeText(AttributeValue* entry, int16_t name, const char* text, long length,
                                         XMLKeywordTable table, XMLNamespacePrefix prefix,
                                         int16_t placement) {
    if (!entry) return -1;
    *entry = AttributeValue{name, table, prefix, placement, 0, nullptr};
    if (!text || length <= 0) return 0;
    const auto n = static_cast<std::size_t>(length);
    std::size_t escaped = xmlescape::EscapedLength(text, n, xmlescape::Context::Attribute);
    // Avoids asking the host for an empty block. The entry then has no value and writes empty
    // quotes.
    if (escaped == 0) return 0;
    char* block = nullptr;
    long err = m_wrapper.NewPointer(&block, static_cast<long>(escaped));
    if (err != 0) return err;
    xmlescape::EscapeInto(text, n, xmlescape::Context::Attribute, block);
    entry->value = block;
    return 0;
}

// target must be an existing handle and is resized to the exact length, without a closing NUL. If
// that fails, the writer keeps its text. Afterwards the handle is kept at size 0 for the next
// part. Without a text, target is left as it was.
long CXMLWriter::ToString(char** target) {
    if (!m_text || !target) return 0;
    long size = static_cast<long>(m_length);
    long err = m_wrapper.SetHandleSize(target, &size);
    if (err != 0) return err;
    if (m_length > 0) std::memcpy(*target, *m_text, static_cast<size_t>(m_length));
    m_length = 0;
    m_capacity = 0;
    m_lastKind = 0;
    long empty = 0;
    return m_wrapper.SetHandleSize(m_text, &empty);
}

// Both versions return 1 when room is short and only report it, without growing the text.
long CXMLWriter::CheckForSize() const { return m_capacity - m_length < kKeepFree ? 1 : 0; }

long CXMLWriter::CheckForSize(const long& count) const { return m_capacity - m_length < count ? 1 : 0; }

long CXMLWriter::StringLength(const char* text) { return text ? static_cast<long>(std::strlen(text)) : 0; }

// Joins the keyword, the number and, unless it is 0, the second number, with nothing between them.
// Keyword "ab" with 7 and 12 gives "ab712", and with a second number of 0 it gives "ab7". A null
// *target gets a new handle, an existing one is resized, and the result has no NUL.
long CXMLWriter::GenerateTagID(int16_t index, XMLKeywordTable table, int64_t number, char*** target,
                               int64_t second) {
    if (!target) return -1;
    const char* keyword = nullptr;
    long err = MapKeywordWithStringConstants(index, &keyword, table);
    if (err != 0) return err;
    char first[32], last[32];
    long firstLength = FormatInteger(number, first);
    long lastLength = second != 0 ? FormatInteger(second, last) : 0;
    long keywordLength = static_cast<long>(std::strlen(keyword));
    long size = keywordLength + firstLength + lastLength;
    if (!*target) {
        err = m_wrapper.NewHandle(target, size);
    } else {
        err = m_wrapper.SetHandleSize(*target, &size);
    }
    if (err != 0) return err;
    char* out = **target;
    std::memcpy(out, keyword, static_cast<size_t>(keywordLength));
    std::memcpy(out + keywordLength, first, static_cast<size_t>(firstLength));
    if (lastLength) std::memcpy(out + keywordLength + firstLength, last, static_cast<size_t>(lastLength));
    return 0;
}

// out needs 32 bytes. to_chars writes no NUL, so one is added, but the returned length leaves it
// out.
long CXMLWriter::FormatInteger(int64_t value, char* out) {
    // The same digits as "%lld", without the formatter's cost: drawings
    // write several numbers per point.
    const std::to_chars_result r = std::to_chars(out, out + 31, value);
    *r.ptr = '\0';
    return static_cast<long>(r.ptr - out);
}

// out needs 64 bytes. 20.5 gives "20.5", 20.0 gives "20" and 1e20 gives "1e+20".
long CXMLWriter::FormatDouble(double value, char* out) {
    // 15 significant digits, the shorter of fixed and exponent notation,
    // without trailing zeros or a trailing point: "%.15g", which to_chars
    // gives digit for digit without the formatter's cost (drawings write
    // several numbers per point); a NaN keeps printf's spelling.
    int n = 0;
    if (std::isnan(value)) {
        n = std::snprintf(out, 64, "%.15g", value);
    } else {
        const std::to_chars_result r = std::to_chars(out, out + 63, value, std::chars_format::general, 15);
        *r.ptr = '\0';
        n = static_cast<int>(r.ptr - out);
    }
    if (n <= 0) return 0;
    if (out[n - 1] == '.') out[--n] = '\0';
    return n;
}
