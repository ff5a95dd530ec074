/*
 * Runs a writer on a document built in memory and checks that the host blocks balance afterwards.
 * The caller's builder supplies the document, the call's settings become an options block and a
 * filter record, and the write step receives both. Other helpers fill builders with sample pages,
 * make output files, and inspect results with command-line tools.
 */
#include "testkit/writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>

#include "builder/cofif_builder.h"
#include "mac/memory.h"
#include "mac/resources.h"
#include "testkit/files.h"
#include "testkit/host.h"

namespace testkit {
namespace {

// The fields filled in take bytes 0 to 3, 8 to 11 and 212 to 219; the rest of the block stays
// zero.
constexpr size_t kOptionsSize = 236;
constexpr size_t kConversionOptionsOffset = 0;
constexpr size_t kWriteOptionsOffset = 8;
constexpr size_t kBaseNameOffset = 212;

// A resource file stays open for the whole test program, once per path.
int32_t resource_file(const char* path) {
    static std::mutex lock;
    static std::map<std::string, long> open;
    // Held over both the search and the open, so two threads cannot open the same path twice.
    std::lock_guard<std::mutex> l(lock);
    auto it = open.find(path);
    if (it == open.end()) it = open.emplace(path, tvmac_OpenResFilePath(path, fsRdPerm)).first;
    return static_cast<int32_t>(it->second);
}

}  // namespace

long call_writer(cofif_build::CofifBuilder& builder, const WriterCall& call, const WriteStep& write) {
    // Taken before the build, so the document's own blocks count too and must be disposed of
    // before the comparison at the end.
    const long start = tvmac_live_block_count();
    long err = 0;
    char** cofif = builder.build(&err);
    EXPECT_NE(cofif, nullptr) << err;
    // EXPECT_NE lets the function go on, so this return keeps the null handle from being
    // dereferenced below.
    if (cofif == nullptr) return err;
    unsigned char options[kOptionsSize] = {};
    std::memcpy(options + kConversionOptionsOffset, &call.conversion_options, 4);
    std::memcpy(options + kWriteOptionsOffset, &call.write_options, 4);
    // The pointer itself is stored, not the text, so the name must stay alive during the write.
    // Offset 212 is no multiple of 8, which is why it is copied bytewise.
    const uint64_t name = reinterpret_cast<uintptr_t>(call.base_name);
    std::memcpy(options + kBaseNameOffset, &name, 8);
    FSIORefNum fork = 0;
    if (call.open_fork) {
        EXPECT_EQ(FSOpenFork(call.output, 0, nullptr, fsRdWrPerm, &fork), 0);
    }
    filter_api_interface_io_rec filter{};
    filter.callback = call.callback != nullptr ? call.callback : host::callback;
    filter.output_ref = call.output;
    filter.output_fork = fork;
    filter.options = options;
    if (call.resources != nullptr) filter.res_file = resource_file(call.resources);
    c_cofifdata data;
    std::memcpy(static_cast<void*>(&data), *cofif, sizeof data);
    data.set_data(&filter);
    // The budget covers the write step alone: it is set after the setup and lifted before the
    // cleanup. It takes effect in host::callback, so a callback of the caller's that does not lead
    // there is not limited.
    if (call.fail_after >= 0) host::fail_after(call.fail_after);
    const long result = write(data, filter);
    if (call.fail_after >= 0) host::fail_after(-1);
    if (call.open_fork) FSCloseFork(fork);
    cofif_dispose_document(cofif);
    // `released` is the number of earlier blocks the write is expected to free: with 10 at the
    // start and 1 released, 9 must remain.
    EXPECT_EQ(tvmac_live_block_count(), start - call.released) << "host blocks left behind";
    return result;
}

long call_writer(cofif_build::CofifBuilder& builder, const WriterCall& call, long (*write)(c_cofifdata*)) {
    return call_writer(builder, call,
                       [write](c_cofifdata& data, filter_api_interface_io_rec&) { return write(&data); });
}

bool make_output(const std::filesystem::path& path, const std::string& bytes, FSRef* ref) {
    // The file is written first because FSPathMakeRef needs an existing item.
    return write_file(path, bytes) &&
           FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), ref, nullptr) == 0;
}

void add_table_page(cofif_build::CofifBuilder& builder, const std::vector<std::vector<std::string>>& rows,
                    int font) {
    cofif_build::Table& table = builder.add_page().add_paragraph().add_table(36, 36);
    short top = 36;
    for (const auto& row : rows) {
        short left = 36;
        for (const std::string& text : row) {
            // Cells are 80 wide and 20 high without gaps: the first spans 36 to 116 across and 36
            // to 56 down, and the next starts at 116.
            cofif_build::Cell& cell = table.add_cell(top, left, top + 20, left + 80);
            // An empty text still gets its cell, only without a paragraph, so the grid keeps its
            // shape.
            if (!text.empty()) cell.add_paragraph().add_text(text, cofif_build::RunStyle{font, 10});
            left += 80;
        }
        top += 20;
    }
    table.add_cell_borders();
}

void add_landscape_deck(cofif_build::CofifBuilder& builder, int font) {
    builder.set_page_size(792, 612);
    builder.set_margins(0, 0, 0, 0);
    builder.add_page().add_paragraph().add_text("wide", cofif_build::RunStyle{font, 12});
    builder.add_page().add_paragraph().add_text("tall", cofif_build::RunStyle{font, 12});
    builder.add_print_info(cofif_print_info{0, 0, 0, 0, 792, 612, 2, 2});
}

void add_column_break_page(cofif_build::CofifBuilder& builder, int font, const std::string& first,
                           const std::string& second) {
    cofif_build::ObjectSpec column_break;
    column_break.code = c_object::kColumnBreak;
    cofif_build::Page& page = builder.add_page();
    page.add_paragraph().add_run(first, font, 12);
    page.add_paragraph().add_object(column_break).add_run(second, font, 12);
    // The same break also goes into a table cell ahead of its text, so the page has one in the
    // body and one inside a cell.
    page.add_paragraph()
        .add_table(72, 144)
        .add_cell(144, 72, 164, 172)
        .add_paragraph()
        .add_object(column_break)
        .add_run("cell", font, 12);
    builder.add_section(1, {{228, 0, 12}, {228, 12, 0}});
}

std::string zip_part(const std::filesystem::path& package, const std::string& name) {
    // Only standard output is returned, so unzip's error messages do not mix with the part's
    // bytes.
    return run("unzip -p " + quote(package.string()) + " " + quote(name)).output;
}

CommandResult validate_xml(const std::string& xml, const std::string& schema) {
    TempDir dir("xmllint");
    const std::filesystem::path copy = dir.write("part.xml", xml);
    // With --nonet the schema's imports must resolve without the network. Error output is merged
    // in so that the result carries the validation messages.
    return run("xmllint --noout --nonet --schema " + quote((shared_dir() / "schemas" / schema).string()) +
                   " " + quote(copy.string()),
               true);
}

CommandResult python(const std::string& script, const std::vector<std::string>& args, bool merge_stderr) {
    // Python passes what follows the script as sys.argv[1] onwards.
    std::string command = "/usr/bin/python3 -c " + quote(script);
    for (const std::string& arg : args) command += " " + quote(arg);
    return run(command, merge_stderr);
}

}  // namespace testkit
