// The write step's answer as the application's messages read it.
#include "plugin/engine_answer.h"

#include <gtest/gtest.h>

#include "engine/errors.h"

namespace {

TEST(EngineAnswer, CodesAboveSixteenBitsKeepTheirValue) {
    struct {
        long engine, app;
    } cases[] = {
        {0, 0},
        {tv_err::kNothingToWrite, 7},  // "no images found", shown without an alert
        {tv_err::kNoPicture, 7},
        {-1, -1},
        {tv_err::kNoReader, 65550},
        {tv_err::kNoSuchWriter, 65551},
        {tv_err::kBadReference, 65552},
        {tv_err::kWriterLoad, 65553},
        {tv_err::kRenderFailed, 65554},
        {tv_err::kArchiveFailed, 65555},
        {tv_err::kCountOverflow, 65580},
        {tv_err::kMemoryLimit, 65582},
        {tv_err::kPasswordWrong, 65545},
        {tv_err::kFileNotFound, -43},
        {tv_err::kCancelled, 17952},
    };
    for (auto& c : cases) EXPECT_EQ(fa_write_answer(c.engine), c.app) << c.engine;
}

}  // namespace
