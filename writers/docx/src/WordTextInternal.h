// Helpers of the body writer's source files.
#pragma once

#include <cstdint>
#include <string>

#include "officemodel/CWrapper.h"
#include "ooxml/RunText.h"

class CDocument;
class CStyle;
class CText;

namespace word_text {

// The run helpers are the OOXML layer's, shared with the presentation writer.
using run_text::AddXMLEntity;
using run_text::IsMarkup;
using run_text::RunBytes;
using run_text::RunScript;
using run_text::ValidateXMLData;
RunScript ScriptOfRun(const CDocument* document, const CStyle* run);
// Resizes the handle to the text and copies it in.
long HandleFromString(CWrapper wrapper, const std::string& text, char** handle);

}  // namespace word_text
