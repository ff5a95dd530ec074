// Escaping of document text for XML parts. Every text that comes from the
// document and reaches element content or an attribute value goes through
// here (the XML writer's escaping members call it), so that no part can carry
// markup characters, characters XML 1.0 forbids, or broken UTF-8.
//
// Input is UTF-8. Both contexts replace "&", "<" and ">" by entities, drop
// the control characters XML 1.0 forbids (below 0x20 except tab, line feed and
// carriage return) and the non-characters U+FFFE and U+FFFF, and replace each
// byte of an ill-formed UTF-8 sequence by U+FFFD.
//  - Element text keeps tab and line feed; a carriage return becomes "&#13;"
//    (a parser would otherwise fold it into a line feed).
//  - Attribute values (always written between double quotes) also replace the
//    double quote by "&quot;", and tab, line feed and carriage return by
//    character references, which attribute-value normalisation would
//    otherwise turn into blanks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace xmlescape {

enum class Context : uint8_t { Text, Attribute };

// True when the text must be changed for the context. Cheap for plain ASCII:
// one pass without writing.
bool NeedsEscape(const char* text, std::size_t length, Context context);

// The length of the escaped text.
std::size_t EscapedLength(const char* text, std::size_t length, Context context);

// Writes the escaped text into out, which has room for
// EscapedLength(text, length, context) bytes; returns the bytes written.
std::size_t EscapeInto(const char* text, std::size_t length, Context context, char* out);

// Convenience form for tests and small callers.
std::string Escape(const char* text, std::size_t length, Context context);
inline std::string Escape(const std::string& text, Context context) {
    return Escape(text.data(), text.size(), context);
}

// The same rules for text that may already hold references: a reference
// XML accepts ("&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#60;",
// "&#x3C;") is kept as it is, a character reference to a character XML
// cannot carry is dropped, and every other "&" is escaped. The XML writer
// applies this to every value it writes between tags or quotes, so that
// escaped text passes unchanged and unescaped text cannot break the part.
bool NeedsSanitize(const char* text, std::size_t length, Context context);
std::size_t SanitizedLength(const char* text, std::size_t length, Context context);
std::size_t SanitizeInto(const char* text, std::size_t length, Context context, char* out);
std::string Sanitize(const char* text, std::size_t length, Context context);
inline std::string Sanitize(const std::string& text, Context context) {
    return Sanitize(text.data(), text.size(), context);
}

// Text that is escaped already, for one context. Only Escape and Sanitize
// below make one (MarkEscaped marks the result of this layer's own routines
// read back from a handle), so escaped text carries its kind: the XML
// writer's escaping members refuse it at compile time, and
// CXMLWriter::AppendEscaped writes it without a second pass.
class Escaped {
  public:
    const std::string& str() const { return m_text; }
    Context context() const { return m_context; }

  private:
    friend Escaped EscapeText(const char*, std::size_t, Context);
    friend Escaped SanitizeText(const char*, std::size_t, Context);
    Escaped(std::string text, Context context) : m_text(std::move(text)), m_context(context) {}
    std::string m_text;
    Context m_context;
};
// The text escaped, as an Escaped.
Escaped EscapeText(const char* text, std::size_t length, Context context);
inline Escaped EscapeText(const std::string& text, Context context) {
    return EscapeText(text.data(), text.size(), context);
}
// Text that may hold references, sanitised (references kept), as an Escaped.
Escaped SanitizeText(const char* text, std::size_t length, Context context);

// UTF-16 text (code units in the processor's byte order) as escaped UTF-8:
// surrogate pairs are joined, a lone surrogate becomes U+FFFD, and the rules
// above apply. Returns the UTF-8 text.
std::string EscapeUtf16(const uint16_t* units, std::size_t count, Context context);

// True when the code point may appear in an XML 1.0 document.
bool IsXmlChar(uint32_t codePoint);

// Writes "&#", the code point in decimal and ";" into out (at least 12
// bytes); returns the bytes written, 0 when the code point is not allowed in
// XML (the caller drops it).
std::size_t CharacterReference(uint32_t codePoint, char* out);

}  // namespace xmlescape
