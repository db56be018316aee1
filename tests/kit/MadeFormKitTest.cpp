// The second sample form, made from its template: the committed files are what the generator
// writes, and every page reads with the form's own definitions. A form drawn by other software,
// learnt from blank scans and read from its filled copies.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "ForeignForm.h"
#include "FormMakeCommand.h"
#include "KitReading.h"
#include "LearntForm.h"
#include "MadeForm.h"
#include "PenReport.h"
#include "PhotoSimulation.h"
#include "ScanTiff.h"
#include "TempDir.h"
#include "common/WholeFile.h"
#include "form/FormLearning.h"
#include "reading/PageReader.h"

namespace quillon::formkit {
namespace {

const std::filesystem::path kData = QUILLON_SHIPPED_DATA_DIR;
const std::filesystem::path kForm = kData / "form-0733";

std::vector<KitPage> committedPages(const MadeForm& made) {
    const HandwritingSources sources = shippedHandwriting(kData);
    std::vector<KitPage> pages;
    for (const Pen pen : kEveryPen)
        pages.push_back(makeKitPage(1, made.layout, *made.printed, sources, kKitSeed, pen, Feeding::Feeder, &made.designed));
    return pages;
}

class MadeFormKit : public testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ostringstream errors;
        made_ = new std::optional<MadeForm>(makeAndPrintForm(kForm / "template.json", dir_.path(), kData / "form-0420", errors));
        ASSERT_TRUE(*made_) << errors.str();
    }
    static void TearDownTestSuite() { delete made_; }
    static test::TempDir dir_;
    static std::optional<MadeForm>* made_;
};
test::TempDir MadeFormKit::dir_;
std::optional<MadeForm>* MadeFormKit::made_ = nullptr;

TEST_F(MadeFormKit, TheCommittedFormIsWhatTheGeneratorWrites) {
    for (const char* name :
         {"Form.txt", "Type.txt", "roifile.txt", "Boxes_0420.txt", "ImageFile.txt", "Regions_0420.txt", "FieldRules.txt", "TickBoxes.json"})
        EXPECT_EQ(readWholeFile((dir_.path() / name).string()), readWholeFile((kForm / name).string())) << name;
    std::string problem;
    for (const KitPage& page : committedPages(**made_)) {
        const std::optional<ScannedPage> committed = openScannedPage((kForm / "pages" / page.fileName).string(), 0, problem, kForm0420);
        ASSERT_TRUE(committed && committed->rows) << problem;
        const RowArray& rows = *committed->rows;
        bool same = rows.width() == page.image.width() && rows.height() == page.image.height();
        for (std::int32_t y = 0; same && y < rows.height(); ++y) same = std::equal(rows[y], rows[y] + rows.width(), page.image[y]);
        EXPECT_TRUE(same) << page.fileName;
        const std::filesystem::path truth = std::filesystem::path(kForm / "pages" / page.fileName).replace_extension(".json");
        EXPECT_EQ(readWholeFile(truth.string()), truthText(truthOf(page))) << truth;
    }
}

// Every written box saved and no empty one, the Address comb included; characters read a little
// below what they reach today (255 of 279, 91.4 %).
TEST_F(MadeFormKit, EveryPageReadsWithTheFormsOwnDefinitions) {
    KitReader reader((*made_)->layout, kData / "models", RecognizerChoice::Convolutional);
    reader.useMadeForm(kForm);
    test::TempDir work;
    BoxTally all;
    for (const KitPage& page : committedPages(**made_)) {
        const BoxTally tally = reader.readKitPage(page, kForm / "pages" / page.fileName, work.path(), ExtractionMode::Adaptive).boxes;
        EXPECT_EQ(tally.missed, 0) << page.fileName;
        EXPECT_EQ(tally.savedEmpty, 0) << page.fileName;
        all += tally;
    }
    EXPECT_GE(100.0 * all.readRight / all.written, 85.0) << all.readRight << " of " << all.written << " characters read right";
}

// Its tick and its choice of five read as they were marked on every committed page, each for sure.
TEST_F(MadeFormKit, EveryMarkReadsAsDrawn) {
    const FormDefinition form = FormDefinition::load(kForm);
    ReadOptions options;
    options.form = &form;
    options.extraction = ExtractionMode::Adaptive;
    for (const KitPage& page : committedPages(**made_)) {
        const PageReading reading = readPage((kForm / "pages" / page.fileName).string(), options);
        ASSERT_EQ(reading.tickFields.size(), page.ticks.size()) << page.fileName;
        for (std::size_t f = 0; f < page.ticks.size(); ++f) {
            const TickFieldReading& read = reading.tickFields[f];
            const auto& fields = (*made_)->designed.fields;
            const bool cancelling =
                std::find_if(fields.begin(), fields.end(), [&](const TemplateField& d) { return d.name == read.name; })->cancelling;
            EXPECT_FALSE(read.uncertain()) << page.fileName << " " << read.name;
            for (std::size_t b = 0; b < read.boxes.size(); ++b)
                EXPECT_EQ(read.boxes[b].mark.status, expectedStatus(page.ticks[f].boxes[b], cancelling))
                    << page.fileName << " " << read.name << " box " << b << ": " << markDrawnName(page.ticks[f].boxes[b]);
        }
    }
}

// On a phone's photo the lens's blur and the JPEG darken a band inside every frame; judged against
// what the page's empty boxes show, the empty boxes are still empty and every mark as drawn.
TEST_F(MadeFormKit, EveryMarkReadsAsDrawnOnAPhonesPhoto) {
    const FormDefinition form = FormDefinition::load(kForm);
    ReadOptions options;
    options.form = &form;
    options.extraction = ExtractionMode::Adaptive;
    std::mt19937 random(20270103);
    const test::TempDir photos;
    const std::vector<KitPage> pages = committedPages(**made_);
    for (const std::size_t which : {0u, 2u, 4u}) {
        const KitPage& page = pages[which];
        const std::filesystem::path file = photos.path() / (page.fileName + ".jpg");
        writeBytes(file, phoneJpeg(photographPage(page.printed, drawPhotoSettings(random), random), 85, 1));
        const PageReading reading = readPage(file.string(), options);
        ASSERT_EQ(reading.error(), nullptr) << page.fileName << ": " << reading.error()->message;
        ASSERT_EQ(reading.tickFields.size(), page.ticks.size()) << page.fileName;
        for (std::size_t f = 0; f < page.ticks.size(); ++f) {
            const TickFieldReading& read = reading.tickFields[f];
            for (std::size_t b = 0; b < read.boxes.size(); ++b)
                EXPECT_EQ(tickStatusName(read.boxes[b].mark.status),
                          std::string(tickStatusName(expectedStatus(page.ticks[f].boxes[b], form.tickFields()[f].cancelling))))
                    << page.fileName << " " << read.name << " box " << b << ": " << markDrawnName(page.ticks[f].boxes[b]) << ", fill "
                    << read.boxes[b].mark.fill << ", blank " << read.boxes[b].mark.blank;
        }
    }
}

// How the other software's form says where it is: by an L-shaped mark as ours, by nothing but its
// print, or by four solid squares at its corners as optical mark sheets do.
enum class ForeignMarks { LMark, None, CornerSquares };

class ForeignForm : public testing::TestWithParam<ForeignMarks> {};

// Boxes of several sizes (3.5 to 8 mm), in rows apart, in combs and in groups of rows; stroked
// 0.3 mm wide by a PDF writer of its own, its shared row sides printed twice.
TEST_P(ForeignForm, IsLearntFromBlankScansAndItsFilledCopiesRead) {
    test::TempDir work;
    std::vector<std::string> problems;
    std::optional<FormTemplate> designed = readTemplate(readWholeFile(QUILLON_KIT_SOURCE_DIR "/intake-form.json").value_or(""), problems);
    ASSERT_TRUE(designed) << ::testing::PrintToString(problems);
    if (GetParam() == ForeignMarks::LMark) designed->markAt = templateMark(*designed);
    std::ofstream(work.file("foreign.pdf"), std::ios::binary) << foreignFormPdf(*designed, GetParam() == ForeignMarks::CornerSquares);
    std::string problem;
    const std::optional<ScannedPage> printed = openScannedPage(work.file("foreign.pdf"), 0, problem, kForm0420);
    ASSERT_TRUE(printed && printed->rows) << problem;

    for (int number = 1; number <= 3; ++number) {
        ScannedBlank blank = scanBlankForm(number, *printed->rows);
        std::optional<FormTemplate> learnt = learnTemplate(blank.image, problem);
        ASSERT_TRUE(learnt) << problem;
        EXPECT_EQ(learnt->registration, GetParam() == ForeignMarks::LMark ? Registration::Mark : Registration::Print);
        EXPECT_EQ(learnt->anchors.size(), GetParam() == ForeignMarks::CornerSquares ? 4u : 0u);
        std::ostringstream wrong;
        const LearntError error = compareLearnt(*learnt, *designed, blank.scan, wrong);
        EXPECT_TRUE(error.groupsExact) << "blank " << number << "\n" << wrong.str();
        EXPECT_LE(error.place, 1.5) << "blank " << number;
        EXPECT_LE(error.size, 0.5) << "blank " << number;
        if (number > 1) continue;
        writeScanTiff(work.path() / "blank.tif", blank.image, {});
        std::ofstream(work.file("learnt.json")) << namedAsDesigned(*learnt, *designed);
    }

    std::ostringstream said;
    ASSERT_EQ(cli::runFormMake(work.file("learnt.json"), work.path() / "form", kData / "form-0420", said, said, work.path() / "blank.tif"),
              0)
        << said.str();
    const FormLayout layout = layoutOfTemplate(*designed);
    KitReader reader(layout, kData / "models", RecognizerChoice::Convolutional);
    reader.useMadeForm(work.path() / "form");
    std::ostringstream report;
    const BoxTally all =
        readEveryPen({"learnt", &layout, &*printed->rows, &reader}, shippedHandwriting(kData), 1, kKitSeed, work.path(), false, report);
    // A little below what it reaches today (on these pages: 402 of 403 written boxes saved, one
    // empty box saved where a neighbour's character reaches into it).
    EXPECT_GE(100.0 * all.saved / all.written, 99.0) << report.str();
    EXPECT_LE(all.savedEmpty, 3) << report.str();
}

INSTANTIATE_TEST_SUITE_P(Marks, ForeignForm, testing::Values(ForeignMarks::LMark, ForeignMarks::None, ForeignMarks::CornerSquares),
                         [](const auto& info) {
                             return info.param == ForeignMarks::LMark  ? "LMark"
                                    : info.param == ForeignMarks::None ? "None"
                                                                       : "CornerSquares";
                         });

// An answer sheet printed elsewhere, without a mark: a candidate number, a grid of twelve
// questions of four round bubbles, a choice of two bubbles and a square tick. Learnt from a blank
// scan, the grid is one entry of twelve rows; the form made from the scan reads every copy's
// bubbles and tick, in every pen, as they were marked.
TEST(ForeignAnswerSheet, ItsBubblesAreLearntAsAGridAndReadAsMarked) {
    test::TempDir work;
    std::ostringstream said;
    LearntBlank blank;
    const std::optional<MadeForm> made =
        learnForeignForm(QUILLON_KIT_SOURCE_DIR "/answer-sheet.json", work.path(), work.path() / "form", kData / "form-0420", said, &blank);
    ASSERT_TRUE(made) << said.str();
    const FormTemplate* learnt = &blank.learnt;
    const FormTemplate* designed = &made->designed;
    EXPECT_EQ(learnt->registration, Registration::Print);
    std::vector<std::string> found;
    for (const TemplateField& field : learnt->fields)
        found.push_back(field.kind == TemplateField::Kind::Choice ? std::string(field.shape == TickShape::Circle ? "bubbles " : "boxes ") +
                                                                        std::to_string(field.rows) + " x " + std::to_string(field.boxes)
                        : field.kind == TemplateField::Kind::Tick ? "tick"
                                                                  : std::to_string(field.boxes) + " boxes");
    EXPECT_EQ(found, (std::vector<std::string>{"8 boxes", "bubbles 12 x 4", "bubbles 1 x 2", "tick"}));
    std::ostringstream wrong;
    const LearntError error = compareLearnt(*learnt, *designed, blank.scan, wrong);
    EXPECT_TRUE(error.groupsExact) << wrong.str();
    EXPECT_LE(error.place, 1.5);
    EXPECT_LE(error.size, 0.5);

    const FormDefinition form = FormDefinition::load(work.path() / "form");
    ASSERT_EQ(form.tickFields().size(), 14u) << "twelve questions, the paper and the consent";
    for (const TickField& field : form.tickFields())
        EXPECT_EQ(field.cancelling, field.boxes.front().shape != TickShape::Circle) << field.name << ": a bubble is filled in to be marked";
    const HandwritingSources sources = shippedHandwriting(kData);
    int boxes = 0, right = 0;
    std::string misread;
    for (const Pen pen : kEveryPen) {
        const KitPage page = makeKitPage(1, made->layout, *made->printed, sources, kKitSeed, pen, Feeding::Feeder, designed);
        writeScanTiff(work.path() / page.fileName, page.image, page.storage);
        ReadOptions options;
        options.form = &form;
        options.extraction = ExtractionMode::Adaptive;
        const PageReading reading = readPage(work.file(page.fileName), options);
        ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
        ASSERT_EQ(reading.tickFields.size(), page.ticks.size());
        for (std::size_t f = 0; f < page.ticks.size(); ++f) {
            const TickField& defined = form.tickFields()[f];
            for (std::size_t b = 0; b < page.ticks[f].boxes.size(); ++b) {
                ++boxes;
                const TickStatus expected = expectedStatus(page.ticks[f].boxes[b], defined.cancelling);
                if (reading.tickFields[f].boxes[b].mark.status == expected)
                    ++right;
                else
                    misread += page.fileName + " " + defined.name + " box " + std::to_string(b) + ": " +
                               markDrawnName(page.ticks[f].boxes[b]) + "; ";
            }
        }
    }
    EXPECT_GE(100.0 * right / boxes, 99.0) << right << " of " << boxes << ": " << misread;
}

}  // namespace
}  // namespace quillon::formkit
