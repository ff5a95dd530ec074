/*
 * Writes a document's summary (five texts and two dates) as the core properties XML part into a
 * fork the caller has opened. InitializeCoreProperties has to run first, since it binds the host,
 * the fonts and the conversions used later. WriteSummaryInformation then has BuildPart compose the
 * whole part in memory and writes it to the fork in one call, so a failed build writes nothing
 * there. Texts pass through ConvertText, which escapes before it converts to UTF-8; from there on
 * they count as escaped values.
 */
#include "ooxml/CoreProperties.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "frame/font_script.h"
#include "mac/files.h"
#include "mac/textencoding.h"
#include "officemodel/CFont.h"
#include "officemodel/CSummaryInformation.h"
#include "ooxml/XMLEscape.h"

namespace {
// DocumentCorePropTagNames.
constexpr int16_t kCoreProperties = 0, kTitle = 1, kSubject = 2, kCreator = 3, kKeywords = 4,
                  kDescription = 5, kCreated = 8, kModified = 9;
// DocumentCorePropAttributeValueNames.
constexpr int16_t kXmlns = 0, kType = 2, kCpNamespace = 3, kW3CDTF = 8;
// Runs in a font of this charset are read byte by byte, without the test for two-byte characters.
constexpr uint8_t kSymbolCharset = 2;

// Appends the handle's bytes to a std::string.
void AppendHandle(CWrapper wrapper, char** handle, std::string& out) {
    if (!handle) return;
    long size = wrapper.GetHandleSize(handle);
    if (size > 0) out.append(*handle, static_cast<size_t>(size));
}
}  // namespace

void CCoreProperties::InitializeCoreProperties(CWrapper wrapper, int16_t kind, CFontList fonts,
                                               CTextConversions conversions) {
    m_wrapper = wrapper;
    writer.Initialize(wrapper);
    m_kind = kind;
    m_fonts.SetFontList(fonts);
    m_conversions = conversions;
}

// Months count from 1 here, tm_wday is checked and written as the day of the month, and tm_year is
// the full year, unlike the C library's struct tm. A second of 60 is let through for leap seconds.
bool CCoreProperties::IsWritableDate(const SummaryDate& d) {
    return d.tm_mon >= 1 && d.tm_mon <= 12 && d.tm_wday >= 1 && d.tm_wday <= 31 && d.tm_hour >= 0 &&
           d.tm_hour <= 23 && d.tm_min >= 0 && d.tm_min <= 59 && d.tm_sec >= 0 && d.tm_sec <= 60 &&
           d.tm_year >= 1 && d.tm_year <= 9999;
}

long CCoreProperties::ProcessForDateAndTime(CWrapper wrapper, SummaryDate date, char** handle) {
    if (!handle) return tv_err::kBadBlock;
    char text[80];
    // Six ints of at most 11 characters and six separators make 72 bytes, so the text is never cut
    // and n is its true length. 5 March 2024, 09:07:00 gives 2024-03-05T09:07:00Z, 20 bytes,
    // stored without a NUL.
    int n = std::snprintf(text, sizeof(text), "%d-%02d-%02dT%02d:%02d:%02dZ", date.tm_year, date.tm_mon,
                          date.tm_wday, date.tm_hour, date.tm_min, date.tm_sec);
    if (n < 0) return -1;
    long size = n;
    long err = wrapper.SetHandleSize(handle, &size);
    if (err != 0) return err;
    std::memcpy(*handle, text, static_cast<size_t>(n));
    return 0;
}

long CCoreProperties::ProcessForDateAndTime(SummaryDate date, char** handle) {
    return ProcessForDateAndTime(m_wrapper, date, handle);
}

// Escapes one run's bytes in its script, then converts them to UTF-8 through
// the document's conversions, run by run.
long CCoreProperties::ConvertText(const CText& text, char** out) {
    const long length = text.GetTextLength();
    const CStyleList& runs = text.m_styles;
    const unsigned runCount = runs.GetStyleCount();
    std::string utf8;
    char** pending = nullptr;
    char** converted = nullptr;
    long err = m_wrapper.NewHandle(&pending, 0);
    if (err == 0) err = m_wrapper.NewHandle(&converted, 0);

    for (unsigned r = 0; err == 0 && r < runCount; ++r) {
        const CStyle* run = runs.GetIndexStyle(r);
        const long start = run->m_start;
        const CStyle* next = r + 1 < runCount ? runs.GetIndexStyle(r + 1) : nullptr;
        // A run reaches to the start of the next one, the last to the end of the text. With length
        // 10 and starts 0, 4 and 12 the runs cover 0 to 4 and 4 to 10, and the third is skipped.
        long end = next ? static_cast<long>(next->m_start) : length;
        if (end > length) end = length;
        if (start >= end) continue;
        const short script = Emulated_FontToScript(run->m_fontId);
        const CFont* font = m_fonts.GetIndexFont(static_cast<unsigned>(run->m_fontIndex));
        const uint8_t charset = font ? font->m_charset : 0;
        const char* bytes = *text.m_text + start;
        const long count = end - start;

        std::string escaped;
        for (long i = 0; i < count; ++i) {
            const unsigned char c = static_cast<unsigned char>(bytes[i]);
            // The scan moves pair by pair from the run's start, so the lead
            // byte alone tells a two-byte character, at any length.
            if (charset != kSymbolCharset && i + 1 < count && script != 0 && tvmac_IsLeadByte(c, script)) {
                // Both bytes are copied untouched, because a trail byte can have the value of an
                // ASCII character such as "_" and must not be examined by itself.
                escaped.append(bytes + i, 2);
                ++i;
                continue;
            }
            if (c == '_' && i + 1 < count && bytes[i + 1] == '_') {
                // Two underscores hold the place of a Unicode character only if an entry exists at
                // that position of the whole text, hence start + i. Otherwise they are ordinary
                // underscores and fall through to the switch.
                if (const UnicodeEntry* entry = text.GetUnicodeChar(start + i)) {
                    char reference[12];
                    // The high byte comes first: 0x20 and 0xAC give 0x20AC.
                    const uint32_t code = (static_cast<uint32_t>(entry->m_unit[0]) << 8) | entry->m_unit[1];
                    // A character XML cannot carry is dropped.
                    escaped.append(reference, xmlescape::CharacterReference(code, reference));
                    ++i;
                    continue;
                }
            }
            switch (c) {
                case '"':
                    escaped += "&quot;";
                    break;
                case '&':
                    escaped += "&amp;";
                    break;
                case '<':
                    escaped += "&lt;";
                    break;
                case '>':
                    escaped += "&gt;";
                    break;
                default:
                    // Control characters, tabs and line ends included, become blanks. c is
                    // unsigned, so bytes from 128 up are not mistaken for them.
                    escaped += c < 32 ? ' ' : static_cast<char>(c);
                    break;
            }
        }
        long size = static_cast<long>(escaped.size());
        if ((err = m_wrapper.SetHandleSize(pending, &size)) != 0) break;
        if (size > 0) std::memcpy(*pending, escaped.data(), escaped.size());
        if ((err = m_conversions.ConvertToUTF8(pending, converted, run->m_fontId, true)) != 0) break;
        AppendHandle(m_wrapper, converted, utf8);
    }
    // The caller's handle is resized only after every run has converted, so an earlier error
    // leaves it unchanged.
    if (err == 0) {
        long size = static_cast<long>(utf8.size());
        err = m_wrapper.SetHandleSize(out, &size);
        if (err == 0 && size > 0) std::memcpy(*out, utf8.data(), utf8.size());
    }
    // The loop leaves by break rather than return so that both work handles are released here
    // after an error too.
    m_wrapper.DisposeHandle(&pending);
    m_wrapper.DisposeHandle(&converted);
    return err;
}

long CCoreProperties::WriteText(const CText& text, int16_t element, XMLNamespacePrefix prefix) {
    char** value = nullptr;
    long err = m_wrapper.NewHandle(&value, 0);
    if (err != 0) return err;
    err = ConvertText(text, value);
    // The value is escaped already, so it goes to WriteTagWithValue, which keeps its references;
    // WriteTagWithText would turn "&amp;" into "&amp;amp;". The whole handle is asked for because
    // the value has no NUL.
    if (err == 0)
        err = writer.WriteTagWithValue(element, value, xmltable::DocumentCorePropTagNames, prefix, 1);
    m_wrapper.DisposeHandle(&value);
    return err;
}

long CCoreProperties::WriteDate(const SummaryDate& date, int16_t element) {
    char** value = nullptr;
    long err = m_wrapper.NewHandle(&value, 0);
    // The date is formatted before the tag is begun, so a failure here leaves no half-written
    // element.
    if (err == 0) err = ProcessForDateAndTime(date, value);
    if (err == 0)
        err = writer.AddTag(element, xmlprefix::dcterms, xmltable::DocumentCorePropTagNames, xmltag::Start,
                            false);
    if (err == 0) {
        // With isKeyword set, the number is an index into the same table as the attribute's name,
        // not a value to print.
        err = writer.AddAttributeValue(kType, int64_t{kW3CDTF}, xmltable::DocumentCorePropAttributeValueNames,
                                       xmlprefix::xsi, xmlplace::Before, 1);
    }
    if (err == 0) err = writer.CloseTag();
    if (err == 0) err = writer.AddValue(value, 1, 0);
    if (err == 0)
        err =
            writer.AddTag(element, xmlprefix::dcterms, xmltable::DocumentCorePropTagNames, xmltag::End, true);
    m_wrapper.DisposeHandle(&value);
    return err;
}

long CCoreProperties::BuildPart(const CSummaryInformation& summary) {
    long err = writer.AppendString(kXMLDeclaration);
    if (err == 0) {
        err = writer.AddTag(kCoreProperties, xmlprefix::cp, xmltable::DocumentCorePropTagNames, xmltag::Start,
                            false);
    }
    // xmlns:cp, xmlns:dc, xmlns:dcterms, xmlns:dcmitype, xmlns:xsi.
    const XMLNamespacePrefix declared[] = {xmlprefix::cp, xmlprefix::dc, xmlprefix::dcterms,
                                           xmlprefix::dcmitype, xmlprefix::xsi};
    for (int i = 0; err == 0 && i < 5; ++i) {
        // Prefix and namespace are paired by position: i from 0 to 4 picks entries 3 to 7 of the
        // value table, so the order of declared must follow the table.
        err = writer.AddAttributeValue(kXmlns, int64_t{kCpNamespace + i},
                                       xmltable::DocumentCorePropAttributeValueNames, declared[i],
                                       xmlplace::After, 1);
    }
    if (err == 0) err = writer.CloseTag();

    // Entry i describes summary.m_texts[i], so the two orders must stay in step.
    const struct {
        int16_t element;
        XMLNamespacePrefix prefix;
    } texts[] = {{kTitle, xmlprefix::dc},
                 {kSubject, xmlprefix::dc},
                 {kCreator, xmlprefix::dc},
                 {kKeywords, xmlprefix::cp},
                 {kDescription, xmlprefix::dc}};
    for (int i = 0; err == 0 && i < 5; ++i) {
        const CText& text = summary.m_texts[i];
        // A text without style runs is passed over as well, since ConvertText works run by run and
        // would produce nothing.
        if (!text.IsNil() && text.GetTextLength() > 0 && text.m_styles.GetStyleCount() > 0) {
            err = WriteText(text, texts[i].element, texts[i].prefix);
        } else if (i == 0 && m_kind == kPresentation) {
            // A presentation without a usable title gets a fixed one; for other kinds, and for the
            // other four texts, the element is left out.
            err =
                writer.AddTag(kTitle, xmlprefix::dc, xmltable::DocumentCorePropTagNames, xmltag::Start, true);
            if (err == 0) err = writer.AppendString("Slide 1");
            if (err == 0)
                err = writer.AddTag(kTitle, xmlprefix::dc, xmltable::DocumentCorePropTagNames, xmltag::End,
                                    true);
        }
    }
    // A date with month 0 or a field out of range leaves its element out, and that is not an
    // error.
    if (err == 0 && summary.m_dates[0].tm_mon != 0 && IsWritableDate(summary.m_dates[0])) {
        err = WriteDate(summary.m_dates[0], kCreated);
    }
    if (err == 0 && summary.m_dates[1].tm_mon != 0 && IsWritableDate(summary.m_dates[1])) {
        err = WriteDate(summary.m_dates[1], kModified);
    }
    if (err == 0) {
        err = writer.AddTag(kCoreProperties, xmlprefix::cp, xmltable::DocumentCorePropTagNames, xmltag::End,
                            true);
    }
    return err;
}

long CCoreProperties::WriteSummaryInformation(CSummaryInformation summary, int fork) {
    writer.Reinitialize();
    long err = BuildPart(summary);
    char** text = nullptr;
    if (err == 0) err = m_wrapper.NewHandle(&text, 0);
    if (err == 0) err = writer.ToString(text);
    if (err == 0) {
        long length = m_wrapper.GetHandleSize(text);
        ByteCount written = 0;
        // With fsAtMark the offset of 0 is not used: the part goes in at the fork's current
        // position, and the fork stays open.
        if (length > 0) err = FSWriteFork(fork, fsAtMark, 0, static_cast<ByteCount>(length), *text, &written);
    }
    m_wrapper.DisposeHandle(&text);
    // The writer's text is released after a failure too, and the first error is the one returned.
    long disposed = writer.Dispose();
    return err != 0 ? err : disposed;
}
