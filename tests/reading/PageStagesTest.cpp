// Each stage of a page's reading on its own: what it adds to the reading, and what it leaves for
// the stage after.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FormFixture.h"
#include "ShippedKit.h"
#include "extraction/Threshold.h"
#include "reading/PageReader.h"
#include "recognition/ConvolutionInput.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

std::unique_ptr<PageSource> opened(const std::string& file) {
    std::string problem;
    std::unique_ptr<PageSource> source = openPageSource(file, problem);
    EXPECT_TRUE(source) << problem;
    return source;
}

// Kit page 5 was scanned tilted: preparing it turns it square, and its mark then registers in
// the form's shape, near where the reference page has it.
TEST(PageStages, TheTiltedKitPageRegistersOnceStraightened) {
    const FormDefinition form = FormDefinition::load(test::kKit);
    const auto source = opened(test::kitPage(5).string());
    PageReading reading;
    std::optional<PreparedPage> page = preparePage(*source, 0, form, true, reading);
    ASSERT_TRUE(page);
    EXPECT_GT(std::abs(reading.straightenedBy.inDegrees()), 0.2) << "the page was turned";
    ASSERT_TRUE(registerPage(*page, form, reading)) << reading.problems.back().message;
    ASSERT_TRUE(reading.mark);
    EXPECT_TRUE(hasReferenceShape(*reading.mark, form.geometry()));
    EXPECT_LT(std::abs(reading.mark->x - form.geometry().mark.x), 150);
    EXPECT_LT(std::abs(reading.mark->y - form.geometry().mark.y), 150);
}

// Extraction without a sink saves nothing, yet gives every box its status, its image in memory
// and the name the image would have been saved under; the rows of a field follow its boxes.
TEST(PageStages, ATwoRowFieldIsExtractedIntoMemoryWithItsStatusesAndRows) {
    test::FormFixture fixture;
    fixture.defineBoxGroups({{"Address", {{200, 400}, {260, 400, false}, {320, 400}, {200, 500, false}, {260, 500}}}});
    const std::string pageFile = fixture.savePage();
    const FormDefinition form = FormDefinition::load(fixture.dir().path());
    const auto source = opened(pageFile);
    PageReading reading;
    std::optional<PreparedPage> page = preparePage(*source, 0, form, false, reading);
    ASSERT_TRUE(page);
    ASSERT_TRUE(registerPage(*page, form, reading));
    const auto before = std::distance(fs::directory_iterator(fixture.dir().path()), fs::directory_iterator());
    extractFields(*page, form, ExtractionMode::Adaptive, nullptr, reading);
    ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
    EXPECT_EQ(std::distance(fs::directory_iterator(fixture.dir().path()), fs::directory_iterator()), before) << "no file is written";

    ASSERT_EQ(reading.boxes.size(), 5u);
    const std::vector<BoxStatus> statuses{BoxStatus::Written, BoxStatus::Empty, BoxStatus::Written, BoxStatus::Empty, BoxStatus::Written};
    const std::vector<std::string> names{"Address_0.tif", "", "Address_1.tif", "", "Address_2.tif"};
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        EXPECT_EQ(reading.boxes[i].status, statuses[i]) << "box " << i;
        EXPECT_EQ(reading.boxes[i].image, names[i]) << "box " << i;
        EXPECT_EQ(reading.boxes[i].picture != nullptr, statuses[i] == BoxStatus::Written) << "box " << i;
    }
    EXPECT_EQ(reading.fieldRows("Address"), (std::vector<int>{0, 0, 0, 1, 1}));
    EXPECT_EQ(reading.fieldText("Address"), "? ?\n ?") << "written but not recognised yet";
}

// A field's written boxes go through its model together; each comes back with its own answer,
// the one it gets alone.
TEST(PageStages, AFieldIsRecognisedInOneBatchInItsBoxesOrder) {
    const FormDefinition form = FormDefinition::load(test::kKit, {RecognizerChoice::Convolutional, {}, false});
    ReadOptions options;
    options.form = &form;
    options.extraction = ExtractionMode::Adaptive;
    PageReading reading = readPage(test::kitPage(1).string(), options);
    ASSERT_EQ(reading.error(), nullptr);
    recognizeBoxes(reading, form.networks());
    const FormNetworks::Field* name = form.networks().find("Name");
    ASSERT_TRUE(name && name->model);
    int written = 0;
    for (const BoxReading& box : reading.boxes) {
        if (box.field != "Name" || box.status != BoxStatus::Written) continue;
        ++written;
        Notices notices;
        const auto input = convolutionInput(box.picture->rows(), box.picture->width(), box.picture->height(), notices);
        ASSERT_TRUE(input && box.reading);
        const auto alone = name->model->classify({*input});
        ASSERT_TRUE(alone.at(0));
        EXPECT_EQ(box.reading->character, classLabel(name->kind, alone[0]->index)) << "box " << box.index;
        EXPECT_NEAR(box.reading->confidence, alone[0]->confidence, 1e-4) << "box " << box.index;
    }
    EXPECT_GT(written, 3);
}

// A corner in the form's shape at the very edge of a photo put square is the sheet's edge or the
// table, taken for the mark when the sheet was not found exactly: refused on a photo, while the
// same corner on a scan registers as it always did.
TEST(PageStages, AMarkAtThePhotosEdgeIsNeverTakenForTheForms) {
    const FormDefinition form = FormDefinition::load(test::kKit);
    const Size arms = form.geometry().markArms;
    for (const bool photo : {false, true}) {
        PreparedPage page;
        page.rows = std::make_shared<RowArray>(3508, 2480);
        std::fill(page.rows->data(), page.rows->data() + 3508 * 2480, Pixel{230});
        const std::int32_t cornerX = 2480 - arms.width - 20, cornerY = 12;
        for (std::int32_t y = cornerY; y < cornerY + 3; ++y)
            for (std::int32_t x = cornerX; x < cornerX + arms.width; ++x) (*page.rows)[y][x] = 20;
        for (std::int32_t y = cornerY; y < cornerY + arms.height; ++y)
            for (std::int32_t x = cornerX; x < cornerX + 3; ++x) (*page.rows)[y][x] = 20;
        page.threshold = readingPageThreshold(*page.rows);
        PageReading reading;
        if (photo) reading.photo = PhotoSheet{};
        EXPECT_EQ(registerPage(page, form, reading), !photo) << (photo ? "photo" : "scan");
        if (photo) {
            ASSERT_NE(reading.error(), nullptr);
            EXPECT_EQ(reading.error()->kind, ProblemKind::NoMark);
            EXPECT_NE(reading.error()->message.find("edge of the photographed sheet"), std::string::npos) << reading.error()->message;
        }
    }
}

}  // namespace
}  // namespace quillon
