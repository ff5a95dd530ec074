// Helpers of the body writer's source files.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CWrapper.h"

class CDocument;
class CStyle;
class CText;

namespace word_text {

// The script of a run's font and whether its bytes may pair into two-byte
// characters (never in a symbol font).
struct RunScript {
    short script = 0;
    bool twoByte = false;
};
RunScript ScriptOfRun(const CDocument* document, const CStyle* run);

// The run's bytes inside the text handle and their count, cut to the
// handle's end; null when the text has no bytes there.
char* RunBytes(const CText* text, const CStyle* run, long* length);

bool IsMarkup(uint32_t c);
// "&#", the decimal value, ";".
void AddXMLEntity(std::string& out, uint32_t codePoint);
// Resizes the handle to the text and copies it in.
long HandleFromString(CWrapper wrapper, const std::string& text, char** handle);
// Control bytes other than tab, line feed and carriage return become blanks;
// ill-formed UTF-8 and characters XML forbids become U+FFFD.
std::string ValidateXMLData(const std::string& text);

}  // namespace word_text
