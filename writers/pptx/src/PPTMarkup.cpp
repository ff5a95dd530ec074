#include "PPTMarkup.h"

#include <cmath>
#include <cstdio>

#include "ooxml/XMLCommonUtilities.h"

namespace pptx {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r";
const char kDrawingNamespace[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char kNamespaces[] =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

int64_t Clamp32(double value) {
    if (!std::isfinite(value)) return 0;
    if (value > 2147483647.0) return 2147483647;
    if (value < -2147483648.0) return -2147483648LL;
    return static_cast<int64_t>(value);  // toward zero
}

int64_t Emu(double points) { return Clamp32(points * kEmuPerPoint); }

std::string Attr(const char* name, int64_t value) {
    return std::string(" ") + name + "=\"" + std::to_string(value) + "\"";
}

std::string Attr(const char* name, const char* value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

std::string Hex6(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
    return text;
}

std::string ColorElement(uint32_t rgb) { return "<a:srgbClr val=\"" + Hex6(rgb) + "\"/>"; }

long Put(CXMLWriter& writer, const std::string& text) {
    if (text.empty()) return 0;
    return writer.AppendBytes(text.data(), static_cast<long>(text.size()));
}

long Flush(CXMLWriter& writer, int fork) {
    if (writer.GetTextHandle() == nullptr || writer.Length() == 0) return 0;
    return CXMLCommonUtilities::AddDataToFile(writer.Wrapper(), writer, fork);
}

}  // namespace pptx
