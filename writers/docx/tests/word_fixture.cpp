/*
 * Gives tests a host callback whose answers can be switched, byte records and shapes built in
 * memory, and a bench with a working folder and three open part files. Wrappers made here go
 * through HostCallback, which consults one shared set of switches and otherwise passes the request
 * to the test kit's host. The bench's constructor stops at the first folder or file that fails and
 * leaves the code in error, which a test should check first. Reading a part through the bench
 * closes all three parts, so writing has to be finished by then.
 */
#include "word_fixture.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/host_callback.h"
#include "frame/host_selectors.h"
#include "mac/resources.h"
#include "officemodel/CFont.h"
#include "testkit/testkit.h"

namespace word_test {

// One object serves the whole program. Nothing here resets it, so a value set by one test stays in
// force until something assigns it again.
HostSwitches& Switches() {
    static HostSwitches switches;
    return switches;
}

long HostCallback(long selector, void* a, void* b) {
    HostSwitches& s = Switches();
    if (selector == host_sel::kPageWritten) {
        // The notice is counted before the comparison, which makes the limit 1-based: with
        // stopAfterPage 3, notices 1 and 2 go on to the kit, while the third and later ones get
        // stopAnswer. The default of -1 never stops.
        ++s.pageNotices;
        if (s.stopAfterPage > 0 && s.pageNotices >= s.stopAfterPage) return s.stopAnswer;
        return testkit::host::callback(selector, a, b);
    }
    // A refusal returns before the kit is asked, so the caller's folder reference is not filled
    // in.
    if (selector == host_sel::kWorkingFolder && s.workingFolderAnswer != 0) return s.workingFolderAnswer;
    return testkit::host::callback(selector, a, b);
}

CWrapper Wrapper() { return CWrapper(HostCallback); }

long ResourceFile() {
    // Opened on the first call only; later calls answer the same number, even if that first open
    // failed.
    static long file = tvmac_OpenResFilePath(TVDOCX_TEST_RESOURCES, fsRdPerm);
    return file;
}

std::string RefPath(const FSRef& ref) {
    char path[1024] = {};
    // A path that does not fit the buffer with its terminator counts as a failure and gives an
    // empty string.
    if (FSRefMakePath(&ref, reinterpret_cast<UInt8*>(path), sizeof path) != 0) return {};
    return path;
}

FSRef MakeFile(const std::string& name, const std::string& bytes) {
    // One folder per test program, removed when the program ends.
    static const testkit::TempDir folder("docx_pictures");
    const std::string path = folder.write(name, bytes).string();
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    return ref;
}

std::string BoxRecord(const BoxSpec& box) {
    // Bytes not copied below stay zero. The numbers go in with the machine's own byte order, and
    // the four insets fill bytes 80 to 87.
    std::string r(128, '\0');
    std::memcpy(&r[0], &box.border, 4);
    std::memcpy(&r[4], &box.fill, 4);
    std::memcpy(&r[16], &box.width, 4);
    std::memcpy(&r[24], &box.direction, 8);
    std::memcpy(&r[80], box.insets, 8);
    std::memcpy(&r[96], &box.wrap, 2);
    std::memcpy(&r[104], &box.link, 8);
    std::memcpy(&r[112], &box.next, 8);
    return r;
}

std::string PenRecord(uint32_t width, uint8_t r, uint8_t g, uint8_t b, int16_t style) {
    std::string p(32, '\0');
    std::memcpy(&p[0], &width, 4);
    // The colour takes bytes 5 to 7; byte 4 ahead of it stays zero. FillRecord lays its first
    // colour out the same way, in bytes 1 to 3 after a zero byte 0.
    p[5] = static_cast<char>(r);
    p[6] = static_cast<char>(g);
    p[7] = static_cast<char>(b);
    std::memcpy(&p[8], &style, 2);
    return p;
}

std::string FillRecord(uint8_t r, uint8_t g, uint8_t b, uint16_t gradient, uint32_t second,
                       uint32_t gradientColour) {
    std::string f(112, '\0');
    f[1] = static_cast<char>(r);
    f[2] = static_cast<char>(g);
    f[3] = static_cast<char>(b);
    std::memcpy(&f[16], &gradient, 2);
    std::memcpy(&f[24], &second, 4);
    std::memcpy(&f[28], &gradientColour, 4);
    return f;
}

// Packs all property bytes into one data block and describes them in a parallel table of tags,
// each holding an id, an offset, a size and a count. Both handles are passed to the shape and are
// not disposed here.
CShape MakeShape(uint16_t kind, double top, double left, double bottom, double right,
                 const std::vector<Property>& properties) {
    CWrapper w = Wrapper();
    CShape shape{};
    shape.InitializeShape(w);
    afs_pci_shape_header header{};
    header.SetKind(kind);
    header.SetEdges(top, left, bottom, right);
    header.SetPropertyCount(static_cast<int16_t>(properties.size()));
    // Without properties no handles are made, and the header alone is set.
    if (properties.empty()) {
        shape.header = header;
        return shape;
    }
    long total = 0;
    for (const Property& p : properties) total += static_cast<long>(p.bytes.size());
    char** data = nullptr;
    afs_pci_property_tag** tags = nullptr;
    w.NewHandle(&data, total);
    w.NewHandle(reinterpret_cast<char***>(&tags),
                static_cast<long>(properties.size() * sizeof(afs_pci_property_tag)));
    // Running position in the data block: properties of 4 and 128 bytes get offsets 0 and 4, and a
    // third would begin at 132.
    uint32_t offset = 0;
    for (size_t i = 0; i < properties.size(); ++i) {
        const Property& p = properties[i];
        (*tags)[i] = afs_pci_property_tag{p.id, offset, static_cast<uint32_t>(p.bytes.size()), p.count};
        // An empty property still has its tag, with size 0 and the same offset as the one after
        // it.
        if (!p.bytes.empty()) std::memcpy(*data + offset, p.bytes.data(), p.bytes.size());
        offset += static_cast<uint32_t>(p.bytes.size());
    }
    shape.SetShapeData(header, data, tags);
    return shape;
}

Bench::Bench() {
    CWrapper w = Wrapper();
    filter.callback = HostCallback;
    filter.options = options;
    filter.filter_id = static_cast<int32_t>(ResourceFile());
    document = CDocument();
    document.m_wrapper = w;
    document.m_filter.SetFilterRecord(&filter);
    // Text in the Roman script, in one font.
    document.m_fonts.InitializeFontList(w);
    CFont font;
    font.InitializeFont(w);
    document.m_fonts.AddFontToList(&font);
    document.m_conversions.InitialiseTextConversions(w);
    EncodeRecord& roman = document.m_conversions.m_records[CTextConversions::RecordIndexForFont(0)];
    roman.m_kind = 2;
    roman.m_encoding = CTextConversions::EncodingForFont(0);
    int64_t slot = 0;
    tv_host_callback(host_sel::kCreateEncoder, &roman, &slot);
    // Asked through HostCallback, so workingFolderAnswer can refuse it; folderPath then stays
    // empty and no part is opened.
    error = HostCallback(host_sel::kWorkingFolder, &folder, nullptr);
    if (error != 0) return;
    folderPath = RefPath(folder);
    files.Initialize(w, folder);
    images.InitializeImages();
    // The outer folder must exist before the one inside it. After a failure the parts not yet
    // created keep a fork of 0, which CloseParts passes over.
    if ((error = files.CreateFolder(":word")) != 0) return;
    if ((error = files.CreateFolder(":word:media")) != 0) return;
    if ((error = files.CreateFile(&body, 1, ":body.xml")) != 0) return;
    if ((error = files.CreateFile(&rels, 1, ":rels.xml")) != 0) return;
    error = files.CreateFile(&types, 1, ":types.xml");
    common.bodyRelationshipsFork = rels.fork;
}

void Bench::CloseParts() {
    if (m_closed) return;
    // The fork numbers are not cleared on closing, so this flag is what keeps a second reader or
    // the destructor from closing them again.
    m_closed = true;
    for (FSRefInfo* part : {&body, &rels, &types})
        if (part->fork != 0) files.CloseFileHandle(part->fork);
}

std::string Bench::Body() {
    CloseParts();
    return FileAt("body.xml");
}
std::string Bench::Relationships() {
    CloseParts();
    return FileAt("rels.xml");
}
std::string Bench::ContentTypes() {
    CloseParts();
    return FileAt("types.xml");
}
// Closes nothing itself: a part still being written should be read through its own method, which
// closes the parts first.
std::string Bench::FileAt(const std::string& relative) {
    return testkit::read_file(folderPath + "/" + relative);
}
bool Bench::Exists(const std::string& relative) {
    std::ifstream in(folderPath + "/" + relative);
    return in.good();
}

Bench::~Bench() {
    CloseParts();
    images.DisposeImages(document.m_wrapper);
    document.m_fonts.DisposeFontList();
    document.m_conversions.DisposeEncodeObject();
    // Comes after the parts are closed, and only when error is still 0. A bench that failed leaves
    // its files behind.
    if (error == 0) files.DeleteTemporaryFiles();
}

}  // namespace word_test
