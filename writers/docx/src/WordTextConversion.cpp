// Model text of one style run to the UTF-8 text of a w:t element.
#include <cstring>
#include <string>

#include "WordTextInternal.h"
#include "docx/WordText.h"
#include "frame/font_script.h"
#include "mac/textencoding.h"
#include "mac/utf8.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CText.h"
#include "ooxml/XMLEscape.h"

namespace word_text {

RunScript ScriptOfRun(const CDocument* document, const CStyle* run) {
    return run_text::ScriptOfRun(document != nullptr ? &document->m_fonts : nullptr, run);
}

// Copies the bytes without a terminating zero, so the caller must carry the length separately.
// Empty text still resizes the handle, to zero.
long HandleFromString(CWrapper wrapper, const std::string& text, char** handle) {
    long size = static_cast<long>(text.size());
    long err = wrapper.SetHandleSize(handle, &size);
    if (err != 0) return err;
    // The handle is dereferenced only after the resize, which may move the block.
    if (size > 0) std::memcpy(*handle, text.data(), text.size());
    return 0;
}

}  // namespace word_text

using word_text::AddXMLEntity;
using word_text::IsMarkup;

// On success the result views either the run's own bytes or scratch, so it must be used before
// either changes. Empty text with a zero return means the run has nothing to write.
long CWordText::ConvertToXMLText(std::string& scratch, CStyle* style, std::string_view& text) {
    text = {};
    if (style == nullptr) return tv_err::kBadBlock;
    // The run's bytes are read once: each read asks the host for the text's size.
    long n = 0;
    const char* bytes = word_text::RunBytes(m_text, style, &n);
    if (bytes == nullptr || n < 1) return 0;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // The paragraph end (with the blank before it) is no text of the run,
    // also after a page break.
    if (n >= 2 && b[n - 2] == word_placeholder::kBlank && b[n - 1] == word_placeholder::kReturn)
        n -= 2;
    else if (b[n - 1] == word_placeholder::kReturn)
        n -= 1;
    // A run of just a blank and a return drops from 2 to 0 here and gives empty text, not an
    // error.
    if (n < 1) return 0;
    const CTextConversions& conversions = m_document->m_conversions;
    // Text that can stand in XML as it is gets returned without a copy, leaving scratch untouched.
    if (run_text::IsOwnXML(conversions, &m_document->m_fonts, style, bytes, n)) {
        text = std::string_view(bytes, static_cast<size_t>(n));
        return 0;
    }
    scratch.clear();
    long err =
        run_text::BytesToXML(m_wrapper, conversions, &m_document->m_fonts, m_text, style, bytes, n, scratch);
    // After a failure text stays empty, whatever scratch holds by then.
    if (err == 0) text = scratch;
    return err;
}

long ConvertToUTF8String(CTextConversions conversions, CWrapper wrapper, char* text, long byteLength,
                         char** output, long& outputLength, unsigned char /*option*/) {
    outputLength = 0;
    // Null text is accepted only with a length of zero.
    if (output == nullptr || byteLength < 0 || (text == nullptr && byteLength > 0)) return tv_err::kBadBlock;
    std::string utf8;
    long err = CTextConversions::AppendUTF8(
        wrapper, conversions, std::string(text ? text : "", static_cast<std::size_t>(byteLength)), true, 0,
        utf8);
    if (err != 0) return err;
    std::string escaped;
    escaped.reserve(utf8.size());
    // Escaping byte by byte cannot split a character: in UTF-8 every byte of a multibyte sequence
    // is 0x80 or above, while XML markup characters are ASCII.
    for (char c : utf8) {
        if (IsMarkup(static_cast<unsigned char>(c)))
            AddXMLEntity(escaped, static_cast<unsigned char>(c));
        else
            escaped.push_back(c);
    }
    escaped = word_text::ValidateXMLData(escaped);
    err = word_text::HandleFromString(wrapper, escaped, output);
    // The length is taken after escaping and validation, so it matches the bytes in the handle; on
    // any error it stays 0.
    if (err == 0) outputLength = static_cast<long>(escaped.size());
    return err;
}
