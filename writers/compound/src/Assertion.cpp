// Debugging messages of failed internal checks.
#include "compound/Assertion.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace compound {
namespace {

// Builds the text of a failed check and passes it to an installed sink, or to the standard error
// stream while none is set.
constexpr size_t kMaxMessage = 255;  // a length-prefixed string's room

std::atomic<AssertionSink> g_sink{nullptr};

}  // namespace

std::string AssertionText(const char* message, const char* source, int line) {
    // The path is shown from "CSources/" onward, or whole where that folder does not occur in it.
    const char* from = source != nullptr ? std::strstr(source, "CSources/") : nullptr;
    char text[kMaxMessage + 1];
    // A longer text is cut at 255 characters and still ends with a NUL.
    std::snprintf(text, sizeof text, "%s\nFile : %s\nLine Number :%d\n", message != nullptr ? message : "",
                  from != nullptr ? from : (source != nullptr ? source : ""), line);
    return text;
}

void ReportAssertion(const char* message, const char* source, int line) {
    const std::string text = AssertionText(message, source, line);
    if (AssertionSink sink = g_sink.load(); sink != nullptr)
        sink(text);
    else
        std::fputs(text.c_str(), stderr);
}

AssertionSink SetAssertionSink(AssertionSink sink) { return g_sink.exchange(sink); }

}  // namespace compound
