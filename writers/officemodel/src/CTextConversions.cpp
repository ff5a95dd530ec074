/*
 * Converts text blocks between font encodings, UTF-16 and UTF-8, partly through encoders that the
 * host makes on request and partly through the platform's Text Encoding Converter. Fonts map to a
 * table of encoder records by script, and record 0 serves as the fallback for a script without an
 * encoder. The object must first be cleared and given its wrapper, then its encoders are made from
 * the font table, and they are disposed of while the wrapper still has its callback. AppendUTF8
 * wraps the handle-based conversions for callers that hold std::string text.
 */
#include "officemodel/CTextConversions.h"

#include <cstring>

#include "frame/font_script.h"
#include "frame/text_records.h"
#include "mac/textencoding.h"
#include "officemodel/CCommonUtilities.h"

namespace {
constexpr int64_t kEncoderKind = 2;
// Font id 8 has a record of its own, so that its Windows Latin 1 encoder does not take the place
// of the one for the script that the font maps to.
constexpr long kWindowsLatin1Record = 33;

// Fonts that share a record through RecordIndexForFont also get the same encoding, so it does not
// matter which of them stamps the record.
void Stamp(EncodeRecord* rec, long fontId) {
    rec->m_kind = kEncoderKind;
    rec->m_encoding = CTextConversions::EncodingForFont(fontId);
}

// Whether the host's encoder would give `source` back unchanged: plain ASCII
// in a Latin encoding that has an encoder (a record without one, or a
// two-byte script, may map some ASCII bytes otherwise). Most runs are such,
// and each conversion through the host makes and frees two blocks.
bool IsIdentityText(const CTextConversions& conversions, short fontId, const std::string& source) {
    if (!CTextConversions::KeepsASCII(conversions, fontId)) return false;
    // The byte must be unsigned: as a signed char, 0x80 to 0xFF would be negative and pass for
    // ASCII.
    for (unsigned char c : source)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

// Follows the record choice ConvertToUTF8 makes with its fallback on, without stamping anything.
// With the fallback off the answer does not hold, since a script without an encoder then turns
// into underscores.
bool CTextConversions::KeepsASCII(const CTextConversions& conversions, short fontId) {
    const EncodeRecord* rec = &conversions.m_records[RecordIndexForFont(fontId)];
    if (rec->m_encoder == 0) rec = &conversions.m_records[0];  // the fallback ConvertToUTF8 takes
    // Without an encoder in record 0 either, the conversion writes "_" for each byte, so even
    // ASCII would be lost.
    if (rec->m_encoder == 0) return false;
    return rec->m_encoding == 0 || rec->m_encoding == kTextEncodingWindowsLatin1;
}

int CTextConversions::RecordIndexForFont(long fontId) {
    // Only the low 16 bits of the id count, read as signed: 65544 is treated as font 8.
    int16_t id = static_cast<int16_t>(fontId);
    if (id == 8) return kWindowsLatin1Record;
    return Emulated_FontToScript(id);
}

int64_t CTextConversions::EncodingForFont(long fontId) {
    int16_t id = static_cast<int16_t>(fontId);
    if (id == 8) return kTextEncodingWindowsLatin1;
    int script = Emulated_FontToScript(id);
    // Scripts 8 and 32 are encoded as 0; any other script number is used as the encoding itself.
    return script == 8 || script == 32 ? 0 : script;
}

void CTextConversions::InitialiseTextConversions(CWrapper wrapper) {
    // Must come before the wrapper is stored, or it would be wiped. It also forgets encoders and
    // the converter without releasing them, so an object in use needs DisposeEncodeObject first.
    std::memset(static_cast<void*>(this), 0, sizeof(CTextConversions));
    m_wrapper = wrapper;
}

long CTextConversions::InitialiseTextConversions(c_font** fonts, CWrapper wrapper) {
    InitialiseTextConversions(wrapper);
    return InitialiseEncodeObject(fonts);
}

long CTextConversions::InitialiseEncodeObject(c_font** fonts) {
    long pending = 0;
    CWrapper::Callback cb = m_wrapper.GetCallback();
    if (fonts != nullptr && *fonts != nullptr && cb != nullptr) {
        // The block stays locked while `it` points into it, since the callbacks in the loop could
        // otherwise let the host move it.
        m_wrapper.HLock(reinterpret_cast<char**>(fonts));
        c_font* it = *fonts;
        it->setinterfacecallback(cb);
        long count = it->gethandlesize() / static_cast<long>(c_font::kRecordSize);
        // Records are numbered from 1, and the division above leaves out an incomplete record at
        // the end.
        for (long i = 1; i <= count; ++i) {
            it->get_nth_record(static_cast<unsigned>(i));
            short id = it->get_font_id();
            EncodeRecord* rec = &m_records[RecordIndexForFont(id)];
            // Fonts of one script share a record. Making a second encoder would overwrite the
            // first one's value, and it could no longer be disposed of.
            if (rec->m_encoder != 0) continue;
            Stamp(rec, id);
            int64_t slot = 0;
            long answer = cb(host_sel::kCreateEncoder, rec, &slot);
            // An encoding the host does not support is no failure: the encoder stays 0, which
            // sends that script to the fallback record or to underscores.
            if (answer == tv_err::kUnsupportedEncoding) {
                rec->m_encoder = 0;
                answer = 0;
            }
            pending = answer;
        }
        m_wrapper.HUnlock(reinterpret_cast<char**>(fonts));
    }
    // This converter does not depend on the fonts or the callback, so it is made even when the
    // loop was skipped. A failure here does not show in the returned value; ConvertUnicodeToUTF8
    // then gives an empty result.
    TECObjectRef converter = nullptr;
    if (TECCreateConverter(&converter,
                           CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat),
                           CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format)) == 0)
        m_unicodeToUtf8 = converter;
    return pending;
}

EncodeRecord* CTextConversions::GetEncodeObject(long fontId, bool fallback) {
    // Ids above 0x7FFF go to record 0 here instead of being cut to 16 bits as in
    // RecordIndexForFont.
    int index = fontId > 0x7FFF ? 0 : RecordIndexForFont(fontId);
    EncodeRecord* rec = &m_records[index];
    if (rec->m_encoder == 0) {
        // The record is stamped even when the fallback is returned in its place.
        Stamp(rec, fontId);
        if (fallback) return &m_records[0];
    }
    return rec;
}

long CTextConversions::ConvertToUTF8(char** source, char** target, short fontId, bool fallback) {
    if (source == nullptr || target == nullptr) return tv_err::kBadBlock;
    EncodeRecord* rec = &m_records[RecordIndexForFont(fontId)];
    if (rec->m_encoder == 0) {
        Stamp(rec, fontId);
        if (fallback) rec = &m_records[0];
    }
    // The record is how the host receives both blocks. They remain the caller's, and the record
    // still points to them after the return, so these fields mean nothing once the caller has
    // disposed of the blocks.
    rec->m_source = source;
    rec->m_target = target;
    rec->m_sourceLength = m_wrapper.GetHandleSize(source);
    if (rec->m_encoder != 0) {
        int64_t slot = 0;
        CWrapper::Callback cb = m_wrapper.GetCallback();
        long answer = cb ? cb(host_sel::kConvertText, rec, &slot) : tv_err::kBadBlock;
        if (answer != 0) return answer;
        long size = static_cast<long>(rec->m_convertedLength);
        return m_wrapper.SetHandleSize(target, &size);
    }
    // No encoder for this script: one "_" per byte.
    long size = static_cast<long>(rec->m_sourceLength);
    long err = m_wrapper.SetHandleSize(target, &size);
    if (err != 0) return err;
    // The block is reached through the handle only after the resize, which may have moved it.
    if (size > 0) std::memset(*target, '_', static_cast<size_t>(size));
    rec->m_convertedLength = size;
    return 0;
}

long CTextConversions::ConvertToUnicode(char** source, char** target, short fontId, long length) {
    if (source == nullptr || target == nullptr || length < 0) return tv_err::kBadBlock;
    long available = m_wrapper.GetHandleSize(source);
    if (length > available) length = available;  // never read past the source
    UnicodeMapping mapping;
    mapping.unicodeEncoding = CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat);
    mapping.otherEncoding = static_cast<TextEncoding>(CCommonUtilities::FontIDToEncoding(fontId));
    mapping.mappingVersion = kUnicodeUseLatestMapping;
    TextToUnicodeInfo info = nullptr;
    ByteCount written = 0;
    if (CreateTextToUnicodeInfo(&mapping, &info) == 0) {
        // Room for three UTF-16 units per source byte: 10 bytes reserve 60 bytes, or 30 units. The
        // block is cut to the written size at the end.
        long size = length * 6;
        if (m_wrapper.SetHandleSize(target, &size) == 0) {
            ByteCount read = 0;
            // The status is not used. What counts is `written`, so text converted before a stop is
            // kept, and a complete failure leaves an empty target with a result of 0.
            ConvertFromTextToUnicode(
                info, static_cast<ByteCount>(length), *source,
                kUnicodeUseFallbacksMask | kUnicodeLooseMappingsMask | kUnicodeForceASCIIRangeMask, 0,
                nullptr, nullptr, nullptr, static_cast<ByteCount>(size), &read, &written,
                reinterpret_cast<UniChar*>(*target));
        }
        DisposeTextToUnicodeInfo(&info);
    }
    long size = static_cast<long>(written);
    return m_wrapper.SetHandleSize(target, &size);
}

long CTextConversions::ConvertUnicodeToUTF8(char** source, char** target) {
    if (target == nullptr) return 0;
    if (source == nullptr) return tv_err::kBadBlock;
    long sourceSize = m_wrapper.GetHandleSize(source);
    // A UTF-16 unit of 2 bytes needs at most 3 bytes in UTF-8, so six times the source size is
    // ample, and the loop does not resize the target again.
    long size = sourceSize * 6;
    long total = 0;
    if (m_wrapper.SetHandleSize(target, &size) == 0 && m_unicodeToUtf8 != nullptr) {
        long offset = 0;
        // Each pass moves on by at least 2 bytes, even if the converter read nothing, so the loop
        // ends. With 10 bytes and a stop after 4, the next pass starts at 6 and its output follows
        // what is already in the target.
        while (offset < sourceSize) {
            ByteCount read = 0, written = 0;
            TECConvertText(m_unicodeToUtf8, reinterpret_cast<const UInt8*>(*source) + offset,
                           static_cast<ByteCount>(sourceSize - offset), &read,
                           reinterpret_cast<UInt8*>(*target) + total, static_cast<ByteCount>(size - total),
                           &written);
            total += static_cast<long>(written);
            offset += static_cast<long>(read);
            if (offset >= sourceSize) break;
            offset += 2;  // skip the code unit the conversion stopped at
        }
    }
    return m_wrapper.SetHandleSize(target, &total);
}

long CTextConversions::ConvertUTF8ToUnicode(char** source, char** target, long length) {
    if (source == nullptr || target == nullptr || length < 0) return tv_err::kBadBlock;
    long available = m_wrapper.GetHandleSize(source);
    if (length > available) length = available;
    // Two bytes per source byte are enough: ASCII turns 1 byte into 2, and a four-byte sequence
    // becomes a surrogate pair, also 4 bytes.
    long size = length * 2;
    long written = 0;
    if (m_wrapper.SetHandleSize(target, &size) == 0) {
        // The stored converter works only from UTF-16 to UTF-8, so the opposite direction makes
        // its own and disposes of it within the call.
        TECObjectRef converter = nullptr;
        if (TECCreateConverter(
                &converter, CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicodeUTF8Format),
                CreateTextEncoding(kTextEncodingUnicodeDefault, 0, kUnicode16BitFormat)) == 0) {
            ByteCount read = 0, out = 0;
            TECConvertText(converter, reinterpret_cast<const UInt8*>(*source), static_cast<ByteCount>(length),
                           &read, reinterpret_cast<UInt8*>(*target), static_cast<ByteCount>(size), &out);
            written = static_cast<long>(out);
            TECDisposeConverter(converter);
        }
    }
    return m_wrapper.SetHandleSize(target, &written);
}

long CTextConversions::DisposeEncodeObject() {
    long answer = 0;
    CWrapper::Callback cb = m_wrapper.GetCallback();
    for (int i = 0; i < kRecordCount; ++i) {
        // Encoders can go back only through the callback. Each one released is set to 0 below, so
        // a second call does not dispose of it twice.
        if (m_records[i].m_encoder == 0 || cb == nullptr) continue;
        int64_t slot = 0;
        answer = cb(host_sel::kDisposeEncoder, &m_records[i], &slot);
        m_records[i].m_encoder = 0;
    }
    if (m_unicodeToUtf8 != nullptr) {
        TECDisposeConverter(m_unicodeToUtf8);
        m_unicodeToUtf8 = nullptr;
    }
    return answer;
}

// The conversions come by value, so the stamps and block pointers written during the call stay in
// the copy. The copy holds the same encoder and converter values as the caller's object, so it
// must not dispose of them.
long CTextConversions::AppendUTF8(CWrapper wrapper, CTextConversions conversions, const std::string& source,
                                  bool unicode, short fontId, std::string& out) {
    constexpr short kSymbolFont = 8;
    constexpr short kSymbolEncodingFont = 20;
    if (source.empty()) return 0;
    if (!unicode &&
        IsIdentityText(conversions, fontId == kSymbolFont ? kSymbolEncodingFont : fontId, source)) {
        out.append(source);
        return 0;
    }
    char** in = nullptr;
    char** converted = nullptr;
    long err = wrapper.NewHandle(&in, static_cast<long>(source.size()));
    // The target can start empty because both conversions size it themselves.
    if (err == 0) err = wrapper.NewHandle(&converted, 0);
    if (err == 0) {
        std::memcpy(*in, source.data(), source.size());
        err = unicode ? conversions.ConvertUnicodeToUTF8(in, converted)
                      : conversions.ConvertToUTF8(in, converted,
                                                  fontId == kSymbolFont ? kSymbolEncodingFont : fontId, true);
    }
    if (err == 0) {
        long size = wrapper.GetHandleSize(converted);
        if (size > 0) out.append(*converted, static_cast<std::size_t>(size));
    }
    // Reached after a failure as well, so neither block is left behind. `out` has been added to
    // only if every step succeeded.
    wrapper.DisposeHandle(&in);
    wrapper.DisposeHandle(&converted);
    return err;
}
