// What the test writer does, chosen by the caller in option word 112.
#pragma once

#include <cstdint>

namespace test_writer_mode {
constexpr uint32_t kNormal = 0;        // report every service through the output fork
constexpr uint32_t kFailMidway = 1;    // write part of the output, then fail
constexpr uint32_t kPackage = 2;       // build a ZIP package and exchange it with the output
constexpr uint32_t kPackageFails = 3;  // as kPackage, then fail leaving its working files behind
// The image test writer, as the page-image writer does: image files beside
// the destination, which it then deletes, the files too when it fails.
constexpr uint32_t kPageImages = 4;
constexpr uint32_t kPageImagesFail = 5;
constexpr long kFailure = -4242;  // the code of a failed write
}  // namespace test_writer_mode
