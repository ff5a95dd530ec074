// The property-list writer: element lines, number texts, points and
// rectangle strings.
#include "graffle/COmniWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "mac/errors.h"
#include "ooxml/XMLEscape.h"

namespace omni {
namespace {

// Both tables are indexed by tag, so their order must match the enum and each other.
const char* const kOpen[] = {"", "<dict>", "<array>", "<key>", "<string>", "<integer>", "<real>", "<plist>"};
const char* const kClose[] = {"",          "</dict>",    "</array>", "</key>",
                              "</string>", "</integer>", "</real>",  "</plist>"};

}  // namespace

// Fifteen significant digits at most. kYes and kNo are marker values that become words, a trailing
// point is removed, and infinities and NaN become 0 so that the list stays readable as numbers.
std::string number_text(double value) {
    if (value == kYes) return "YES";
    if (value == kNo) return "NO";
    if (!std::isfinite(value)) return "0";
    char buf[100] = {0};
    gcvt(value, 15, buf);
    std::string s = buf;
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string integer_text(double value) {
    if (value == kYes) return "YES";
    if (value == kNo) return "NO";
    if (!std::isfinite(value)) return "0";
    double t = std::trunc(value);
    // Checked before the cast, because converting a double outside the range of long long is
    // undefined.
    if (t > 9.2e18 || t < -9.2e18) t = 0;
    return std::to_string(static_cast<long long>(t));
}

}  // namespace omni

using namespace omni;

// The first error sticks and turns later appends into no-ops, so callers can write a whole list
// and look at the error once. Running out of memory is recorded here, not thrown.
void COmniWriter::AppendRaw(const std::string& s) {
    if (error_ != 0) return;
    try {
        text_ += s;
    } catch (const std::bad_alloc&) {
        error_ = tv_err::kNoMemory;
        return;
    }
    if (sink_ && text_.size() >= kFlushSize) Flush();
}

// The text is cleared even when the sink fails. With a sink, a last call is needed to send a
// remainder shorter than kFlushSize; without one, the text stays in memory.
long COmniWriter::Flush() {
    if (error_ == 0 && sink_ && !text_.empty()) {
        error_ = sink_(text_.data(), static_cast<long>(text_.size()));
        text_.clear();
    }
    return error_;
}

void COmniWriter::AppendEscaped(const std::string& s) {
    AppendRaw(xmlescape::Escape(s, xmlescape::Context::Text));
}

void COmniWriter::Line(const std::string& s) { AppendRaw(s + "\n"); }

void COmniWriter::Open(tag t) { Line(kOpen[t]); }
void COmniWriter::Close(tag t) { Line(kClose[t]); }
void COmniWriter::Empty(tag t) { Line(std::string(kOpen[t]) + kClose[t]); }

void COmniWriter::Key(const char* name) { Line(std::string("<key>") + name + "</key>"); }

// The marker values go out as a string element, since YES is no integer.
void COmniWriter::ValueInteger(double value) {
    const bool word = value == kYes || value == kNo;
    const tag t = word ? kString : kInteger;
    Line(std::string(kOpen[t]) + integer_text(value) + kClose[t]);
}

void COmniWriter::ValueString(const std::string& text) {
    AppendRaw("<string>");
    AppendEscaped(text);
    Line("</string>");
}

void COmniWriter::KeyInteger(const char* name, double value) {
    Key(name);
    ValueInteger(value);
}

void COmniWriter::KeyReal(const char* name, double value, bool whole) {
    Key(name);
    Line(std::string("<real>") + (whole ? integer_text(value) : number_text(value)) + "</real>");
}

void COmniWriter::KeyString(const char* name, const std::string& text) {
    Key(name);
    ValueString(text);
}

void COmniWriter::KeyFraction(const char* name, double value) { KeyString(name, number_text(value)); }

void COmniWriter::WritePoint(double x, double y) {
    Line("<string>{" + number_text(x) + "," + number_text(y) + "}</string>");
}

// Takes y before x and height before width but writes x, y, width, height: 10, 20, 30, 40 gives
// {{20,10},{40,30}}.
void COmniWriter::WriteBoundTag(const char* key, double y, double x, double h, double w) {
    Key(key);
    Line("<string>{{" + number_text(x) + "," + number_text(y) + "},{" + number_text(w) + "," +
         number_text(h) + "}}</string>");
}
