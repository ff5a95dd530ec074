// Runs the web-page writer as the engine does (plugin_main with a write
// command on a built document, the engine's host callback) into a private
// folder, and reads back what it made there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "testkit/testkit.h"

namespace html_test {

class WriterTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the document into "out.html"; answers the writer's code.
    long write(cofif_build::CofifBuilder& builder);
    // A file beside the output ("" when missing).
    std::string file(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names of everything in the folder, sorted (sub-folders as "dir/").
    std::vector<std::string> listing() const;
    // Runs a checker program on a file of the folder; answers its output
    // and fails the test when it exits non-zero.
    std::string check(const std::string& command, const std::string& name) const;

    uint32_t kind = 0x4004;  // flowing text with pictures
    uint32_t write_options = 0;
    uint32_t adv_options = 0;
    bool utf8 = false;                        // the UTF-8 output kind
    uint8_t page_background = 0;              // option byte 45
    uint32_t image_type = tvmac_fcc("PNGf");  // option bytes 40-43
    host_sel::callback_t callback = nullptr;

    testkit::TempDir folder{"html_writer"};

  private:
    short resources_ = 0;
    short saved_resources_ = 0;
};

bool contains(const std::string& text, const std::string& part);
// Every value of an attribute in a page, in order.
std::vector<std::string> values(const std::string& page, const std::string& attribute);

// A picture-container shape for the positioned tests.
std::string text_box_container(int64_t area_number, double top, double left, double bottom, double right);
// A container of form-field shapes: kind, bounds, and the form record's
// fields (texts as handles of UTF-16 blocks, made here and listed in
// `blocks` for the caller to free).
struct FormField {
    uint16_t kind;
    double top, left, bottom, right;
    std::u16string name, value;
    uint16_t button = 0;
    uint8_t checked = 0;
    std::vector<std::u16string> items;
    std::vector<int64_t> selected;
    float size = 0, spacing = 0;  // of its text run; none where both are 0
};
std::string form_container(const std::vector<FormField>& fields, std::vector<char**>* blocks);
// A small PNG file in the given folder; answers its reference.
FSRef png_file(const testkit::TempDir& folder, const std::string& name);

}  // namespace html_test
