/*
 * Runs one whole conversion per write call and builds the raw pieces the test documents need. A
 * built document, a 236-byte options record and an open output fork go to the plugin's entry
 * point; afterwards the tests read the results back from the private folder. The resource file
 * opened in SetUp has to be current while the writer runs, and TearDown makes the earlier one
 * current again. The form container carries handles as plain 8-byte values, so the blocks behind
 * them must outlive the write.
 */
#include "html_fixture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>

#include "engine/host_callback.h"
#include "engine/picture_container.h"
#include "frame/entry.h"
#include "mac/mac.h"

namespace html_test {
namespace fs = std::filesystem;

void WriterTest::SetUp() {
    saved_resources_ = CurResFile();
    resources_ = tvmac_OpenResFilePath(TVHTML_TEST_RESOURCES, fsRdPerm);
    ASSERT_GT(resources_, 0);
}

void WriterTest::TearDown() {
    CloseResFile(resources_);
    UseResFile(saved_resources_);
}

long WriterTest::write(cofif_build::CofifBuilder& builder) {
    long error = 0;
    char** document = builder.build(&error);
    EXPECT_NE(document, nullptr) << error;
    if (document == nullptr) return error;
    // The output is created empty first, because FSPathMakeRef needs a file that already exists.
    const fs::path out = folder / "out.html";
    testkit::write_file(out, "");
    FSRef ref;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(out.c_str()), &ref, nullptr), noErr);
    FSIORefNum fork = 0;
    EXPECT_EQ(FSOpenFork(&ref, 0, nullptr, fsRdWrPerm, &fork), noErr);
    // The kind sits at offset 0, the advanced options at 4, the write options at 8, the image type
    // at 40 to 43 and the page background at 45. Bytes not set here stay zero.
    unsigned char options[236] = {};
    std::memcpy(options, &kind, 4);
    std::memcpy(options + 4, &adv_options, 4);
    std::memcpy(options + 8, &write_options, 4);
    std::memcpy(options + 40, &image_type, 4);
    options[45] = page_background;
    testkit::PluginWrite w;
    w.document = document;
    w.output_fork = static_cast<short>(fork);
    w.output = &ref;
    w.type = utf8 ? "\0\0\0\x04" : "HTML";
    w.options = options;
    w.callback = callback;
    // Resource lookups start from the current file, so this one is selected right before the
    // plugin is entered.
    UseResFile(resources_);
    const long result = testkit::write_with_plugin(plugin_main, w);
    // The fork and the document are given back whatever the writer answered, so a failed write
    // leaves neither behind.
    FSCloseFork(fork);
    HUnlock(document);
    cofif_dispose_document(document);
    return result;
}

std::string WriterTest::file(const std::string& name) const { return testkit::read_file(folder / name); }

bool WriterTest::exists(const std::string& name) const { return fs::exists(folder / name); }

std::vector<std::string> WriterTest::listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder.path()))
        names.push_back(fs::relative(e.path(), folder.path()).string() + (e.is_directory() ? "/" : ""));
    // Directory iteration has no fixed order; sorting lets a test compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// The command goes in unquoted so that it can carry options, as in "xmllint --html --noout"; only
// the path is quoted.
std::string WriterTest::check(const std::string& command, const std::string& name) const {
    const testkit::CommandResult r =
        testkit::run(command + " " + testkit::quote((folder / name).string()), true);
    EXPECT_EQ(r.status, 0) << command << " " << name << ":\n" << r.output;
    return r.output;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<std::string> values(const std::string& page, const std::string& attribute) {
    std::vector<std::string> out;
    // The pattern needs a name of its own: the iterators keep a pointer to it, so a temporary
    // would dangle. Values come back as the page spells them, with entities not decoded.
    const std::regex re(attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

std::string text_box_container(int64_t area_number, double top, double left, double bottom, double right) {
    afs_pci_shape_header h{};
    h.kind = nuvik::pci_kind::kTextBox;
    h.SetEdges(top, left, bottom, right);
    unsigned char box[128] = {};
    const uint32_t no_line = 0xFFFFFF;
    std::memcpy(box, &no_line, 4);
    // The record is copied from box here, so box must be filled in before this line.
    std::vector<uint8_t> link(8), record(box, box + sizeof box);
    std::memcpy(link.data(), &area_number, 8);
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    nuvik::pci_append_shape(out, h, {{0x1014, 1, link}, {0x1015, 1, record}});
    return std::string(out.begin(), out.end());
}

std::string form_container(const std::vector<FormField>& fields, std::vector<char**>* blocks) {
    // Each text becomes a handle of its own, listed in blocks; an empty text gets a zero-length
    // handle, not a null one.
    auto utf16 = [&](const std::u16string& text) {
        char** h = NewHandle(static_cast<Size>(text.size() * 2));
        if (!text.empty()) std::memcpy(*h, text.data(), text.size() * 2);
        blocks->push_back(h);
        return h;
    };
    std::vector<uint8_t> out;
    nuvik::pci_begin(out);
    for (const FormField& f : fields) {
        afs_pci_shape_header h{};
        h.kind = f.kind;
        h.SetEdges(f.top, f.left, f.bottom, f.right);
        // Name handle at 0, value handle at 8, button at 16, checked at 18, item list at 20 and
        // selection at 28, which ends at 36. The last two are not 8-byte aligned, hence memcpy.
        // Without items or a selection their pointers stay null.
        std::vector<uint8_t> info(36);
        char** name = utf16(f.name);
        char** value = utf16(f.value);
        std::memcpy(info.data(), &name, 8);
        std::memcpy(info.data() + 8, &value, 8);
        std::memcpy(info.data() + 16, &f.button, 2);
        info[18] = f.checked;
        if (!f.items.empty()) {
            char** items = NewHandle(static_cast<Size>(f.items.size() * 8));
            blocks->push_back(items);
            for (size_t i = 0; i < f.items.size(); ++i) {
                char** item = utf16(f.items[i]);
                // The list's address is read anew on each pass, since utf16 has just allocated and
                // a handle's block may move.
                std::memcpy(*items + i * 8, &item, 8);
            }
            std::memcpy(info.data() + 20, &items, 8);
        }
        if (!f.selected.empty()) {
            char* chosen = NewPtr(static_cast<Size>(f.selected.size() * 8));
            std::memcpy(chosen, f.selected.data(), f.selected.size() * 8);
            blocks->push_back(reinterpret_cast<char**>(chosen));  // a pointer block: freed with DisposePtr
            std::memcpy(info.data() + 28, &chosen, 8);
        }
        std::vector<nuvik::pci_property> props;
        if (f.size != 0 || f.spacing != 0) {
            afs_pci_shape_text_prop run{};
            run.size = f.size;
            run.spacing = f.spacing;
            props.push_back({0x1012, 1, nuvik::pci_record_bytes(run)});
        }
        props.push_back({0x1026, 1, info});
        nuvik::pci_append_shape(out, h, props);
    }
    return std::string(out.begin(), out.end());
}

FSRef png_file(const testkit::TempDir& folder, const std::string& name) {
    // A 1 x 1 white picture.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0xF8, 0xFF, 0xFF, 0x3F, 0x00, 0x05, 0xFE, 0x02, 0xFE, 0xDC, 0xCC, 0x59,
        0xE7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The length is passed explicitly because the picture contains zero bytes, at which a plain C
    // string would end.
    const fs::path path = folder.write(name, std::string(reinterpret_cast<const char*>(kPng), sizeof kPng));
    FSRef ref{};
    FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
    return ref;
}

}  // namespace html_test
