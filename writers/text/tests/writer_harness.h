// Runs a text writer as the engine does: plugin_main with a write command
// on a built document, the engine's host callback, and a real output fork
// that already holds a longer old file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/cofif_builder.h"
#include "engine/host_callback.h"
#include "mac/mac.h"

class c_cofifdata;

class WriterHarness : public ::testing::Test {
  public:
    // A writer's entry (unicode_text::write_filter, plain_text::write_filter).
    using Writer = long (*)(c_cofifdata*);

  protected:
    explicit WriterHarness(Writer writer) : writer_(writer) {}
    void SetUp() override;
    void TearDown() override;

    // Writes `document` with output file type `type` (four characters);
    // returns the writer's code.
    long write(char** document, const char* type);
    std::string output();
    // Puts the old contents back into the output file.
    void reset_output();
    // Fails each host allocation of a write of `document` in turn (the
    // shared kit's failing host): a failed
    // write leaves the old file alone, a finished one is never longer than
    // the whole output. The write makes more than `min_requests` requests.
    void check_every_failed_allocation(char** document, const char* type, long min_requests);

    // The host callback handed to the writer (tests may wrap the engine's).
    host_sel::callback_t callback = tv_host_callback;
    static const std::string kOldContents;

  private:
    Writer writer_;
    FSRef file_{};
    FSIORefNum fork_ = 0;
    long live_blocks_ = 0;
};

// Edits of a built document, for texts the builder's conventions do not
// give on their own.
namespace doc_edit {
c_area* area(char** document, long index);
c_area* main_area(char** document);
c_object* object(char** document, long index);
// Replaces the main text by `bytes`: page-break objects are moved out of
// the main text, and the closing style run and paragraph start move to the
// new end.
void set_main_text(char** document, const std::string& bytes);
// Paragraph starts of an area (no closing record unless given).
void set_paragraph_starts(c_area* area, const std::vector<uint32_t>& starts);
}  // namespace doc_edit

// Builds a document with the engine's callback; fails the test when the
// builder fails.
char** build(cofif_build::CofifBuilder& builder);
// Releases a built document.
void dispose(char** document);
// Bytes from a list of values, for exact expectations.
std::string bytes(std::initializer_list<int> values);
// Hex listing for readable failures.
std::string hex(const std::string& s);
