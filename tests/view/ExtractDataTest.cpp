/*
 * Runs Extract Data on pages drawn in memory and checks what the operator is shown, how many
 * images are counted for each record and which files are written. The view tests put the
 * definition files and the page into a FormFixture's directory, then drive a CQuillonView whose
 * HeadlessPlatform collects messages and paints; the view fills the Counts vector it was given.
 * Drawing must come before the page is loaded, while definition files may change between runs. The
 * last tests leave the view out and feed the readers of the definition formats with strings.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "FormFixture.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

using Messages = std::vector<std::string>;
using Counts = std::vector<std::int32_t>;

// Holds copies of what a run showed and counted, because the view, the platform and the directory
// are gone when extractStandardForm returns.
struct RunResult {
    Messages messages;
    Counts counts;
};

// Extract Data on the standard form after `change`, in a view of its own.
RunResult extractStandardForm(const std::function<void(test::FormFixture&)>& change) {
    test::FormFixture fixture;
    fixture.defineBoxGroups(test::FormFixture::standardGroups());
    // Comes after the standard definition, so that it can overwrite or remove single files, and
    // before savePage(), so that drawing on the page would count too.
    change(fixture);
    HeadlessPlatform shown;
    RunResult result;
    CQuillonView view(shown, result.counts, fixture.dir().path());
    EXPECT_TRUE(view.loadPage(fixture.savePage()));
    view.OnExtractData();
    result.messages = shown.messages();
    return result;
}

class ExtractDataTest : public ::testing::Test {
protected:
    // Opens the fixture's page and runs Extract Data; returns what the operator was shown.
    Messages extract() {
        // The page is loaded by the first call alone. Later calls work on the page as the earlier
        // run left it, and drawing on the form no longer has an effect.
        if (!view.m_bPageLoaded) {
            EXPECT_TRUE(view.loadPage(form.savePage()));
        }
        // Drops the messages of loading and of earlier runs, so the result belongs to this run.
        platform.clear();
        view.OnExtractData();
        return platform.messages();
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(form.file(name)); }

    test::FormFixture form;
    HeadlessPlatform platform;
    Counts counts;
    // Declared last because it is built from the three members above, and it is destroyed before
    // them.
    CQuillonView view{platform, counts, form.dir().path()};
};

TEST_F(ExtractDataTest, SavesTheFilledBoxesAndEndsWithDataExtracted) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    EXPECT_EQ(extract(), Messages{"Data Extracted"});
    // The list names three fields, but the line break at its end makes the reader repeat Pin as a
    // fourth record. That record finds the box file used up, counts 0 and brings the message "Data
    // Extracted".
    EXPECT_EQ(counts, (Counts{2, 2, 1, 0}));
    EXPECT_EQ(view.savedFieldImages(), (Messages{form.file("Name_0.tif"), form.file("Name_1.tif"), form.file("Address_0.tif"),
                                                 form.file("Address_1.tif"), form.file("Pin_0.tif")}));
    EXPECT_FALSE(exists("Name_2.tif"));
    EXPECT_EQ(view.mark().x, kForm0420.mark.x);
    EXPECT_EQ(view.mark().y, kForm0420.mark.y);
    EXPECT_EQ(view.mark().armH, kForm0420.markArms.width);
    EXPECT_EQ(view.mark().armV, kForm0420.markArms.height);
    EXPECT_FALSE(view.definitionFilesOpen());

    // The field image is the ink of the box, cropped.
    Tiff reader;
    reader.SetInputName(form.file("Pin_0.tif"));
    ASSERT_TRUE(reader.Read());
    EXPECT_EQ(reader.GetRows()->width(), 20);
    EXPECT_EQ(reader.GetRows()->height(), 25);

    // A second run gives the same files and counts.
    EXPECT_EQ(extract(), Messages{"Data Extracted"});
    EXPECT_EQ(counts, (Counts{2, 2, 1, 0}));
}

TEST_F(ExtractDataTest, MessageSequences) {
    struct Case {
        const char* what;
        std::function<void(test::FormFixture&)> change;
        Messages expected;
        Counts counts;
    };
    // Without a final line break there is no repeated record, hence three counts and no message. A
    // missing definition file is reported once for each of the four records, as the run goes on.
    // In the case with too few boxes, Address asks for 2 and finds 1, so it and the two records
    // after it each end with "Data Extracted".
    const std::vector<Case> cases = {
        {"no final line break: no message", [](auto& f) { f.writeFile("roifile.txt", "Name 3\nAddress 3\nPin 3"); }, {}, {2, 2, 1}},
        {"records several to a line", [](auto& f) { f.writeFile("roifile.txt", "Name 3 Address 3\tPin 3"); }, {}, {2, 2, 1}},
        {"type list without an accepting word",
         [](auto& f) { f.writeFile("Type.txt", "xyz\n04201\n"); },
         Messages(4, "Form type not found"),
         {0, 0, 0, 0}},
        {"type list accepting at its second word", [](auto& f) { f.writeFile("Type.txt", "xyz 42"); }, {"Data Extracted"}, {2, 2, 1, 0}},
        {"no type list", [](auto& f) { f.remove("Type.txt"); }, Messages(4, "Form type not found"), {0, 0, 0, 0}},
        {"no box file", [](auto& f) { f.remove("Boxes_0420.txt"); }, Messages(4, "File box co_ordinates not found"), {0, 0, 0, 0}},
        {"no image-name file", [](auto& f) { f.remove("ImageFile.txt"); }, Messages(4, "File of Image names not found"), {0, 0, 0, 0}},
        {"a group of count 0 saves and says nothing",
         [](auto& f) { f.writeBoxFile({{}}), f.writeFile("roifile.txt", "Name 3\n"); },
         {},
         {0, 0}},
        {"a negative count",
         [](auto& f) {
             // The second argument sets the counts written to the file apart from the boxes given:
             // here -1 for a group without boxes. It is reported, and Pin still gets its own
             // group.
             f.writeBoxFile({{}, {{200, 600}}}, {-1, 1});
             f.writeFile("roifile.txt", "Name 3\nPin 3");
         },
         {"No Image Extracted"},
         {0, 1}},
        {"fewer boxes than the count",
         [](auto& f) {
             f.writeBoxFile({{{200, 400}}, {{200, 600}}}, {1, 2});
         },
         Messages(3, "Data Extracted"),
         {1, 0, 0, 0}},  // the box file stays exhausted
        {"an empty region list", [](auto& f) { f.writeFile("roifile.txt", ""); }, {}, {0}},
    };
    for (const Case& c : cases) {
        const RunResult run = extractStandardForm(c.change);
        EXPECT_EQ(run.messages, c.expected) << c.what;
        EXPECT_EQ(run.counts, c.counts) << c.what;
    }
}

TEST_F(ExtractDataTest, NothingHappensWithoutAPage) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    // Called directly, because extract() would load a page first.
    view.OnExtractData();
    EXPECT_EQ(platform.messages(), Messages{"No Image is openned"});
    EXPECT_TRUE(counts.empty());
}

TEST_F(ExtractDataTest, AMissingRegionListIsReportedAndStopsTheRun) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    form.remove("roifile.txt");
    EXPECT_EQ(extract(), Messages{"Region list not found: " + form.file("roifile.txt")});
}

TEST_F(ExtractDataTest, APageWithoutTheMarkSavesNothing) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    // Must precede extract(), which saves the page as it is drawn at that moment.
    test::fillRect(form.page(), 0, 0, test::FormFixture::kPageWidth, 600, test::kPaper);  // erase the mark
    counts = {7, 7, 7, 7, 7};                                                             // counts of an earlier page
    EXPECT_EQ(extract(), Messages{"Registration mark not found: no field is extracted from this page"});
    // All five old counts are set to zero, though the list has fewer records. The failure is also
    // told once, not for each record.
    EXPECT_EQ(counts, (Counts{0, 0, 0, 0, 0}));
    EXPECT_TRUE(view.savedFieldImages().empty());
}

TEST_F(ExtractDataTest, FieldNamesThatWouldLeaveTheDataDirectoryAreRefused) {
    for (const std::string& name : std::vector<std::string>{"../Evil", "a/b", "a\\b", "..", ".", "c:x", "bell\x07"}) {
        std::filesystem::path outside;
        const RunResult run = extractStandardForm([&](test::FormFixture& f) {
            // There is no line break at the end, so exactly three records are read and three
            // counts expected.
            f.writeFile("roifile.txt", name + " 3\nAddress 3\nPin 3");
            // This is where "../Evil" with "_0.tif" added would land. The path lies outside the
            // fixture's directory, so it can still be checked once the fixture is gone.
            outside = f.dir().path().parent_path() / "Evil_0.tif";
        });
        ASSERT_EQ(run.messages.size(), 1u) << name;
        EXPECT_TRUE(run.messages[0].starts_with("The field name \"")) << run.messages[0];
        // The other fields still take their own groups of the box file.
        EXPECT_EQ(run.counts, (Counts{0, 2, 1})) << name;
        EXPECT_FALSE(std::filesystem::exists(outside));
    }
}

TEST_F(ExtractDataTest, AFieldImageThatCannotBeWrittenStopsTheRunAndKeepsWhatWasSaved) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    // A directory under the image's name makes creating the file fail, whatever the user's
    // permissions.
    std::filesystem::create_directory(form.file("Address_1.tif"));  // in the way of the fourth image
    counts = {9, 9, 9, 9, 9};
    const Messages shown = extract();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Cannot create the image file \"" + form.file("Address_1.tif") + "\""));
    // Name's two images and the first of Address were saved before the failure and are counted.
    // The entries behind them are zero, not the 9 of before.
    EXPECT_EQ(counts, (Counts{2, 1, 0, 0, 0}));
    EXPECT_TRUE(exists("Name_1.tif"));
    EXPECT_TRUE(exists("Address_0.tif"));
    EXPECT_FALSE(exists("Pin_0.tif"));
}

class LineRegionTest : public ExtractDataTest {
protected:
    void SetUp() override {
        ExtractDataTest::SetUp();
        RowArray& page = form.page();
        test::fillRect(page, 200, 800, 401, 2, 0);  // the printed line
        test::fillRect(page, 300, 770, 3, 36, 0);   // a stroke down across it
        test::fillRect(page, 560, 770, 4, 4, 20);   // a smudge: the region's threshold lands at 20
        form.writeFile("ImageFile.txt", "Name 1 0\n");
        // The first two numbers are the left end of the drawn line; the other four bound the
        // region, from 190, 760 to 610, 815, which makes it 420 wide and 55 high. Kind 2 in the
        // region list uses the "line" entry, kind 1 the "longline" one.
        form.writeFile("Regions_0420.txt", "line 200 800 190 760 610 815\nlongline 200 800 190 760 610 815\n");
    }
};

TEST_F(LineRegionTest, ErasesThePrintedLineKeepsTheStrokeAndShowsTheRegion) {
    form.writeFile("roifile.txt", "Sig 2");
    EXPECT_EQ(extract(), Messages{});
    EXPECT_TRUE(exists("Sig_0.tif"));
    EXPECT_EQ(view.m_threshold, 20);  // the region's own threshold replaces the page's
    const RowArray& page = *view.m_pageRows;
    // Pixels are addressed as row, then column. Rows 800 and 801 of the line are white now, except
    // where the stroke crosses in columns 300 to 302. The stroke starts at row 770 and is 36 high,
    // so 805 is its last row.
    EXPECT_EQ(page[800][250], 255);
    EXPECT_EQ(page[801][599], 255);
    EXPECT_EQ(page[800][301], 0);
    EXPECT_EQ(page[805][300], 0);
    EXPECT_EQ(page[806][300], 255);  // below the stroke
    EXPECT_EQ(view.cutSize().width, 420);
    EXPECT_EQ(view.cutSize().height, 55);

    // White area, the cut-out, white area, the crop: two thirds of the 1920 x 1080 screen.
    const auto& paints = platform.paints();
    ASSERT_EQ(paints.size(), 4u);
    EXPECT_EQ(paints[0].width, 1280);
    EXPECT_EQ(paints[0].height, 720);
    EXPECT_FALSE(paints[0].image);
    // The cut-out is set off by 225 and 25 from the centre of the 1280 x 720 area, not by half its
    // own size, which would be 210 and 27.
    EXPECT_EQ(paints[1].left, 640 - 225);
    EXPECT_EQ(paints[1].top, 360 - 25);
    EXPECT_EQ(paints[1].image->width(), 420);
    // The crop has exactly the stroke's size. The smudge at column 560 would have made it far
    // wider, so it is not counted as ink.
    EXPECT_EQ(paints[3].image->width(), 3);
    EXPECT_EQ(paints[3].image->height(), 36);
}

TEST_F(LineRegionTest, ALongLineRegionTakesTheFirstImageNameAndSaysSo) {
    form.writeFile("roifile.txt", "Anything 1");
    EXPECT_EQ(extract(), Messages{"Images Extracted Successfully"});
    // The file is named after the first entry of ImageFile.txt, and the name in the region list is
    // not used.
    EXPECT_TRUE(exists("Name_0.tif"));
    EXPECT_FALSE(exists("Anything_0.tif"));
}

TEST_F(LineRegionTest, MissingPositionsAreReported) {
    form.remove("Regions_0420.txt");
    form.writeFile("roifile.txt", "Sig 2");
    const Messages shown = extract();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Line region positions are missing")) << shown[0];
    // The page stays loaded and just this file changes: the positions are read anew in each run.
    // Three numbers stand where six are needed.
    form.writeFile("Regions_0420.txt", "line 1 2 3\n");
    const Messages malformed = extract();
    ASSERT_EQ(malformed.size(), 1u);
    EXPECT_EQ(malformed[0],
              "Line region positions cannot be read: Regions_0420.txt, line 1: expected \"line\" or "
              "\"longline\" and six whole numbers");
}

TEST_F(LineRegionTest, TheBrowserCountsEachFieldsImagesByItsNameBehindALineRegion) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    form.writeFile("roifile.txt", "Sig 2\nName 3\nAddress 3\nPin 3\n");
    extract();
    // The line region takes an entry but counts 0, and the last 0 is Pin repeated after the final
    // line break. Taken by position, these counts would give Name 0 and Address 2, which is why
    // the browser must go by name.
    EXPECT_EQ(counts, (Counts{0, 2, 2, 1, 0}));  // by record, the line region's first
    view.OnViewExtractedData();
    ASSERT_NE(view.m_pViewImage, nullptr);
    const ViewImage& browser = *view.m_pViewImage;
    ASSERT_EQ(browser.m_nFieldCount, 3);
    EXPECT_EQ(browser.m_nImagesPerField[0], 2);  // Name
    EXPECT_EQ(browser.m_nImagesPerField[1], 2);  // Address
    EXPECT_EQ(browser.m_nImagesPerField[2], 1);  // Pin
}

TEST(DefinitionFormats, TypeListWords) {
    // A word is accepted when it is contained in the form number: 42, 20 and 0 all occur in 0420.
    // The reverse does not count, so 04201 and 4200 fail. One accepted word anywhere in the list
    // is enough.
    const std::vector<std::pair<std::string, bool>> cases = {{"0420", true}, {"04201", false},  {"xyz 42", true},
                                                             {"", false},    {" \n\t ", false}, {"0", true},
                                                             {"20\n", true}, {"4200", false},   {"abc\n420", true}};
    for (const auto& [list, accepted] : cases) EXPECT_EQ(typeListAccepts(list, "0420"), accepted) << list;
}

TEST(DefinitionFormats, RegionListRepeatsItsLastRecordAfterTrailingWhiteSpace) {
    RegionListReader reader("Name 3\n Pin -2 \n");
    // Kept outside the loop on purpose: a read that finds nothing leaves both as they were, and
    // that is how the last record comes up twice.
    std::string name;
    std::int32_t kind = 0;
    std::vector<std::pair<std::string, std::int32_t>> records;
    while (!reader.atEnd()) {
        // Stops on a list without any record. Once a record has been read, an empty read is still
        // added: the white space after -2 means the end is not reached, so Pin is taken again.
        if (reader.readRecord(name, kind) == 0 && records.empty()) break;
        records.emplace_back(name, kind);
    }
    EXPECT_EQ(records, (std::vector<std::pair<std::string, std::int32_t>>{{"Name", 3}, {"Pin", -2}, {"Pin", -2}}));
}

TEST(DefinitionFormats, BoxFileGroupsAreReadInOrderUntilExhausted) {
    std::string bytes;
    const auto put = [&](std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    // A group is its count followed by four numbers for each record, here 2 and then eight
    // numbers.
    put(2), put(1), put(2), put(3), put(4), put(5), put(6), put(7), put(8);  // 2 records
    put(0);                                                                  // none
    put(1), put(9), put(9), put(9), put(9);                                  // 1 record
    BoxFileReader reader(bytes);
    std::vector<BoxRecord> boxes;
    // Starts at a value that no group has, so a count that was not filled in would show.
    std::int32_t count = -5;
    for (std::int32_t expected : {2, 0, 1}) {
        ASSERT_TRUE(reader.readCount(count));
        EXPECT_EQ(count, expected);
        // A group of 0 is read successfully and empties `boxes`; it is not taken for the end of
        // the file.
        ASSERT_TRUE(reader.readBoxes(count, boxes));
        EXPECT_EQ(boxes.size(), static_cast<std::size_t>(expected));
    }
    EXPECT_FALSE(reader.readCount(count));
    EXPECT_EQ(count, 1);  // a failed read leaves the count
    // The leftover count of 1 still asks for a record, and with no bytes left the read fails
    // instead of returning old boxes as new.
    EXPECT_FALSE(reader.readBoxes(count, boxes));
}

}  // namespace
}  // namespace quillon
