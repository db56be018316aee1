// Every input a fuzzer ever found a fault with, kept under tests/data/fuzz-findings/TARGET, and
// every TIFF sample, replayed through the property that fuzzer checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "FuzzChecks.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"

namespace quillon {
namespace {

using Check = std::function<std::string(const std::vector<std::uint8_t>&)>;

// Turns a check written for text into one that takes a file's bytes. The length is passed along,
// so zero bytes inside the input reach the check instead of ending the text early.
template <typename TextCheck>
Check onText(TextCheck check) {
    // The check is captured by copy because the returned function outlives this call. The view it
    // receives borrows the bytes, so it is valid only while the check runs.
    return [check](const std::vector<std::uint8_t>& bytes) {
        return check(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
}

int replay(const std::filesystem::path& folder, const Check& check) {
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name.starts_with(".") || name.starts_with("LICENSE") || name.ends_with(".md")) continue;
        // A check returns an empty string when its property holds and a description of the failure
        // otherwise. EXPECT rather than ASSERT lets the remaining files run after a failure, with
        // the path telling which input it was.
        EXPECT_EQ(check(test::readFileBytes(entry.path().string())), "") << entry.path();
        ++replayed;
    }
    return replayed;
}

TEST(FuzzFindings, HoldTheirTargetsProperty) {
    // The keys are the folder names under fuzz-findings, so a target's first finding needs its
    // entry here. An entry whose folder does not exist yet does no harm, since the loop below goes
    // by the folders. Checks that take text go through onText, those that take bytes through a
    // lambda.
    const std::map<std::string, Check> checks = {
        {"tiff-reader", [](const auto& bytes) { return checkTiffRoundTrip(bytes); }},
        {"type-list", onText(checkTypeList)},
        {"region-list", onText(checkRegionList)},
        {"box-file", onText(checkBoxFile)},
        {"image-names", onText(checkImageNames)},
        {"line-regions", onText(checkLineRegions)},
        {"extract-data", [](const auto& bytes) { return checkExtractData(bytes); }},
        {"network-description", onText(checkNetworkDescription)},
        {"network-weights", onText(checkNetworkWeights)},
        {"definition-set", onText(checkDefinitionSet)},
        {"model-file", [](const auto& bytes) { return checkModelFile(bytes); }},
        {"scanned-tiff", [](const auto& bytes) { return checkScannedTiff(bytes); }},
        {"scanned-png", [](const auto& bytes) { return checkScannedPng(bytes); }},
        {"scanned-jpeg", [](const auto& bytes) { return checkScannedJpeg(bytes); }},
        {"scanned-heif", [](const auto& bytes) { return checkScannedHeif(bytes); }},
        {"scanned-pdf", [](const auto& bytes) { return checkScannedPdf(bytes); }},
        {"results-file", onText(checkResultsFile)},
        {"field-rules", onText(checkFieldRules)},
        {"reviewed-copy", onText(checkReviewedCopy)},
        {"form-template", onText(checkFormTemplate)},
        {"csv-record", onText(checkCsvRecord)},
        {"form-learn", [](const auto& bytes) { return checkFormLearn(bytes); }},
    };
    // A name without an entry stops the test here, so findings cannot sit in a folder that nothing
    // replays; the folders after it are then not reached. The count from replay is not used,
    // because a findings folder has no minimum size.
    for (const auto& entry : std::filesystem::directory_iterator(test::testDataDir() / "fuzz-findings")) {
        const auto check = checks.find(entry.path().filename().string());
        ASSERT_NE(check, checks.end()) << "no check for the findings in " << entry.path();
        replay(entry.path(), check->second);
    }
}

TEST(FuzzFindings, TheDefinitionSetCorpusHoldsItsProperty) {
    // The seed tests also check the count, as a loop over an empty folder would pass without
    // testing anything. Greater than 1 means at least two files were replayed.
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "definition-set", onText(checkDefinitionSet)), 1);
}

TEST(FuzzFindings, TheCsvAndLearningSeedsHoldTheirProperty) {
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "csv-record", onText(checkCsvRecord)), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "form-learn", [](const auto& bytes) { return checkFormLearn(bytes); }), 1);
}

TEST(FuzzFindings, TheModelFileSeedsHoldTheirProperty) {
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "model-file", [](const auto& bytes) { return checkModelFile(bytes); }), 1);
}

TEST(FuzzFindings, TheScannedPageSeedsHoldTheirProperty) {
    // The TIFF samples must number at least 21 here. TiffSamplesHoldTheRoundTrip replays the same
    // folder through the other TIFF check, so removing samples affects both tests.
    EXPECT_GT(replay(test::testDataDir() / "tiff-samples", [](const auto& bytes) { return checkScannedTiff(bytes); }), 20);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "scanned-png", [](const auto& bytes) { return checkScannedPng(bytes); }), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "scanned-jpeg", [](const auto& bytes) { return checkScannedJpeg(bytes); }), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "scanned-heif", [](const auto& bytes) { return checkScannedHeif(bytes); }), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "scanned-pdf", [](const auto& bytes) { return checkScannedPdf(bytes); }), 1);
}

TEST(FuzzFindings, TheResultsFileSeedsHoldTheirProperty) {
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "results-file", onText(checkResultsFile)), 1);
}

TEST(FuzzFindings, TheFieldRulesAndReviewSeedsHoldTheirProperties) {
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "field-rules", onText(checkFieldRules)), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "reviewed-copy", onText(checkReviewedCopy)), 1);
    EXPECT_GT(replay(test::testDataDir() / "fuzz-seeds" / "form-template", onText(checkFormTemplate)), 1);
}

TEST(FuzzFindings, TiffSamplesHoldTheRoundTrip) {
    // Here the samples go through the round-trip check, the one the tiff-reader findings use,
    // instead of the scanned-page check.
    EXPECT_GT(replay(test::testDataDir() / "tiff-samples", [](const auto& bytes) { return checkTiffRoundTrip(bytes); }), 20);
}

}  // namespace
}  // namespace quillon
