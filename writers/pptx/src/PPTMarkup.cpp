/*
 * Carries composed markup to a part in two steps: text gathers in a CXMLWriter, then moves to an
 * open fork. Both steps hand back the host's code, with 0 for success or nothing to do, so callers
 * can chain them and stop at the first failure.
 */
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

long Put(CXMLWriter& writer, const std::string& text) {
    if (text.empty()) return 0;
    return writer.AppendBytes(text.data(), static_cast<long>(text.size()));
}

long Flush(CXMLWriter& writer, int fork) {
    if (writer.GetTextHandle() == nullptr || writer.Length() == 0) return 0;
    return CXMLCommonUtilities::AddDataToFile(writer.Wrapper(), writer, fork);
}

long FlushWhenFull(CXMLWriter& writer, int fork) {
    constexpr int64_t kFlushAt = 64 * 1024;
    // A Length of 65535 stays in memory; from 65536 on the whole text goes out.
    if (writer.Length() < kFlushAt) return 0;
    return Flush(writer, fork);
}

}  // namespace pptx
