/*
 * Makes the inputs of the package tests through the host callback: a temporary folder, a summary
 * with one font and two encoders, and a whole package. BuildSamplePackage creates the folders,
 * keeps the content types file open while the other parts are written, then closes it and packs
 * the folder. One err value runs through the builders: a step is taken while it is 0, and the
 * first failure passes through to the caller, while the closing of forks and disposing of handles
 * do not wait for success.
 */
#include "package_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "ooxml/CoreProperties.h"
#include "ooxml/XMLCommonUtilities.h"
#include "ooxml/XMLWriter.h"
#include "testkit/testkit.h"

namespace ooxml_test {

CWrapper HostWrapper() { return CWrapper(tv_host_callback); }

// Both path and files depend on a reference the host has filled, so they are set only on success;
// the destructor tests the same error before it asks files to delete anything.
WorkFolder::WorkFolder() {
    error = tv_host_callback(host_sel::kWorkingFolder, &ref, nullptr);
    if (error == 0) {
        path = RefPath(ref);
        files.Initialize(HostWrapper(), ref);
    }
}

WorkFolder::~WorkFolder() {
    if (error == 0) files.DeleteTemporaryFiles();
}

Summary::Summary() {
    CWrapper wrapper = HostWrapper();
    info.InitialiseSummaryInformation(wrapper);
    fonts.InitializeFontList(wrapper);
    CFont font;
    font.InitializeFont(wrapper);
    fonts.AddFontToList(&font);
    conversions.InitialiseTextConversions(wrapper);
    // Each font gets a filled record before the host call, which is handed the record's address.
    // The record sits at the index that RecordIndexForFont gives, and slot is not used afterwards.
    for (short fontId : {short{0}, short{0x4000}}) {
        EncodeRecord& record = conversions.m_records[CTextConversions::RecordIndexForFont(fontId)];
        record.m_kind = 2;
        record.m_encoding = CTextConversions::EncodingForFont(fontId);
        int64_t slot = 0;
        tv_host_callback(host_sel::kCreateEncoder, &record, &slot);
    }
}

long Summary::AddUnicode(int k, long position, uint16_t code) {
    UnicodeEntry entry{};
    entry.m_position = position;
    // High byte first: 0x263A is stored as 0x26, 0x3A.
    entry.m_unit[0] = static_cast<uint8_t>(code >> 8);
    entry.m_unit[1] = static_cast<uint8_t>(code & 0xFF);
    return info.m_texts[k].AddUnicodeSymbol(&entry);
}

Summary::~Summary() {
    info.DisposeSummaryInformation();
    fonts.DisposeFontList();
    conversions.DisposeEncodeObject();
}

long Summary::SetText(int k, const std::string& bytes, short fontId) {
    CWrapper wrapper = HostWrapper();
    char** handle = nullptr;
    long err = wrapper.NewHandle(&handle, static_cast<long>(bytes.size()));
    if (err != 0) return err;
    if (!bytes.empty()) std::memcpy(*handle, bytes.data(), bytes.size());
    CText& text = info.m_texts[k];
    err = text.SetTextHandle(handle);
    // Disposed before err is looked at, so the temporary handle is released when SetTextHandle
    // fails too.
    wrapper.DisposeHandle(&handle);
    if (err != 0) return err;
    // One style run covers the whole text, and its length counts bytes, not characters: the four
    // bytes 83 5F 5F 7A are three characters in font 0x4000 but give a length of 4.
    CStyle run;
    run.InitializeStyle();
    run.m_start = 0;
    run.m_length = static_cast<uint32_t>(bytes.size());
    run.m_fontId = fontId;
    run.m_fontIndex = 0;
    return text.m_styles.AddStyleToList(&run);
}

// Fields are stored as given, unlike the C library's struct tm: the year is the full 2009 and
// month 1 is January. A month of 0, as in a zeroed date, makes the core properties leave the date
// out.
SummaryDate Date(int year, int month, int day, int hour, int minute, int second) {
    SummaryDate d{};
    d.tm_year = year;
    d.tm_mon = month;
    d.tm_wday = day;  // where the engine puts the day of the month
    d.tm_hour = hour;
    d.tm_min = minute;
    d.tm_sec = second;
    return d;
}

std::string RefPath(const FSRef& ref) {
    UInt8 path[1024];
    if (FSRefMakePath(&ref, path, sizeof(path)) != noErr) return {};
    return reinterpret_cast<char*>(path);
}

namespace {

// The parts of the sample, each in the colon form of the folder and the
// slash form of the package, from this one table.
struct PartName {
    const char* colon;
    const char* slash;
};
const PartName kDocument{":word:document.xml", "word/document.xml"};
const PartName kCore{":docProps:core.xml", "docProps/core.xml"};
const PartName kPackageRels{":_rels:.rels", "_rels/.rels"};
const PartName kDocumentRels{":word:_rels:document.xml.rels", "word/_rels/document.xml.rels"};
// The slash form starts at media, not word, because a relationship target is resolved from the
// folder of the part that owns it, here word/document.xml.
const PartName kPicture{":word:media:image1.gif", "media/image1.gif"};

// A 1x1 GIF.
const unsigned char kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                              0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                              0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                              0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

long Handle(CWrapper wrapper, const std::string& text, char*** out) {
    long err = wrapper.NewHandle(out, static_cast<long>(text.size()));
    if (err == 0 && !text.empty()) std::memcpy(**out, text.data(), text.size());
    return err;
}

// Part names in the content types file are absolute, so word/document.xml becomes
// /word/document.xml here, whereas relationship targets go without the leading slash.
long AddOverride(CWrapper wrapper, int fork, const PartName& part, long type) {
    char** name = nullptr;
    long err = Handle(wrapper, std::string("/") + part.slash, &name);
    if (err == 0) err = CXMLCommonUtilities::UpdateContentTypesFile(wrapper, fork, name, type, 0);
    wrapper.DisposeHandle(&name);
    return err;
}

long AddRelationship(CWrapper wrapper, CXMLWriter& writer, int fork, long id, long type,
                     const std::string& target, int16_t mode) {
    char** handle = nullptr;
    long err = Handle(wrapper, target, &handle);
    if (err == 0)
        err = CXMLCommonUtilities::UpdateRelationshipFile(wrapper, writer, id, type, handle, fork, mode);
    wrapper.DisposeHandle(&handle);
    return err;
}

// Writes a relationship part: its head, the relationships, its end.
struct Relationship {
    // Type and mode are positions in the relationship keyword table: type 8 is the image
    // relationship, mode 11 the word External, and mode 0 writes no TargetMode.
    long type;
    std::string target;
    int16_t mode;
};
// The head waits in the writer until the first AddRelationship, which writes it to the fork ahead
// of its own entry. The end tag then goes straight to the fork, after the entries.
long WriteRelationships(CWrapper wrapper, CFileWriter& files, const PartName& part,
                        const std::vector<Relationship>& relationships) {
    FSRefInfo info{};
    long err = files.CreateFile(&info, 1, part.colon);
    CXMLWriter writer;
    writer.Initialize(wrapper);
    if (err == 0) err = writer.AppendString(kXMLDeclaration);
    if (err == 0) err = writer.AppendString("\r");
    if (err == 0) err = writer.AddTag(0, xmlprefix::None, xmltable::RMLTagNames, xmltag::Start, false);
    if (err == 0) {
        err = writer.AddAttributeValue(int16_t{6}, int64_t{7}, xmltable::RMLAttributeValueNames,
                                       xmlprefix::None, xmlplace::NameOnly, 1);
    }
    if (err == 0) err = writer.CloseTag();
    long id = 0;
    for (const auto& r : relationships) {
        // Ids follow the list order from 1: in the package's own part the document becomes rId1
        // and the core properties rId2.
        if (err == 0) err = AddRelationship(wrapper, writer, info.fork, ++id, r.type, r.target, r.mode);
    }
    TagInfo end;
    CXMLWriter::InitializeTagInfo(&end, nullptr, 0, xmltable::RMLTagNames, xmlprefix::None, xmltag::End);
    if (err == 0) err = CXMLCommonUtilities::AddClosingTagToFile(wrapper, info.fork, end);
    if (info.fork) files.CloseFileHandle(info.fork);
    writer.Dispose();
    return err;
}

// The whole part is gathered in the writer and handed to the fork by the one AddDataToFile call
// near the end. Tags opened as 0, 1, 3, 24 are closed in the reverse order, which keeps the
// elements nested.
long WriteDocument(CWrapper wrapper, CFileWriter& files, const SampleOptions& options) {
    constexpr XMLKeywordTable kW = xmltable::WPMLTagNames;
    FSRefInfo info{};
    long err = files.CreateFile(&info, 1, kDocument.colon);
    CXMLWriter writer;
    writer.Initialize(wrapper);
    if (err == 0) err = writer.AppendString(kXMLDeclaration);
    if (err == 0) err = writer.AppendString("\r");
    // The last argument is false to keep the start tag open for the two attributes below; CloseTag
    // then ends it.
    if (err == 0) err = writer.AddTag(0, xmlprefix::w, kW, xmltag::Start, false);
    if (err == 0) {
        err = writer.AddAttributeValue(int16_t{0}, int64_t{8}, xmltable::WPMLAttributeValueNames,
                                       xmlprefix::w, xmlplace::After, 1);
    }
    if (err == 0) {
        err = writer.AddAttributeValue(int16_t{0}, int64_t{3}, xmltable::WPMLAttributeValueNames,
                                       xmlprefix::r, xmlplace::After, 1);
    }
    if (err == 0) err = writer.CloseTag();
    if (err == 0) err = writer.AddTag(1, xmlprefix::w, kW, xmltag::Start, true);   // w:body
    if (err == 0) err = writer.AddTag(3, xmlprefix::w, kW, xmltag::Start, true);   // w:p
    if (err == 0) err = writer.AddTag(24, xmlprefix::w, kW, xmltag::Start, true);  // w:r
    if (err == 0) {
        err = writer.WriteTagWithText(26, options.bodyText.data(), static_cast<long>(options.bodyText.size()),
                                      kW, xmlprefix::w);
    }
    if (err == 0) err = writer.AddTag(24, xmlprefix::w, kW, xmltag::End, true);
    if (err == 0) err = writer.AddTag(3, xmlprefix::w, kW, xmltag::End, true);
    if (err == 0) err = writer.AddTag(1, xmlprefix::w, kW, xmltag::End, true);
    if (err == 0) err = writer.AddTag(0, xmlprefix::w, kW, xmltag::End, true);
    if (err == 0) err = CXMLCommonUtilities::AddDataToFile(wrapper, writer, info.fork);
    if (info.fork) files.CloseFileHandle(info.fork);
    writer.Dispose();
    return err;
}

long WritePicture(CFileWriter& files) {
    const char* temp = tvmac_temp_folder();
    if (!temp) return -1;
    std::string path = std::string(temp) + "/sample-picture.gif";
    {
        // The inner block closes the stream, so the bytes have left its buffer before CopyFile
        // reads the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kGif), sizeof(kGif));
    }
    FSRefInfo source{};
    if (long err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &source.file, nullptr))
        return err;
    FSRefInfo target{};
    long err = files.CreateFile(&target, 0, kPicture.colon);
    if (err == 0) err = files.CopyFile(&source, &target);
    std::remove(path.c_str());
    return err;
}

}  // namespace

long BuildSamplePackage(WorkFolder& folder, const SampleOptions& options, std::string* archive) {
    if (folder.error != 0) return folder.error;
    CWrapper wrapper = HostWrapper();
    CFileWriter& files = folder.files;
    long err = 0;
    // Parents come first: :word has to exist before :word:_rels and :word:media are made inside
    // it.
    for (const char* name : {":_rels", ":docProps", ":word", ":word:_rels", ":word:media"}) {
        if (err == 0) err = files.CreateFolder(name);
    }
    FSRefInfo types{};
    if (err == 0) err = CXMLCommonUtilities::CreateContentTypesFile(wrapper, files, types, tvmac_fcc("JPEG"));
    if (err == 0) err = AddOverride(wrapper, types.fork, kDocument, 25);
    if (err == 0) err = AddOverride(wrapper, types.fork, kCore, 6);

    if (err == 0) {
        err =
            WriteRelationships(wrapper, files, kPackageRels, {{19, kDocument.slash, 0}, {9, kCore.slash, 0}});
    }
    std::vector<Relationship> documentRels;
    if (options.withPicture) documentRels.push_back({8, kPicture.slash, 0});
    if (!options.hyperlink.empty()) documentRels.push_back({29, options.hyperlink, 11});
    if (err == 0) err = WriteRelationships(wrapper, files, kDocumentRels, documentRels);
    if (err == 0 && options.withPicture) err = WritePicture(files);
    if (err == 0) err = WriteDocument(wrapper, files, options);

    if (err == 0) {
        // Declared before properties, the summary outlives it; its fonts and conversions are
        // handed to properties for the writing below.
        Summary summary;
        if (!options.title.empty()) err = summary.SetText(0, options.title);
        if (err == 0 && !options.author.empty()) err = summary.SetText(2, options.author);
        if (err == 0 && !options.comments.empty()) err = summary.SetText(4, options.comments);
        summary.info.m_dates[0] = options.created;
        summary.info.m_dates[1] = options.modified;
        FSRefInfo core{};
        if (err == 0) err = files.CreateFile(&core, 1, kCore.colon);
        CCoreProperties properties;
        properties.InitializeCoreProperties(wrapper, CCoreProperties::kDocument, summary.fonts,
                                            summary.conversions);
        if (err == 0) err = properties.WriteSummaryInformation(summary.info, core.fork);
        if (core.fork) files.CloseFileHandle(core.fork);
    }
    if (err == 0) err = CXMLCommonUtilities::CloseContentTypesFile(wrapper, files, types);
    // A successful CloseContentTypesFile has already set the fork to 0, so this closes it only
    // when that call was skipped or failed.
    if (types.fork) files.CloseFileHandle(types.fork);
    if (err == 0) {
        *archive = folder.path + ".docx";
        // Packing comes last, once the content types file has its end tag, and the archive lies
        // beside the folder so it is not packed into itself.
        err = files.CompressFolder(archive->c_str(), 0);
    }
    return err;
}

}  // namespace ooxml_test
