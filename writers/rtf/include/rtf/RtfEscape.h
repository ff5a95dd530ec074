// The smallest pieces of RTF text: a UTF-16 unit as a \u escape and a byte
// as a \'hh escape. Shared by every writer that writes RTF text.
#pragma once

#include <cstdint>
#include <string>

namespace rtf {

// "\uc1\u<signed 16-bit value> _".
void append_unicode(std::string& out, uint32_t unit);
// "\'hh", lower-case digits.
void append_hex_byte(std::string& out, unsigned char byte);

}  // namespace rtf
