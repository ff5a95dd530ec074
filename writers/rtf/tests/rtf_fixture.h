// A bench for the RTF writer: documents from the cofif builder written
// through the writer's entry into a real output fork, with the writer's
// resources from a resource file of the tests' own.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "builder/cofif_builder.h"
#include "frame/cofif.h"
#include "mac/files.h"
#include "testkit/testkit.h"

namespace rtf_test {

class RtfBench : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the document, writes it and answers the writer's code; the
    // output's bytes are in `rtf`. Fails the test when host blocks are left.
    long Write();
    // The body after the header groups: from the first section word on.
    std::string Body() const;
    // The written document (or its body) holds `words`; a test failure
    // that shows it otherwise.
    void ExpectInDocument(const std::string& words) const;
    void ExpectInBody(const std::string& words) const;

    cofif_build::CofifBuilder builder{testkit::host::callback};
    // Changes the built document before it is written (records the builder
    // does not make).
    std::function<void(char** document)> edit;
    std::string rtf;
    unsigned char options[236] = {};
    testkit::HostScope host;

  private:
    testkit::TempDir folder_{"rtf_bench"};
    FSRef file_{};
    FSIORefNum fork_ = 0;
};

// The control-word text of the resources' table for an id (for tests that
// name words by id).
std::string Word(long id);

}  // namespace rtf_test
