/*
 * Makes text fit for XML content or attribute values. Run does the work in one pass and is called
 * twice for a string result: first without a buffer to measure, then to fill a string of that
 * size. The Escape functions treat every ampersand as plain text, while the Sanitize functions
 * keep references that are already valid. NeedsEscape and NeedsSanitize tell whether that pass
 * would change the text.
 */
#include "ooxml/XMLEscape.h"

#include <cstdio>
#include <cstring>

#include "mac/utf8.h"

namespace xmlescape {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::size_t kReplacementLength = 3;

// Null means the byte needs no replacement. Tab and line feed are written as references in
// attributes because a parser would turn them into spaces. A carriage return is one in both
// contexts, since a parser would read it as a line feed.
const char* AsciiReplacement(unsigned char c, Context context) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return context == Context::Attribute ? "&quot;" : nullptr;
        case '\t':
            return context == Context::Attribute ? "&#9;" : nullptr;
        case '\n':
            return context == Context::Attribute ? "&#10;" : nullptr;
        case '\r':
            return "&#13;";
        default:
            return nullptr;
    }
}

// These are removed instead of escaped, because XML 1.0 does not allow them even as references.
bool IsDroppedAscii(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(unsigned char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Length of the reference ("&amp;", "&#60;", "&#x3C;") at text[i] when it
// is one XML accepts without a document type; 0 otherwise. *drop is set for
// a well-formed character reference to a character XML cannot carry.
std::size_t Reference(const unsigned char* text, std::size_t length, std::size_t i, bool* drop) {
    *drop = false;
    std::size_t j = i + 1;
    if (j < length && text[j] == '#') {
        ++j;
        // Only a lowercase x is accepted, as XML requires.
        const bool hex = j < length && (text[j] == 'x');
        if (hex) ++j;
        const std::size_t first = j;
        uint64_t value = 0;
        // Ten digits at most keep the value far below the 64-bit limit. With an eleventh digit the
        // loop stops before the semicolon, so the text is not taken as a reference and its
        // ampersand is escaped.
        while (j < length && (hex ? IsHexDigit(text[j]) : IsDigit(text[j])) && j - first < 10) {
            unsigned char c = text[j];
            // Setting bit 0x20 lowers the letter, so 'C' gives 12 and "3C" gives 3 * 16 + 12 = 60.
            unsigned digit = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + digit;
            ++j;
        }
        if (j == first || j >= length || text[j] != ';') return 0;
        *drop = value > 0x10FFFF || !IsXmlChar(static_cast<uint32_t>(value));
        // The length runs from the ampersand through the semicolon: "&#60;" at 0 has j at 4 and
        // gives 5.
        return j + 1 - i;
    }
    static const char* const kPredefined[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    for (const char* name : kPredefined) {
        const std::size_t n = std::strlen(name);
        // The remaining length is checked first so that memcmp stays inside the text. The added 1
        // counts the ampersand.
        if (length - j >= n && std::memcmp(text + j, name, n) == 0) return n + 1;
    }
    return 0;
}

// One pass over the text; writes into out when it is not null. Returns the
// escaped length.
std::size_t Run(const char* text, std::size_t length, Context context, char* out,
                bool keepReferences = false) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    std::size_t written = 0;
    // Measuring and writing share this path, so both passes arrive at the same length.
    auto put = [&](const char* piece, std::size_t n) {
        if (out) std::memcpy(out + written, piece, n);
        written += n;
    };
    std::size_t i = 0;
    while (i < length) {
        unsigned char c = bytes[i];
        if (c < 0x80) {
            if (c == '&' && keepReferences) {
                bool drop = false;
                if (std::size_t n = Reference(bytes, length, i, &drop)) {
                    // A reference such as "&#0;" is skipped whole, since escaping its ampersand
                    // would show it as text.
                    if (!drop) put(text + i, n);
                    i += n;
                    continue;
                }
            }
            if (const char* r = AsciiReplacement(c, context)) {
                put(r, std::strlen(r));
            } else if (!IsDroppedAscii(c)) {
                put(text + i, 1);
            }
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t n = tv::utf8_sequence(bytes, length, i, &cp);
        // An invalid byte grows to three, and the scan resumes at the next byte.
        if (n == 0) {
            put(kReplacement, kReplacementLength);
            ++i;
        } else {
            // A well-formed sequence for a character outside XML, such as U+FFFF, is dropped
            // without a replacement.
            if (IsXmlChar(cp)) put(text + i, n);
            i += n;
        }
    }
    return written;
}

}  // namespace

// Excludes the surrogates from 0xD800 to 0xDFFF, the values 0xFFFE and 0xFFFF, and control
// characters other than tab, line feed and carriage return.
bool IsXmlChar(uint32_t cp) {
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    if (cp < 0xD800) return true;
    if (cp < 0xE000) return false;
    if (cp < 0xFFFE) return true;
    if (cp < 0x10000) return false;
    return cp <= 0x10FFFF;
}

// Plain ASCII is settled byte by byte without allocating. The first non-ASCII byte hands the rest
// to Run, and what came before is already known to need no change.
bool NeedsEscape(const char* text, std::size_t length, Context context) {
    if (!text) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = bytes[i];
        if (c >= 0x80) {
            // Non-ASCII text is rare enough to settle with a full pass.
            std::size_t escaped = Run(text + i, length - i, context, nullptr);
            if (escaped != length - i) return true;
            // Same length can still hide a replacement (a 3-byte sequence
            // dropped and three bad bytes replaced); compare the bytes.
            std::string copy(escaped, '\0');
            Run(text + i, length - i, context, copy.data());
            return std::memcmp(copy.data(), text + i, escaped) != 0;
        }
        if (IsDroppedAscii(c) || AsciiReplacement(c, context)) return true;
    }
    return false;
}

std::size_t EscapedLength(const char* text, std::size_t length, Context context) {
    if (!text) return 0;
    return Run(text, length, context, nullptr);
}

// The buffer must hold EscapedLength bytes for the same text and context. No terminator is
// written.
std::size_t EscapeInto(const char* text, std::size_t length, Context context, char* out) {
    if (!text || !out) return 0;
    return Run(text, length, context, out);
}

std::string Escape(const char* text, std::size_t length, Context context) {
    std::string result(EscapedLength(text, length, context), '\0');
    if (!result.empty()) EscapeInto(text, length, context, result.data());
    return result;
}

bool NeedsSanitize(const char* text, std::size_t length, Context context) {
    if (!text) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < length; ++i) {
        unsigned char c = bytes[i];
        // An ampersand also needs the full pass here, because it may begin a reference that stays.
        if (c >= 0x80 || c == '&') {
            std::size_t n = Run(text + i, length - i, context, nullptr, true);
            if (n != length - i) return true;
            // Equal length proves nothing: dropping "&#0;" saves 4 bytes, and replacing two
            // invalid bytes adds 4.
            std::string copy(n, '\0');
            Run(text + i, length - i, context, copy.data(), true);
            return std::memcmp(copy.data(), text + i, n) != 0;
        }
        if (IsDroppedAscii(c) || AsciiReplacement(c, context)) return true;
    }
    return false;
}

std::size_t SanitizedLength(const char* text, std::size_t length, Context context) {
    if (!text) return 0;
    return Run(text, length, context, nullptr, true);
}

std::size_t SanitizeInto(const char* text, std::size_t length, Context context, char* out) {
    if (!text || !out) return 0;
    return Run(text, length, context, out, true);
}

std::string Sanitize(const char* text, std::size_t length, Context context) {
    std::string result(SanitizedLength(text, length, context), '\0');
    if (!result.empty()) SanitizeInto(text, length, context, result.data());
    return result;
}

std::string EscapeUtf16(const uint16_t* units, std::size_t count, Context context) {
    std::string utf8;
    if (!units) return utf8;
    utf8.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // The pair 0xD83D, 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate
            // without its partner becomes U+FFFD.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        tv::append_utf8(utf8, cp);
    }
    return Escape(utf8, context);
}

// The buffer needs 12 bytes; the longest result, "&#1114111;", takes 10 and a terminator. For a
// character XML cannot carry, 0 is returned and the buffer is not written.
std::size_t CharacterReference(uint32_t codePoint, char* out) {
    if (!IsXmlChar(codePoint)) return 0;
    int n = std::snprintf(out, 12, "&#%u;", static_cast<unsigned>(codePoint));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

Escaped EscapeText(const char* text, std::size_t length, Context context) {
    return Escaped(Escape(text, length, context), context);
}

Escaped SanitizeText(const char* text, std::size_t length, Context context) {
    return Escaped(Sanitize(text, length, context), context);
}

}  // namespace xmlescape
