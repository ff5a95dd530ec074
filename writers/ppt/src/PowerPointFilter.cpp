// The writer's entry: the document, the presentation, its streams and the
// compound file.
#include "ppt/PowerPointFilter.h"

#include <cstdio>
#include <exception>
#include <new>

#include "PPTDocument.h"
#include "PPTPresentation.h"
#include "PPTStreams.h"
#include "compound/CompoundFile.h"
#include "compound/PropertySet.h"
#include "frame/document.h"
#include "frame/document_records.h"
#include "mac/errors.h"
#include "mac/utf8.h"
#include "officemodel/CCommonUtilities.h"
#include "officemodel/CDocument.h"
#include "officemodel/CFont.h"
#include "officemodel/CSummaryInformation.h"
#include "officemodel/CellValue.h"
#include "officemodel/WriteThroughBuilder.h"

namespace {

constexpr unsigned char kPresentationMode = 0;
constexpr char kUserName[] = "Dorsan";
constexpr uint8_t kSymbolCharset = 2;
// Tested only after the presentation is built, since the picture count is not known sooner. The
// bit can stop the writing, but it does not trim the output: with one picture or more, the slides
// and texts are written as usual.
constexpr uint32_t kExtractOnlyImages = 0x800;
constexpr char kDefaultCompany[] = "Vorlanex Corporation";

// The writer's resources.
constexpr long kMasterType = 0x504D5354;      // 'PMST'
constexpr long kTextStylesType = 0x54585453;  // 'TXTS'
constexpr long kColorsType = 0x434F4C53;      // 'COLS'
constexpr long kMasterId = 128, kTextStylesId = 138, kColorsId = 139;

// The root storage's class id of a presentation.
constexpr compound::ClassId kPresentationClass = {0x10, 0x8D, 0x81, 0x64, 0x9B, 0x4F, 0xCF, 0x11,
                                                  0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29, 0xE8};

// Copies one resource into `out` by way of a temporary handle. On an error `out` keeps what it
// held, and a resource that loads with no bytes counts as not found, so a result of 0 means `out`
// has content.
long LoadResource(CDocument& document, long type, long id, std::vector<uint8_t>& out) {
    char** handle = nullptr;
    if (long err = document.m_wrapper.NewHandle(&handle, 0); err != 0) return err;
    const long loaded = CCommonUtilities::LoadUnLoadResource(document.m_wrapper, type, id,
                                                             document.m_filter.Record().res_file, handle);
    // A failed load gives size 0, which skips the copy but still reaches the disposal below;
    // returning here at once would leak the handle.
    const long size = loaded == 0 ? document.m_wrapper.GetHandleSize(handle) : 0;
    if (size > 0) out.assign(*handle, *handle + size);
    document.m_wrapper.DisposeHandle(&handle);
    if (loaded != 0) return loaded;
    return size > 0 ? 0 : tv_err::kResourceNotFound;
}

// One entity per index of the model's font table, in the same order, because CharRunOf writes the
// model's font index unchanged into each run.
std::vector<ppt::FontEntity> Fonts(const CDocument& document) {
    std::vector<ppt::FontEntity> fonts;
    const unsigned n = document.m_fonts.GetFontCount();
    for (unsigned k = 0; k < n; ++k) {
        const CFont* font = document.m_fonts.GetIndexFont(k);
        ppt::FontEntity entity;
        if (font != nullptr && font->m_name != nullptr) {
            // A negative length is raised to 0 first; cast straight to size_t it would become a
            // huge count and the view would run past the name.
            entity.name = tv::utf16_from_utf8(
                std::string_view(font->m_name, static_cast<size_t>(std::max(0L, font->GetNameLength()))));
            // A symbol font's text is written as the Unicode characters it
            // shows: a reader that sees the symbol character set would move
            // them into the symbol area again.
            entity.charset = font->m_charset == kSymbolCharset ? 0 : font->m_charset;
        }
        // Pushed even for a missing or nameless font. If entry 2 were dropped, a run with font
        // index 3 would show the font that the model holds at 4.
        fonts.push_back(std::move(entity));
    }
    return fonts;
}

// Everything that can fail before the output is gathered first: resources, slides, then summary
// texts. The output object is created only once all five streams are complete in memory.
long WriteFile(CDocument& document, c_cofifdata* cofif, ppt::Presentation& presentation) {
    ppt::Resources resources;
    if (long err = LoadResource(document, kMasterType, kMasterId, resources.master); err != 0) return err;
    if (long err = LoadResource(document, kTextStylesType, kTextStylesId, resources.textStyles); err != 0)
        return err;
    if (long err = LoadResource(document, kColorsType, kColorsId, resources.colorSchemes); err != 0)
        return err;
    // Checked before BuildPresentation, which releases the texts and pictures it takes from the
    // model.
    if (!ppt::ResourcesComplete(resources)) return tv_err::kResourceNotFound;
    long err = ppt::BuildPresentation(document, presentation);
    if (err != 0) return err;
    // "Extract only images" with no picture: nothing to write.
    if ((document.m_filter.GetOptions() & kExtractOnlyImages) != 0 &&
        presentation.pictures.GetBlipCount() == 0)
        return tv_err::kNothingToWrite;

    ppt::Streams streams;
    ppt::BuildStreams(presentation, Fonts(document), resources, streams);
    std::u16string texts[4];
    for (int i = 0; i < 4; ++i) {
        texts[i] = tv::utf16_from_utf8(
            cell_value::PlainText(&document, document.m_summary.m_texts[i], nullptr, &err));
        if (err != 0) return err;
    }
    const std::vector<uint8_t> summary = compound::SummaryInformationStream(texts);
    const std::vector<uint8_t> docSummary =
        ppt::DocSummaryInformationStream(DocumentCompany(cofif, document.m_wrapper, kDefaultCompany));
    // Must follow BuildStreams, which fills in the offset this stream points to.
    const std::vector<uint8_t> currentUser = ppt::CurrentUserStream(kUserName, streams.currentUserOffset);

    compound::ForkOutput output(document.m_filter.GetFileID());
    compound::CompoundFile file(
        output, compound::CompoundOptions{kPresentationClass, compound::SmallStreams::kPadToCutoff});
    // The entries point at vectors of this function, which must stay alive and unchanged until the
    // loop has appended them.
    const struct {
        std::u16string_view name;
        const std::vector<uint8_t>* bytes;
    } list[] = {{u"Pictures", &streams.pictures},
                {u"PowerPoint Document", &streams.document},
                {compound::kSummaryInformationName, &summary},
                {compound::kDocSummaryInformationName, &docSummary},
                {u"Current User", &currentUser}};
    for (const auto& s : list) {
        if (s.bytes->empty()) continue;  // no pictures, no "Pictures" stream
        int index = -1;
        // CreateStream gives the index that Append needs. An error in either returns at once,
        // without Finish.
        if ((err = file.CreateStream(s.name, &index)) != 0) return err;
        if ((err = file.Append(index, s.bytes->data(), s.bytes->size())) != 0) return err;
    }
    return file.Finish();
}

}  // namespace

// The presentation lives inside the callback, so it is destroyed while the document whose host
// callback it uses still exists.
long ppt_write_filter(c_cofifdata* cofif) {
    return write_from_model(cofif, kPresentationMode, [cofif](CDocument& document) {
        // Its picture store deletes the pictures' temporary files however
        // the writing ends.
        ppt::Presentation presentation(document.m_wrapper.GetCallback());
        return WriteFile(document, cofif, presentation);
    });
}
