// Every file the fuzzer ever found a fault with, and every sample, replayed through the property
// the fuzzer checks.
#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "TiffRoundTrip.h"

namespace quillon {
namespace {

TEST(TiffRoundTrip, HoldsForEveryFindingAndSample) {
    int replayed = 0;
    for (const char* folder : {"fuzz-findings/tiff-reader", "tiff-samples"}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::testDataDir() / folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.starts_with(".") || name.starts_with("LICENSE") ||
                name.ends_with(".md"))
                continue;
            const auto bytes = test::readFileBytes(entry.path().string());
            EXPECT_EQ(checkTiffRoundTrip(bytes), "") << entry.path();
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 20);
}

}  // namespace
}  // namespace quillon
