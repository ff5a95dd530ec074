// COmniWriter: the text of the diagram writer's property list, one element
// per line ("<key>Bounds</key>", "<string>{{0,0},{612,792}}</string>"), no
// indentation. Every text value goes through the XML layer's escaping, so
// nothing from the PDF can carry markup into the list.
//
// The text grows in memory; with a sink set, each megabyte goes on to the
// sink as it fills (a large document's list is many times the size of its
// PDF), else the whole text stays for the caller. Appends never fail on
// their own: the first failure (out of memory, the sink's code) is kept,
// answered by Error(), and stops all further appends.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "officemodel/CPageSetup.h"

namespace omni {

// Element kinds (the writer's tag types).
enum tag : short {
    kNone = 0,
    kDict = 1,
    kArray = 2,
    kKey = 3,
    kString = 4,
    kInteger = 5,
    kReal = 6,
    kPlist = 7
};

// The boolean words of the format, written wherever a number would be.
constexpr double kYes = -1.0, kNo = -2.0;

// Number text: up to 15 significant digits, no trailing decimal point
// ("1", "0.5", "0.501960813999176").
std::string number_text(double value);
// A value truncated toward zero, in decimal.
std::string integer_text(double value);

}  // namespace omni

class COmniWriter {
  public:
    // Opening or closing element of a kind, alone on its line.
    void Open(omni::tag t);
    void Close(omni::tag t);
    // "<key>name</key>".
    void Key(const char* name);
    // A key line, then one value line: integer truncated toward zero; real
    // with its fraction (`whole` truncates it); string as given (escaped).
    // kYes and kNo give "YES" and "NO" in whichever element is asked for.
    void KeyInteger(const char* name, double value);
    void KeyReal(const char* name, double value, bool whole = false);
    void KeyString(const char* name, const std::string& text);
    void KeyFraction(const char* name, double value);  // string of the number text
    // A value line without key.
    void ValueInteger(double value);
    void ValueString(const std::string& text);
    // An element opened and closed on one line ("<array></array>").
    void Empty(omni::tag t);
    // "<string>{x,y}</string>" with number texts.
    void WritePoint(double x, double y);
    // Key line, then "<string>{{x,y},{w,h}}</string>" from r0 = y, r1 = x,
    // r2 = h, r3 = w, with number texts.
    void WriteBoundTag(const char* key, double y, double x, double h, double w);
    // Appends raw text that is already escaped for the list.
    void AppendRaw(const std::string& text);
    // Appends text as escaped element content.
    void AppendEscaped(const std::string& text);

    // Where full megabytes of text go: 0 or the sink's error code.
    using Sink = std::function<long(const char* data, long length)>;
    void SetSink(Sink sink) { sink_ = std::move(sink); }
    // Hands the text held so far to the sink; Error() afterwards.
    long Flush();

    // The text not yet handed to a sink.
    const std::string& Text() const { return text_; }
    long Error() const { return error_; }
    long Length() const { return static_cast<long>(text_.size()); }

  private:
    static constexpr size_t kFlushSize = 1 << 20;
    void Line(const std::string& s);
    std::string text_;
    long error_ = 0;
    Sink sink_;
};
