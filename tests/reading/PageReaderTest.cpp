// The reading facade: every box of every field with its status and place, the field texts an
// operator would write down, and the problems in the order the form reader shows them.
#include <gtest/gtest.h>

#include "FormFixture.h"
#include "NetworkFixture.h"
#include "platform/HeadlessPlatform.h"
#include "reading/PageReader.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

using Messages = std::vector<std::string>;

// Keeps the order of the problems, so comparing two results compares the order as well as the
// wording.
Messages messagesOf(const PageReading& reading) {
    Messages messages;
    for (const Problem& problem : reading.problems) messages.push_back(problem.message);
    return messages;
}

// A test defines its boxes first and then calls read(), which writes the network, loads the
// definition from the same folder, saves the page and reads it.
class PageReaderTest : public ::testing::Test {
protected:
    // Every written box reads 'C': the letter network's output 2 wins whatever the image.
    PageReading read() {
        // The network file has to be in place before the load on the next line, which picks up the
        // form's networks.
        test::writeBiasNetwork(form.dir(), Script::English, FieldKind::Letters, 26, {0, 0, 1.0f});
        definition.emplace(FormDefinition::load(form.dir().path(), {RecognizerChoice::Wavelet, {}, false}));
        ReadOptions options;
        options.form = &*definition;
        // Box images are saved beside the form's own files, which is where the tests look for
        // them.
        options.fieldImageDir = form.dir().path();
        options.recognize = true;
        return readPage(form.savePage(), options);
    }

    test::FormFixture form;
    // Optional because it can only be loaded once the test has written its files. It is a member
    // so that the form the options point to outlives the call.
    std::optional<FormDefinition> definition;
};

TEST_F(PageReaderTest, EmptyBoxesBetweenWrittenOnesAreSpacesAndEachRowOfBoxesALine) {
    // A box is given by its corner, and a trailing false leaves it blank. Name is written, blank,
    // written, blank in one row; Address has two rows, at y 500 and y 600.
    form.defineBoxGroups({{"Name", {{200, 400}, {260, 400, false}, {320, 400}, {380, 400, false}}},
                          {"Address", {{200, 500}, {260, 500, false}, {200, 600, false}, {260, 600}}}});
    const PageReading reading = read();
    ASSERT_EQ(reading.error(), nullptr) << reading.problems.front().message;
    EXPECT_EQ(reading.fieldText("Name"), "C C") << "the blank after the last written box is dropped";
    // The first row is C and a blank, which is dropped at the end of the line; the second is a
    // blank and C, where the leading blank is kept to hold C in its place.
    EXPECT_EQ(reading.fieldText("Address"), "C\n C");
    EXPECT_EQ(reading.boxFields(), (Messages{"Name", "Address"}));

    // Four boxes for each field: blank ones are listed too.
    ASSERT_EQ(reading.boxes.size(), 8u);
    const BoxReading& second = reading.boxes[1];
    EXPECT_EQ(second.status, BoxStatus::Empty);
    EXPECT_TRUE(second.image.empty());
    const BoxReading& third = reading.boxes[2];
    EXPECT_EQ(third.field, "Name");
    EXPECT_EQ(third.index, 2);
    EXPECT_EQ(third.status, BoxStatus::Written);
    // The box's index counts from 0 over all boxes of the field, while the image number counts
    // only written ones. Box 1 is blank and saves nothing, so box 2 gets Name_1.tif.
    EXPECT_EQ(third.image, form.file("Name_1.tif")) << "images are numbered without gaps";
    EXPECT_EQ(third.reference, (Point{320, 400}));
    // The two offsets are added, so the corner found may be at most 2 pixels out in x and y
    // together.
    EXPECT_LE(std::abs(third.corner.x - 320) + std::abs(third.corner.y - 400), 2) << "the page is the reference";
    ASSERT_TRUE(third.reading);
    EXPECT_EQ(third.reading->character, "C");
    EXPECT_FALSE(third.reading->runnerUp.empty());
    EXPECT_LT(third.reading->runnerUpConfidence, third.reading->confidence);

    EXPECT_EQ(reading.width, test::FormFixture::kPageWidth);
    EXPECT_EQ(reading.height, test::FormFixture::kPageHeight);
    ASSERT_TRUE(reading.mark);
    EXPECT_EQ(reading.mark->x, kForm0420.mark.x);
    EXPECT_EQ(reading.formType, "0420");
}

TEST_F(PageReaderTest, ProblemsAreWhatTheFormReaderShowsInItsOrder) {
    form.defineBoxGroups(test::FormFixture::standardGroups());
    // Written after defineBoxGroups so that it replaces the box file made there: a count of 5 with
    // a single box behind it.
    form.writeBoxFile({{{200, 400}}}, {5});  // the first group promises more boxes than it holds
    const PageReading reading = read();

    HeadlessPlatform platform;
    FieldImageCounts counts;
    // The view works on the same folder and on the page.tif that read() saved, so both paths meet
    // the same faulty box file.
    CQuillonView view(platform, counts, form.dir().path());
    ASSERT_TRUE(view.loadPage(form.file("page.tif")));
    view.OnExtractData();
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(platform.messages().empty());
    EXPECT_EQ(messagesOf(reading), platform.messages());
    EXPECT_EQ(messagesOf(view.lastReading()), platform.messages());
}

// One way to spoil a sound form. markFound tells whether the reading still holds the registration
// mark: a wrong form type or a missing region list is reported with the mark already found, the
// other two faults without one.
struct PageFault {
    const char* name;
    std::function<void(test::FormFixture&)> cause;
    ProblemKind kind;
    bool markFound;
};

// Each fault is refused alike by either extraction.
class PageFaultTest : public ::testing::TestWithParam<std::tuple<PageFault, ExtractionMode>> {};

TEST_P(PageFaultTest, KeepsThePageFromBeingReadWithItsKind) {
    const auto& [fault, extraction] = GetParam();
    test::FormFixture form;
    form.defineBoxGroups(test::FormFixture::standardGroups());
    // The fault goes in after the standard form is written, but before the definition is loaded
    // and the page saved, so that changes to files and to pixels both take effect.
    fault.cause(form);
    const FormDefinition definition = FormDefinition::load(form.dir().path());
    ReadOptions options;
    options.form = &definition;
    options.extraction = extraction;
    const std::string page = form.savePage();
    // The unreadable page has an empty cause; its fault is made here, by naming a file that does
    // not exist.
    const PageReading reading = readPage(fault.kind == ProblemKind::UnreadablePage ? form.file("none.tif") : page, options);
    ASSERT_NE(reading.error(), nullptr);
    EXPECT_EQ(reading.error()->kind, fault.kind) << reading.error()->message;
    EXPECT_EQ(reading.mark.has_value(), fault.markFound);
}

// Four faults by two extraction modes make eight tests, each named after its fault and mode.
INSTANTIATE_TEST_SUITE_P(
    Faults, PageFaultTest,
    ::testing::Combine(::testing::Values(PageFault{"unreadable_page", [](test::FormFixture&) {}, ProblemKind::UnreadablePage, false},
                                         PageFault{"wrong_form_type", [](test::FormFixture& f) { f.writeFile("Type.txt", "0999\n"); },
                                                   ProblemKind::WrongFormType, true},
                                         PageFault{"no_region_list", [](test::FormFixture& f) { f.remove("roifile.txt"); },
                                                   ProblemKind::Definitions, true},
                                         PageFault{"no_mark", [](test::FormFixture& f) { test::fillRect(f.page(), 0, 0, 1850, 400, 255); },
                                                   ProblemKind::NoMark, false}),
                       ::testing::Values(ExtractionMode::Classic, ExtractionMode::Adaptive)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + extractionModeName(std::get<1>(info.param)); });

// A box the scan cut off at the page's edge: adaptive extraction says so and does not call it
// empty; the boxes after it are read.
TEST(PageReader, ABoxPartlyOffThePageIsReportedNotGuessed) {
    test::FormFixture form;
    // The second Name box starts 20 pixels from the right edge, so the rest of it falls outside
    // the page. Pin comes after it to show that reading goes on.
    form.defineBoxGroups({{"Name", {{200, 400}, {test::FormFixture::kPageWidth - 20, 400}}}, {"Pin", {{200, 600}}}});
    const FormDefinition definition = FormDefinition::load(form.dir().path());
    ReadOptions options;
    options.form = &definition;
    options.extraction = ExtractionMode::Adaptive;
    const PageReading reading = readPage(form.savePage(), options);
    ASSERT_EQ(reading.boxes.size(), 3u);
    EXPECT_EQ(reading.boxes[0].status, BoxStatus::Written);
    EXPECT_EQ(reading.boxes[1].status, BoxStatus::NotJudged);
    EXPECT_EQ(reading.boxes[2].status, BoxStatus::Written);
    // An error does not mean that the run stopped: the Pin box was judged, yet the page still
    // counts as faulty.
    ASSERT_NE(reading.error(), nullptr) << "a box that may hold writing is not read";
    EXPECT_EQ(reading.error()->kind, ProblemKind::BoxNotJudged);
    // The message counts boxes from 1, so Box 2 is the one at index 1.
    EXPECT_NE(reading.error()->message.find("Box 2 of Name lies partly off the page"), std::string::npos) << reading.error()->message;
}

TEST(PageReader, BoxesTheRunNeverReachedAreListedAsSuch) {
    test::FormFixture form;
    form.defineBoxGroups(test::FormFixture::standardGroups());
    test::fillRect(form.page(), 0, 0, 1850, 400, 255);  // no mark
    const FormDefinition definition = FormDefinition::load(form.dir().path());
    ReadOptions options;
    options.form = &definition;
    const PageReading reading = readPage(form.savePage(), options);
    // The run ends at the missing mark, yet the list is complete, because it follows the box file
    // and not what was found on the page.
    ASSERT_EQ(reading.boxes.size(), 6u) << "every box of the box file";
    for (const BoxReading& box : reading.boxes) EXPECT_EQ(box.status, BoxStatus::NotReached) << box.field;
    EXPECT_EQ(reading.boxes[5].field, "Pin");
    // The reference place comes from the definition, so it is known even for a box that was never
    // located.
    EXPECT_EQ(reading.boxes[5].reference, (Point{200, 600}));
    // Boxes not reached add nothing to the text, neither blanks nor placeholders.
    EXPECT_EQ(reading.fieldText("Name"), "");
}

}  // namespace
}  // namespace quillon
