/*
 * Turns link text into an external target or an empty string: it trims the ends, refuses control
 * characters inside, and accepts just the http, https and mailto schemes.
 */
#include "ooxml/LinkTargets.h"

namespace link_targets {

std::string SafeExternal(std::string_view utf8) {
    size_t b = 0, e = utf8.size();
    while (b < e && static_cast<unsigned char>(utf8[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(utf8[e - 1]) <= 0x20) --e;
    const std::string_view link = utf8.substr(b, e - b);
    for (char c : link)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos) return {};
    std::string scheme(link.substr(0, colon));
    for (char& c : scheme)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const char* allowed : {"http", "https", "mailto"})
        if (scheme == allowed) return std::string(link);
    return {};
}

}  // namespace link_targets
