// Internal checks of the binary writers that fail on their input (a
// picture of a kind no writer knows): the check's message and where it was
// raised go out as a debugging message, and the writer carries on with a
// neutral value.
//
// Contract: the message text is "<message>\nFile : <source>\nLine Number
// :<line>\n", the source cut to its part from "CSources/", the whole at
// most 255 bytes (a length-prefixed string's room). Reports go to standard
// error, or to the sink a test sets; reporting never fails.
#pragma once

#include <string>

namespace compound {

std::string AssertionText(const char* message, const char* source, int line);
void ReportAssertion(const char* message, const char* source, int line);

// Replaces where reports go (null: standard error); answers the sink before.
using AssertionSink = void (*)(const std::string& text);
AssertionSink SetAssertionSink(AssertionSink sink);

}  // namespace compound
