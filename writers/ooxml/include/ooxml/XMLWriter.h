// CXMLWriter: builds the text of one XML part (or a fragment of one) in a
// single host handle. Callers name elements and attributes by keyword table
// and index (ooxml/KeywordTables.h) and a namespace prefix number.
//
// The escaping rule. Every text reaches the part through exactly one of
// three families, chosen by what the caller holds:
//  - Raw document text (pointer and length, UTF-8 or UTF-16): the escaping
//    members AppendEscapedText, AppendEscapedUtf16, WriteTagWithText,
//    AddAttributeText and InitializeAttributeText escape it by the rules of
//    ooxml/XMLEscape.h. "&amp;" given here is document text and comes out
//    as "&amp;amp;".
//  - Escaped values (the handles and pointer blocks of WriteTagWithValue,
//    AddAttributeValue, the AttributeValue entries, AppendValueText, and an
//    xmlescape::Escaped given to AppendEscaped): written as they are, only
//    sanitised (xmlescape::Sanitize), which keeps every reference and
//    escapes only what would break the part. Sanitising twice changes
//    nothing, so "&amp;" stays "&amp;" however often it passes.
//  - Markup: AppendString, AppendBytes, AppendHandle and AddValue append
//    constant markup as it is.
// Escaping happens once, where raw text enters: never hand escaped text to
// an escaping member. An xmlescape::Escaped cannot be: those members are
// deleted for it.
//
// Every member that returns long answers 0, the host's error code (8192 when
// a block is not valid), or -1 for a tag kind other than 1 to 3, a table
// number that is no keyword table, or an index beyond the end of its table.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "officemodel/CWrapper.h"
#include "ooxml/KeywordTables.h"
#include "ooxml/XMLEscape.h"

// Kind of tag.
using XMLTagKind = int16_t;
namespace xmltag {
constexpr XMLTagKind Start = 1;
constexpr XMLTagKind Empty = 2;
constexpr XMLTagKind End = 3;
}  // namespace xmltag

// Namespace prefix written with an element or attribute name; 0 and any
// number outside 1 to 34 means none.
using XMLNamespacePrefix = int16_t;
namespace xmlprefix {
constexpr XMLNamespacePrefix None = 0;
constexpr XMLNamespacePrefix a = 1, p = 2, w = 3, x = 4, xml = 5, r = 6, vt = 7, cp = 8, dc = 9, dcterms = 10,
                             dcmitype = 11, xsi = 12, ve = 13, mc = 14, o = 15, m = 16, v = 17, wp = 18,
                             w10 = 19, w14 = 20, wne = 21, wp14 = 22, wps = 23, wpg = 24, wpc = 25, wpi = 26,
                             pic = 27, xdr = 28, idPkg = 29, key = 30, sfa = 31, sf = 32, sl = 33, ls = 34;
// The prefix text, or null for none.
const char* Name(long prefix);
}  // namespace xmlprefix

// Where an attribute's prefix goes.
namespace xmlplace {
constexpr int16_t NameOnly = 0;
constexpr int16_t Before = 1;  // w:val
constexpr int16_t After = 2;   // xmlns:w
}  // namespace xmlplace

// The XML declaration that begins every part (no line break).
extern const char kXMLDeclaration[];

// One attribute of a tag written by WriteTagWithAttribute.
struct AttributeValue {
    int16_t nameIndex;
    XMLKeywordTable table;  // also the table of a keyword value
    XMLNamespacePrefix prefix;
    int16_t placement;  // xmlplace
    uint8_t isKeyword;  // value holds the decimal text of an index into table
    // Pointer block (CWrapper::NewPointer) whose size is the value's length;
    // null means an empty value. Owned by the entry until
    // WriteTagWithAttribute frees it.
    char* value;
};

// One element with its attributes.
struct TagInfo {
    int16_t elementIndex;
    XMLNamespacePrefix prefix;
    XMLKeywordTable table;
    XMLTagKind kind;
    // Handle of AttributeValue entries back to back; count = size / entry
    // size. Made and disposed of by the caller.
    AttributeValue** attributes;
};

class CXMLWriter {
  public:
    CXMLWriter() = default;
    // Frees a text handle that is still held.
    ~CXMLWriter();
    CXMLWriter(const CXMLWriter&) = delete;
    CXMLWriter& operator=(const CXMLWriter&) = delete;

    // Binds the host; no text. Returns 0.
    long Initialize(CWrapper wrapper);
    // Empties the writer, keeping an existing handle (resized to 0 bytes).
    long Reinitialize();
    // Frees the text handle; 0 when there is none.
    long Dispose();
    // Drops what was written after the first length bytes (a piece that
    // failed half-way); a length beyond the text changes nothing.
    void Truncate(int64_t length) {
        if (length >= 0 && length < m_length) m_length = length;
    }
    // Borrowed; null while nothing has been written.
    char** GetTextHandle() const { return m_text; }
    int64_t Length() const { return m_length; }
    int64_t Capacity() const { return m_capacity; }
    CWrapper Wrapper() const { return m_wrapper; }

    // Appends the bytes without the NUL.
    long AppendString(const char* text) {
        return text ? Append(text, static_cast<int64_t>(std::strlen(text))) : 0;
    }
    // Appends length bytes as they are.
    long AppendBytes(const char* bytes, long length) {
        if (length > 0 && bytes) return Append(bytes, length);
        return AppendBytesSlow(bytes, length);
    }
    // Appends the handle's whole contents; a null handle appends nothing.
    long AppendHandle(char** handle);
    // Appends count bytes of the handle; count 0 means the whole handle when
    // whole is set, else the bytes up to the first NUL. Needs text already
    // (an empty writer answers the host's refusal, 8192).
    long AddValue(char** handle, uint8_t whole, int64_t count);

    // Begins a tag ("<", "</", prefix, name); close ends it at once.
    long AddTag(int16_t index, XMLNamespacePrefix prefix, XMLKeywordTable table, XMLTagKind kind, bool close);
    // Ends the tag begun last: "/>" after an empty-element tag, ">" after a
    // start or end tag.
    long CloseTag();
    // Appends a whole tag (or the head of one, when kind is what CloseTag is
    // to end) made beforehand from the keyword tables, as AddTag would write
    // it: the body writes several per run.
    long AppendTag(std::string_view markup, XMLTagKind kind) {
        m_lastKind = kind;
        return Append(markup.data(), static_cast<int64_t>(markup.size()));
    }

    // Start tag, the handle's bytes (whole, or up to its NUL when whole is
    // 0; nothing for a null handle), end tag.
    long WriteTagWithValue(int16_t index, char** value, XMLKeywordTable table, XMLNamespacePrefix prefix,
                           uint8_t whole);
    // Start tag, the number in decimal, end tag.
    long WriteTagWithValue(int16_t index, int64_t number, XMLKeywordTable table, XMLNamespacePrefix prefix);
    // Writes the tag with all its attributes and frees their value blocks.
    long WriteTagWithAttribute(TagInfo tag);

    // Appends one attribute to the tag being written: the block's bytes
    // (whole size, null for empty) or, with isKeyword, the keyword whose
    // index is the block's decimal text.
    long AddAttributeValue(int16_t name, char* value, XMLKeywordTable table, XMLNamespacePrefix prefix,
                           int16_t placement, uint8_t isKeyword);
    // The number in decimal, or the keyword at that index with isKeyword.
    long AddAttributeValue(int16_t name, int64_t number, XMLKeywordTable table, XMLNamespacePrefix prefix,
                           int16_t placement, uint8_t isKeyword);
    // The number as FloatToString writes it (15 significant digits of the
    // widened value, no trailing point).
    long AddAttributeValue(int16_t name, float number, XMLKeywordTable table, XMLNamespacePrefix prefix,
                           int16_t placement, uint8_t isKeyword);
    // Any other integer or floating type goes to the members above, so that
    // a literal such as 240 or 1.5 picks one of them without ambiguity.
    template <typename T>
    requires(std::integral<T> &&
             !std::same_as<T, int64_t>) long AddAttributeValue(int16_t name, T number, XMLKeywordTable table,
                                                               XMLNamespacePrefix prefix, int16_t placement,
                                                               uint8_t isKeyword) {
        return AddAttributeValue(name, static_cast<int64_t>(number), table, prefix, placement, isKeyword);
    }
    template <typename T>
    requires(std::floating_point<T> &&
             !std::same_as<T, float>) long AddAttributeValue(int16_t name, T number, XMLKeywordTable table,
                                                             XMLNamespacePrefix prefix, int16_t placement,
                                                             uint8_t isKeyword) {
        return AddAttributeValue(name, static_cast<float>(number), table, prefix, placement, isKeyword);
    }

    // Fills an entry with a copy of the handle's bytes (its whole size; a
    // null handle gives a null value).
    long InitializeAttributeInfo(AttributeValue* entry, int16_t name, char** text, XMLKeywordTable table,
                                 uint8_t isKeyword, XMLNamespacePrefix prefix, int16_t placement);
    // Fills an entry with the number's decimal text (NUL-terminated only
    // with isKeyword).
    long InitializeAttributeInfo(AttributeValue* entry, int16_t name, int64_t number, XMLKeywordTable table,
                                 uint8_t isKeyword, XMLNamespacePrefix prefix, int16_t placement);
    // Fills an entry with the float form of the number (name index first).
    long InitializeAttributeInfo(int16_t name, AttributeValue* entry, float number, XMLKeywordTable table,
                                 uint8_t isKeyword, XMLNamespacePrefix prefix, int16_t placement);
    static void InitializeTagInfo(TagInfo* tag, AttributeValue** attributes, int16_t element,
                                  XMLKeywordTable table, XMLNamespacePrefix prefix, XMLTagKind kind);

    // Appends the head of an attribute: a blank, the (prefixed) name, "="
    // and the opening double quote. The caller appends the value and the
    // closing quote.
    long AddAttributeName(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix, int16_t placement) {
        return AppendAttributeHead(name, table, prefix, placement);
    }

    // Appends a value that may already hold references, keeping them and
    // escaping only what would break the part (attribute rules when
    // attribute is set).
    long AppendValueText(const char* text, long length, bool attribute);

    // Text escaped already (by xmlescape::EscapeText or SanitizeText):
    // sanitised, so that its references stay as they are.
    long AppendEscaped(const xmlescape::Escaped& text);

    // Escaping members for document text (UTF-8).
    // Appends the text escaped as element content.
    long AppendEscapedText(const char* text, long length);
    // Escaped text is never escaped again.
    long AppendEscapedText(const xmlescape::Escaped&) = delete;
    long AppendEscapedText(const xmlescape::Escaped&, long) = delete;
    // Appends UTF-16 text (processor byte order) as escaped UTF-8.
    long AppendEscapedUtf16(const uint16_t* units, long count);
    // Start tag, the escaped text, end tag.
    long WriteTagWithText(int16_t index, const char* text, long length, XMLKeywordTable table,
                          XMLNamespacePrefix prefix);
    long WriteTagWithText(int16_t index, const xmlescape::Escaped&, long, XMLKeywordTable,
                          XMLNamespacePrefix) = delete;
    // One attribute whose value is the text escaped as an attribute value.
    long AddAttributeText(int16_t name, const char* text, long length, XMLKeywordTable table,
                          XMLNamespacePrefix prefix, int16_t placement);
    long AddAttributeText(int16_t name, const xmlescape::Escaped&, long, XMLKeywordTable, XMLNamespacePrefix,
                          int16_t) = delete;
    // Fills an entry whose value is the escaped text.
    long InitializeAttributeText(AttributeValue* entry, int16_t name, const char* text, long length,
                                 XMLKeywordTable table, XMLNamespacePrefix prefix, int16_t placement);

    // Sets *name to the entry (constant, not copied); -1 and null for a
    // table number outside 1 to 28 or an index the table does not hold.
    static long MapKeywordWithStringConstants(int64_t index, const char** name, XMLKeywordTable table);

    // Moves the text into target (resized to the text's length, no NUL) and
    // empties the writer; a writer without text or a null target: 0, nothing.
    long ToString(char** target);

    // 1 when fewer than 300 (or count) bytes are free, else 0.
    long CheckForSize() const;
    long CheckForSize(const long& count) const;
    static long StringLength(const char* text);
    long IsNil() const { return m_text == nullptr ? 1 : 0; }
    // Puts into *target the keyword, the number and, when second is not 0,
    // the second number, without separator or NUL.
    long GenerateTagID(int16_t index, XMLKeywordTable table, int64_t number, char*** target, int64_t second);

    // Number forms shared with the VML style writer. Return the length
    // written into out (at least 32 bytes).
    static long FormatInteger(int64_t value, char* out);
    static long FormatDouble(double value, char* out);

  private:
    // Room kept free after each step: an append that leaves less grows the
    // text first.
    static constexpr int64_t kKeepFree = 300;

    long MakeRoom(int64_t piece);
    long GrowTo(int64_t capacity);
    // Most appends are a few bytes into room there is: MakeRoom only when
    // it would do something (millions of calls for a long document).
    long Append(const char* bytes, int64_t length) {
        if (m_text != nullptr && length >= 0 && m_capacity - m_length >= kKeepFree &&
            length <= m_capacity - m_length) {
            if (length > 0) std::memcpy(*m_text + m_length, bytes, static_cast<size_t>(length));
            m_length += length;
            return 0;
        }
        return AppendSlow(bytes, length);
    }
    long AppendSlow(const char* bytes, int64_t length);
    long AppendBytesSlow(const char* bytes, long length);
    // The start of room for length more bytes, made as Append makes it;
    // null (and *err set) when the host refuses.
    char* Room(int64_t length, long* err) {
        if (m_text == nullptr || m_capacity - m_length < kKeepFree || length > m_capacity - m_length) {
            if ((*err = MakeRoom(length)) != 0) return nullptr;
        }
        return *m_text + m_length;
    }
    long AppendAttribute(const AttributeValue& attribute);
    long AppendAttributeHead(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix,
                             int16_t placement);
    // The attribute's head and the value as it is, closed by its quote when
    // closed is set; nothing is written when the name is no keyword.
    long AppendAttribute(int16_t name, XMLKeywordTable table, XMLNamespacePrefix prefix, int16_t placement,
                         std::string_view value, bool closed);
    long AppendCopy(const char* bytes, int64_t length);

    char** m_text = nullptr;
    CWrapper m_wrapper;
    int64_t m_capacity = 0;
    int64_t m_length = 0;
    XMLTagKind m_lastKind = 0;
};
