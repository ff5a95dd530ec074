/*
 * Appends characters to RTF output as ASCII-only escapes.
 */
#include "rtf/RtfEscape.h"

namespace rtf {

void append_unicode(std::string& out, uint32_t unit) {
    out += "\\uc1\\u";
    // RTF reads a signed 16-bit number, so 65533 becomes -3.
    long v = unit > 32767 ? -static_cast<long>(65536 - unit) : static_cast<long>(unit);
    out += std::to_string(v);
    out += " _";
}

void append_hex_byte(std::string& out, unsigned char byte) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\'";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

}  // namespace rtf
