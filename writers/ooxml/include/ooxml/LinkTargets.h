// Targets of links to outside the package: only schemes a reader opens
// without running anything (web pages and mail) become links.
#pragma once

#include <string>
#include <string_view>

namespace link_targets {

// The UTF-8 target without the blanks around it when its scheme is http,
// https or mailto (in any case); empty for any other scheme, for a target
// without one and for one holding control characters.
std::string SafeExternal(std::string_view utf8);

}  // namespace link_targets
