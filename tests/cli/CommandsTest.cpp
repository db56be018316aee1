/*
 * Calls the inspect, extract and recognize commands as functions, with string streams in place of
 * standard output and standard error, and checks exit status, results and messages apart. The
 * images and networks they read are made in temporary folders during the test. Status 1 means that
 * a page or image failed, status 2 that the set-up or the command line is wrong. For the command
 * line itself the built program is started through the shell and its wait status decoded.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ExtractCommand.h"
#include "FormFixture.h"
#include "InspectCommand.h"
#include "NetworkFixture.h"
#include "RecognizeCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"

namespace quillon::cli {
namespace {

TEST(Inspect, PrintsOneRecordAPageAndGoesOnPastUnreadableOnes) {
    test::TempDir dir;
    // Mostly paper at 230 with ink at 40: Otsu splits at 40, which needs no adjustment; with two
    // gray levels only, the page is read as bi-level and its black counts as ink (below 41).
    std::vector<std::uint8_t> pixels(12 * 10, 230);
    // The index runs from 0 to 116 of 120 pixels, so a quarter of the page is ink; as 12 divides
    // by 4, it stands in columns 0, 4 and 8 of each row.
    for (int i = 0; i < 30; ++i) pixels[static_cast<std::size_t>(i * 4)] = 40;
    test::writeFileBytes(dir.file("page.tif"), test::makeGrayPage({.width = 12, .height = 10, .littleEndian = false, .pixels = pixels}));
    // Paper at 250 and faint strokes at 200: the high threshold is raised towards white.
    std::vector<std::uint8_t> faint(6 * 4, 250);
    faint[3] = faint[9] = 200;
    test::writeFileBytes(dir.file("faint.tif"), test::makeGrayPage({.width = 6, .height = 4, .pixels = faint}));
    // Three samples a pixel: not the form reader's own kind of page, so libtiff reads it.
    test::writeFileBytes(dir.file("colour.tif"), test::makeGrayPage({.changes = {{277, {3, 1, 3}}}}));

    std::ostringstream out, errors;
    // The missing file comes second, so the records after it show that the run went on. It gets no
    // record of its own: four paths give three records.
    const int status =
        runInspect({dir.file("page.tif"), dir.file("missing.tif"), dir.file("colour.tif"), dir.file("faint.tif")}, out, errors);

    EXPECT_EQ(status, 1);
    std::istringstream lines(out.str());
    std::string line;
    std::vector<nlohmann::json> records;
    while (std::getline(lines, line)) records.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(records.size(), 3u);
    // The whole object is compared, so a member added or left out fails here. Without a mark the
    // record still has `mark`, all zeros, and `markFound` tells that from a mark at 0, 0.
    EXPECT_EQ(records[0], (nlohmann::json{{"file", dir.file("page.tif")},
                                          {"width", 12},
                                          {"height", 10},
                                          {"bitsPerSample", 8},
                                          {"byteOrder", "big"},
                                          {"threshold", 40},
                                          {"pageThreshold", 41},
                                          {"mark", {{"x", 0}, {"y", 0}, {"armH", 0}, {"armV", 0}, {"armEndX", 0}, {"armEndY", 0}}},
                                          {"markFound", false}}));
    EXPECT_EQ(records[1]["format"], "TIFF");
    EXPECT_EQ(records[1]["page"], 1);
    EXPECT_FALSE(records[1].contains("bitsPerSample"));
    EXPECT_EQ(records[2]["threshold"], 200);
    // 227 lies between the strokes at 200 and the paper at 250, so the faint strokes count as ink.
    EXPECT_EQ(records[2]["pageThreshold"], 227);
    EXPECT_EQ(records[2]["byteOrder"], "little");
    EXPECT_EQ(errors.str(), "quillon inspect: " + dir.file("missing.tif") + ": the file does not exist\n");
}

TEST(Inspect, ReportsTheRegistrationMark) {
    test::FormFixture form;
    std::ostringstream out, errors;
    EXPECT_EQ(runInspect({form.savePage()}, out, errors), 0);
    const auto record = nlohmann::json::parse(out.str());
    // armEndX is x + armH, 1376 + 441 = 1817, and armEndY is y itself, 256.
    EXPECT_EQ(record["mark"], (nlohmann::json{{"x", 1376}, {"y", 256}, {"armH", 441}, {"armV", 286}, {"armEndX", 1817}, {"armEndY", 256}}));
}

TEST(Extract, PrintsTheSavedImagesAndTheMessagesAndLeavesNoEarlierImageOfItsFields) {
    test::FormFixture form;
    form.defineBoxGroups(test::FormFixture::standardGroups());
    const std::string page = form.savePage();
    // Name_7.tif has the shape of a field image, a field name, an underscore and a number, and has
    // to go. The others miss it in one way each: x is no number, Names is another name, and
    // Name_8.tif below is a folder.
    for (const char* earlier : {"Name_7.tif", "Name_x.tif", "Names_0.tif"}) std::ofstream(form.file(earlier)) << "earlier";
    std::filesystem::create_directory(form.file("Name_8.tif"));
    std::ostringstream out, errors;
    EXPECT_EQ(runExtract(page, 1, form.dir().path(), ExtractionMode::Adaptive, out, errors), 0);
    EXPECT_FALSE(std::filesystem::exists(form.file("Name_7.tif"))) << "an image of an earlier page";
    for (const char* other : {"Name_x.tif", "Names_0.tif", "Name_8.tif"})
        EXPECT_TRUE(std::filesystem::exists(form.file(other))) << other << " is no field image of Name";
    // The paths come field by field and box by box, one a line. The message goes to `errors`, so
    // the paths can be read from `out` without filtering.
    EXPECT_EQ(out.str(), form.file("Name_0.tif") + "\n" + form.file("Name_1.tif") + "\n" + form.file("Address_0.tif") + "\n" +
                             form.file("Address_1.tif") + "\n" + form.file("Pin_0.tif") + "\n");
    EXPECT_EQ(errors.str(), "message: Data Extracted\n");

    std::ostringstream noOut, noErrors;
    EXPECT_EQ(runExtract(form.file("missing.tif"), 1, form.dir().path(), ExtractionMode::Adaptive, noOut, noErrors), 1);
    EXPECT_EQ(noErrors.str(), "quillon extract: " + form.file("missing.tif") + ": the file does not exist\n");

    // A page that yields no image of a field (here none at all: it has no mark) leaves none of
    // the last page's behind, to be read as its own.
    const std::string blank = form.file("blank.tif");
    // A white page that can be read as a file, so the status of 1 comes from what is on it and not
    // from opening it.
    test::writeFileBytes(blank, test::makeGrayPage({.width = 2480, .height = 3508, .pixels = std::vector<std::uint8_t>(2480 * 3508, 255)}));
    std::ostringstream blankOut, blankErrors;
    EXPECT_EQ(runExtract(blank, 1, form.dir().path(), ExtractionMode::Adaptive, blankOut, blankErrors), 1);
    for (const char* earlier : {"Name_0.tif", "Name_1.tif", "Address_0.tif", "Address_1.tif", "Pin_0.tif"})
        EXPECT_FALSE(std::filesystem::exists(form.file(earlier))) << earlier << " of the page before";
}

TEST(Recognize, PrintsEachImageWithItsCharacterConfidenceAndRunnerUp) {
    test::TempDir dir;
    // The 1.0 stands third of 26 letters, so C wins; its confidence of 0.7311 is the logistic
    // value 1 / (1 + e^-1).
    test::writeBiasNetwork(dir, Script::English, FieldKind::Letters, 26, {0, 0, 1.0f});
    RowArray image = test::blankPage(30, 20);
    // The black bar is what gets Name_0.tif a character; Name_1.tif is the same page without it.
    test::fillRect(image, 5, 5, 8, 20, 0);
    Tiff writer;
    writer.WriteImage(dir.file("Name_0.tif"), image.rows(), 20, 30);
    RowArray blank = test::blankPage(30, 20);
    writer.WriteImage(dir.file("Name_1.tif"), blank.rows(), 20, 30);

    std::ostringstream out, errors;
    // One image of three is recognized. The blank and the missing one leave no line in `out` and
    // turn the status to 1.
    EXPECT_EQ(runRecognize({dir.file("Name_0.tif"), dir.file("Name_1.tif"), dir.file("none.tif")}, Script::English, FieldKind::Letters,
                           dir.path(), RecognizerChoice::Wavelet, true, out, errors),
              1);
    EXPECT_EQ(out.str(), dir.file("Name_0.tif") + "\tC\t0.7311\tD\t0.5622\n") << "the character, its confidence, the runner-up and its";
    EXPECT_NE(errors.str().find(dir.file("Name_1.tif") + ": no character found"), std::string::npos);
    EXPECT_NE(errors.str().find(dir.file("none.tif") + ": the file does not exist"), std::string::npos);

    std::ostringstream noOut, noErrors;
    // The folder holds a network for English letters and none for Bangla numerals. The image was
    // read with success above, so status 2 comes from the network alone.
    EXPECT_EQ(runRecognize({dir.file("Name_0.tif")}, Script::Bangla, FieldKind::Numerals, dir.path(), RecognizerChoice::Wavelet, true,
                           noOut, noErrors),
              2)
        << "a missing network is a set-up problem";
    EXPECT_NE(noErrors.str().find("no network TrainingOnly32x32_Bangla_Num"), std::string::npos);
}

// The program itself: what the command line refuses before any command runs.
// Its exit status; what it says on standard error goes to `errors` when one is given.
int runProgram(const std::string& arguments, std::string* errors = nullptr) {
    test::TempDir dir;
    const std::string said = errors ? dir.file("errors.txt") : "/dev/null";
    // The shell splits `arguments` at spaces and acts on its special characters, so a caller must
    // quote a value that holds any.
    const int status = std::system((std::string(QUILLON_PROGRAM) + " " + arguments + " > /dev/null 2> " + said).c_str());
    if (errors) {
        std::ifstream in(said);
        errors->assign(std::istreambuf_iterator<char>(in), {});
    }
    // std::system gives a wait status, not the exit status: on Linux an exit with 2 comes back as
    // 512, which WEXITSTATUS turns into 2. The -1 matches no status a test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Program, UsageMistakesEndWithStatusTwo) {
    const std::string page = test::kitPage(1).string();
    EXPECT_EQ(runProgram("--version"), 0);
    EXPECT_EQ(runProgram("frobnicate"), 2) << "an unknown command";
    // -0.5 and 1.5 lie outside 0 to 1 and `0.5x` has text after its number. `nan` compares false
    // with both bounds, so a check for too small or too large would let it pass.
    for (const char* floor : {"nan", "-0.5", "1.5", "inf", "0.5x"})
        EXPECT_EQ(runProgram(std::string("read --quiet --min-confidence ") + floor + " " + page), 2) << floor;
    // A list that cannot be opened counts as a mistake in the command line, not as a failed page,
    // which would give 1.
    EXPECT_EQ(runProgram("read --quiet --pages-from /nonexistent/list.txt"), 2);
    std::string errors;
    EXPECT_EQ(runProgram("extract --page 0 " + page, &errors), 2);
    EXPECT_NE(errors.find("a page number is a whole number from 1"), std::string::npos) << errors;
}

TEST(Inspect, EveryPageReadableMeansSuccess) {
    test::TempDir dir;
    test::writeFileBytes(dir.file("a.tif"), test::makeGrayPage({}));
    std::ostringstream out, errors;
    EXPECT_EQ(runInspect({dir.file("a.tif")}, out, errors), 0);
    EXPECT_EQ(errors.str(), "");
}

}  // namespace
}  // namespace quillon::cli
