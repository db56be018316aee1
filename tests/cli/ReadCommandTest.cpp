// quillon read: whole kit pages read to JSON Lines and CSV, the same for any number of jobs,
// nothing left on disk, failed pages reported while the others are still written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ReadCommand.h"
#include "TempDir.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";

std::vector<nlohmann::json> records(const std::string& jsonLines) {
    std::vector<nlohmann::json> parsed;
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}

class ReadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("TMPDIR");
        previousTmp_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("TMPDIR", tmp_.path().c_str(), 1);
        options_.dataDir = kKit;
    }
    void TearDown() override {
        if (previousTmp_)
            setenv("TMPDIR", previousTmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }
    int read(const std::vector<std::string>& pages) {
        out_.str({});
        errors_.str({});
        return runRead(pages, options_, out_, errors_);
    }
    static std::string page(int number) { return (kKit / "pages" / ("filled-0" + std::to_string(number) + ".tif")).string(); }

    test::TempDir tmp_;
    std::optional<std::string> previousTmp_;
    ReadOptions options_;
    std::ostringstream out_, errors_;
};

TEST_F(ReadCommandTest, ReadsEveryFieldWithItsOwnNetworkTheSameForAnyNumberOfJobs) {
    const std::vector<std::string> pages{page(1), page(2), page(3), page(4)};
    ASSERT_EQ(read(pages), 0) << errors_.str();
    const std::string oneJob = out_.str();
    const auto parsed = records(oneJob);
    ASSERT_EQ(parsed.size(), 4u);
    EXPECT_EQ(parsed[0]["file"], page(1));
    EXPECT_EQ(parsed[0]["formType"], "0420");
    EXPECT_GT(parsed[0]["mark"]["armH"], 380);
    EXPECT_EQ(parsed[0]["fields"]["Pin"]["text"], "613307");  // digits through the numeral network
    EXPECT_EQ(parsed[1]["fields"]["Name"]["text"], "HANNAFARAH");  // letters through the letter network
    EXPECT_EQ(parsed[0]["fields"]["Address"]["text"].get<std::string>().substr(0, 3), "208");  // alphanumerics
    EXPECT_EQ(parsed[0]["fields"]["Pin"]["characters"].size(), 6u);
    EXPECT_EQ(parsed[0]["messages"], nlohmann::json::array());
    EXPECT_FALSE(parsed[0].contains("error"));

    options_.jobs = 3;
    ASSERT_EQ(read(pages), 0);
    EXPECT_EQ(out_.str(), oneJob) << "records and their order do not depend on the jobs";
    EXPECT_TRUE(fs::is_empty(tmp_.path())) << "no field image stays on disk";
}

TEST_F(ReadCommandTest, AFailedPageSaysWhyAndTheOthersAreStillWritten) {
    test::TempDir blank;
    std::ofstream(blank.file("not-a-page.tif")) << "text";
    options_.jobs = 2;
    EXPECT_EQ(read({blank.file("missing.tif"), page(2), blank.file("not-a-page.tif")}), 1);
    const auto parsed = records(out_.str());
    ASSERT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed[0]["error"], "the file does not exist");
    EXPECT_FALSE(parsed[1].contains("error"));
    EXPECT_TRUE(parsed[2].contains("error"));
    EXPECT_NE(errors_.str().find("quillon read: " + blank.file("missing.tif") + ": the file does not exist\n"), std::string::npos);
}

TEST_F(ReadCommandTest, APageNothingIsExtractedFromFailsWithTheFormReadersMessage) {
    EXPECT_EQ(read({(kKit / "reference-page.tif").string()}), 0) << "the blank form has its mark";
    const auto blank = records(out_.str());
    EXPECT_EQ(blank[0]["mark"], (nlohmann::json{{"x", 1376}, {"y", 256}, {"armH", 441}, {"armV", 286}}));
    EXPECT_EQ(blank[0]["fields"]["Name"]["text"], "");
    test::TempDir dir;
    options_.dataDir = dir.path();  // no definition files at all
    EXPECT_EQ(read({page(1)}), 1);
    const auto parsed = records(out_.str());
    ASSERT_EQ(parsed.size(), 1u);
    EXPECT_EQ(parsed[0]["messages"][0], "Region list not found: " + (dir.path() / "roifile.txt").string());
    EXPECT_EQ(parsed[0]["error"], "Extract Data read nothing from this page: Region list not found: " +
                                      (dir.path() / "roifile.txt").string());
}

TEST_F(ReadCommandTest, KeptImagesGoToAFolderAPageAndLowConfidenceIsFlagged) {
    test::TempDir kept;
    options_.keepImages = kept.path();
    options_.minConfidence = 0.999f;
    ASSERT_EQ(read({page(1), page(2)}), 0);
    EXPECT_TRUE(fs::exists(kept.path() / "filled-01" / "Name_0.tif"));
    EXPECT_TRUE(fs::exists(kept.path() / "filled-02" / "Pin_0.tif"));
    EXPECT_TRUE(fs::exists(kept.path() / "filled-02" / "Signature_0.tif"));
    EXPECT_FALSE(fs::exists(kKit / "Name_0.tif")) << "the data directory only lends its definitions";
    bool flagged = false;
    const auto parsed = records(out_.str());
    for (const auto& character : parsed[0]["fields"]["Name"]["characters"])
        flagged = flagged || (character.value("lowConfidence", false) && character["confidence"] < 0.999);
    EXPECT_TRUE(flagged);
}

TEST_F(ReadCommandTest, DeskewStraightensATiltedPageBeforeItsBoxesAreCut) {
    const auto pinOf = [this](bool deskew) {
        options_.deskew = deskew;
        EXPECT_EQ(read({page(5)}), 0);
        return records(out_.str())[0]["fields"]["Pin"]["text"].get<std::string>();
    };
    const std::string tilted = pinOf(false), straightened = pinOf(true);
    EXPECT_GT(straightened.size(), tilted.size()) << "more Pin boxes hold their digit once the page is level";
}

TEST_F(ReadCommandTest, CsvHasAColumnAFieldInTheOrderOfTheRegionList) {
    options_.csv = true;
    test::TempDir dir;
    ASSERT_EQ(read({page(1)}), 0);
    std::istringstream lines(out_.str());
    std::string header, row;
    std::getline(lines, header);
    std::getline(lines, row);
    EXPECT_EQ(header, "file,formType,markX,markY,armH,armV,Name,Address,Pin,messages,error\r");
    EXPECT_EQ(row.substr(0, page(1).size() + 6), page(1) + ",0420,");
    EXPECT_NE(row.find(",613307,"), std::string::npos);
}

}  // namespace
}  // namespace quillon::cli
