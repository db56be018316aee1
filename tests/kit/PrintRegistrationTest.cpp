// A page registered on its form's print: the sample form's blank page, scanned as a feeder and a
// crooked hand feed it, is placed within a pixel of where the scanner put it; another form's page
// is not taken for it; and filled pages stretched by a feeder read as the same pages unstretched.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "FormPrinter.h"
#include "KitReading.h"
#include "PageDrawing.h"
#include "PhotoSimulation.h"
#include "ScanTiff.h"
#include "TempDir.h"
#include "extraction/AdaptiveCleanup.h"
#include "extraction/Deskew.h"
#include "form/FormDefinition.h"
#include "form/FormFiles.h"
#include "image/Tiff.h"
#include "reading/PageReader.h"
#include "registration/PrintRegistration.h"

namespace quillon::formkit {
namespace {

const std::filesystem::path kShippedData = QUILLON_SHIPPED_DATA_DIR;

// Where a box corner of the form lies on the page the scanner made, a fraction of a pixel apart:
// the bilinear scan and its blur place lines to a tenth of a pixel or so.
constexpr double kWithinPixels = 1.0;

struct ScanCase {
    const char* name;
    train::ScanSettings scan;
};

class PrintRegistrationTest : public testing::TestWithParam<ScanCase> {};

TEST_P(PrintRegistrationTest, PlacesEveryAnchorWhereTheScannerPutIt) {
    const FormDefinition form = FormDefinition::load(kShippedData / "form-0420");
    const ReferencePrint* print = form.referencePrint();
    ASSERT_TRUE(print) << form.referencePrintProblem();
    ASSERT_GE(print->anchors().size(), 8u) << "the mark and each row's first, middle and last box";

    const RowArray blank = printBlankForm(form0420());
    std::mt19937 random(7);
    const RowArray scanned = train::scanPage(blank, GetParam().scan, random);
    const PrintRegistration registered = registerOnPrint(*print, scanned);
    ASSERT_TRUE(registered.transform) << registered.problem;
    EXPECT_EQ(registered.anchorsFound, registered.anchors);
    EXPECT_LT(registered.residualMillimetres, 0.1);
    const train::ScanGeometry truth(GetParam().scan, blank.width(), blank.height());
    for (const Point& anchor : print->anchors()) {
        float x = 0, y = 0;
        truth.toScan(float(anchor.x), float(anchor.y), x, y);
        const PagePoint placed = registered.transform->map(anchor);
        EXPECT_NEAR(placed.x, x, kWithinPixels) << anchor.x << ", " << anchor.y;
        EXPECT_NEAR(placed.y, y, kWithinPixels) << anchor.x << ", " << anchor.y;
    }
}

train::ScanSettings fed(float scale, float tilt, float shiftX, float shiftY, float stretchX = 1, float stretchY = 1) {
    train::ScanSettings scan;
    scan.scale = scale, scan.tiltDegrees = tilt, scan.shiftX = shiftX, scan.shiftY = shiftY;
    scan.stretchX = stretchX, scan.stretchY = stretchY;
    return scan;
}

INSTANTIATE_TEST_SUITE_P(Scans, PrintRegistrationTest,
                         testing::Values(ScanCase{"shifted", fed(1, 0, 23, -17)}, ScanCase{"reduced_and_tilted", fed(0.96f, 0.6f, -30, 12)},
                                         ScanCase{"crooked", fed(0.98f, -2.0f, 8, 25)},
                                         ScanCase{"stretched_across", fed(0.97f, -0.4f, 15, 5, 1.025f)},
                                         ScanCase{"stretched_down", fed(1, 0.3f, -12, -28, 1, 1.025f)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrintRegistration, AnotherFormsPageIsNotTakenForTheForm) {
    const FormDefinition sample = FormDefinition::load(kShippedData / "form-0420");
    const FormDefinition membership = FormDefinition::load(kShippedData / "form-0733");
    Tiff reader;
    reader.SetInputName((kShippedData / "form-0733" / "reference-page.tif").string());
    ASSERT_TRUE(reader.Read()) << reader.lastProblem();
    const PrintRegistration registered = registerOnPrint(*sample.referencePrint(), *reader.GetRows());
    EXPECT_FALSE(registered.transform);
    EXPECT_FALSE(registered.problem.empty());
    EXPECT_TRUE(registerOnPrint(*membership.referencePrint(), *reader.GetRows()).transform) << "its own print";
    // Nor is a page too small to hold any print, whatever its shape.
    for (const Size tiny : {Size{1, 1}, Size{40, 3}, Size{63, 2000}, Size{2000, 64}}) {
        RowArray page(tiny.height, tiny.width);
        std::fill(page.data(), page.data() + std::size_t(tiny.width) * std::size_t(tiny.height), Pixel{90});
        const PrintRegistration small = registerOnPrint(*sample.referencePrint(), page);
        EXPECT_FALSE(small.transform) << tiny.width << " x " << tiny.height;
        EXPECT_NE(small.problem.find("features of the form's print are found"), std::string::npos) << small.problem;
    }
}

// A fit that would shear the page is none: no scanner shears a page, and a few wrong matches can
// pull a fit that way.
TEST(PrintRegistration, APageShearedAsNoScannerShearsItIsRefused) {
    const FormDefinition form = FormDefinition::load(kShippedData / "form-0420");
    const RowArray blank = printBlankForm(form0420());
    RowArray sheared(blank.height(), blank.width());
    for (std::int32_t y = 0; y < blank.height(); ++y)
        for (std::int32_t x = 0; x < blank.width(); ++x) {
            const auto from = static_cast<std::int32_t>(std::lround(x - 0.05 * y + 80));  // 3 degrees
            sheared[y][x] = from >= 0 && from < blank.width() ? blank[y][from] : 255;
        }
    const PrintRegistration registered = registerOnPrint(*form.referencePrint(), sheared);
    EXPECT_FALSE(registered.transform) << "fitted with " << registered.features << " features";
    EXPECT_FALSE(registered.problem.empty());
}

// The transform a mark gives places boxes as the adaptive clean-up always has: scaled alike both
// ways by the top arm unless the arms disagree by more than 3 %, and a turned page's transform
// follows the pixels turnImage moves.
TEST(PageTransform, AMarksTransformPlacesBoxesAsTheMarkAlwaysHas) {
    struct Case {
        RegistrationMark mark;
        BoxPlace expected;
    };
    const Rect box{{100, 700}, {49, 53}};
    for (const Case& c : {Case{{1380, 250, 441, 286}, {{104, 694}, {49, 53}}},
                          Case{{1380, 250, 420, 276}, {{165, 673}, {47, 50}}},     // within 3 %: one scale
                          Case{{1380, 250, 420, 286}, {{165, 694}, {47, 53}}}}) {  // beyond: each its own
        EXPECT_EQ(PageTransform::ofMark(c.mark, kForm0420).place(box).corner, c.expected.corner) << c.mark.armH << " " << c.mark.armV;
        EXPECT_EQ(PageTransform::ofMark(c.mark, kForm0420).place(box).size, c.expected.size) << c.mark.armH << " " << c.mark.armV;
    }
    RowArray page(400, 400);
    std::fill(page.data(), page.data() + 400 * 400, Pixel{255});
    page[100][300] = 0;
    const Angle turn = Angle::degrees(3);
    turnImage(page, static_cast<float>(turn.inRadians()));
    const PagePoint moved = PageTransform().turned(turn).map(Point{300, 100});
    EXPECT_EQ(page[static_cast<int>(moved.y)][static_cast<int>(moved.x)], 0);
}

// A feeder that stretches a page 2.5 % one way: the same writing, scanned with and without it,
// reads alike: every written box saved, no empty one, and the characters within two points.
TEST(FeederStretch, AStretchedPageReadsAsTheSamePageUnstretched) {
    const FormLayout layout = form0420();
    const RowArray blank = printBlankForm(layout);
    const HandwritingSources sources = shippedHandwriting(kShippedData);
    const KitReader reader(layout, kShippedData / "models", RecognizerChoice::Convolutional);
    test::TempDir work;
    BoxTally plain, stretched;
    for (const Pen pen : kEveryPen)
        for (int number = 1; number <= 2; ++number) {
            const KitPage page = makeKitPage(number, layout, blank, sources, 20261219, pen, Feeding::Feeder);
            const KitPage longer = stretchedScan(page, layout, number == 1 ? 1.025f : 1.0f, number == 1 ? 1.0f : 1.025f);
            for (const auto& [scan, tally] : {std::pair{&page, &plain}, std::pair{&longer, &stretched}}) {
                writeScanTiff(work.path() / scan->fileName, scan->image, scan->storage);
                *tally += reader.readKitPage(*scan, work.path() / scan->fileName, work.path(), ExtractionMode::Adaptive).boxes;
            }
        }
    EXPECT_EQ(stretched.saved, stretched.written);
    EXPECT_EQ(stretched.savedEmpty, 0);
    EXPECT_GE(100.0 * stretched.readRight / stretched.written, 100.0 * plain.readRight / plain.written - 2.0)
        << stretched.readRight << " of " << stretched.written << " against " << plain.readRight << " of " << plain.written;
}

// A form that prints nothing but its boxes, photographed: too little print to match features by,
// so the sheet's edges, which the photo stage put square at the reference page, place it, and the
// refinement at its box corners does the rest.
TEST(PrintRegistration, APhotoOfAFormOfBoxesAloneIsPlacedByItsSheet) {
    test::TempDir work;
    std::vector<std::string> problems;
    std::optional<FormTemplate> form = readTemplate(R"({"code": "0995", "registration": "print", "fields": [
        {"name": "Id", "kind": "digits", "x": 60, "y": 60, "boxes": 3, "box": [8, 9], "gap": 2},
        {"name": "Room", "kind": "digits", "x": 130, "y": 200, "boxes": 2, "box": [8, 9], "gap": 2}]})",
                                                    problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    std::string problem;
    ASSERT_TRUE(writeFormFiles(*form, kForm0420.mark, work.path(), kShippedData / "form-0420", problem)) << problem;
    RowArray blank(form->page.height, form->page.width);
    test::fillRect(blank, 0, 0, blank.width(), blank.height(), 255);
    for (const TemplateField& field : form->fields)
        for (const Rect& box : templateBoxes(field)) test::drawBox(blank, box.corner.x, box.corner.y, box.size.width, box.size.height);
    writeScanTiff(work.path() / "reference-page.tif", blank, {});
    const Rect written = templateBoxes(form->fields[0])[2];
    test::drawInk(blank, written.corner.x + 25, written.corner.y + 20, 30, 60);

    std::mt19937 random(11);
    PhotoSettings settings;
    settings.turnDegrees = 2.0f;
    settings.cornerMoves = {0.02f, 0.01f, -0.01f, 0.02f, 0.0f, -0.02f, 0.01f, 0.0f};
    writeBytes(work.path() / "photo.jpg", phoneJpeg(photographPage(blank, settings, random), 90, 1));
    const FormDefinition definition = FormDefinition::load(work.path());
    ReadOptions options;
    options.form = &definition;
    options.extraction = ExtractionMode::Adaptive;
    const PageReading reading = readPage(work.file("photo.jpg"), options);
    ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
    ASSERT_TRUE(reading.photo && reading.registration);
    EXPECT_EQ(reading.registration->features, 0) << "placed by the sheet, not by features of the print";
    EXPECT_EQ(reading.registration->anchorsFound, reading.registration->anchors);
    std::vector<std::string> saved;
    for (const BoxReading& box : reading.boxes)
        if (box.status == BoxStatus::Written) saved.push_back(box.field + " " + std::to_string(box.index));
    EXPECT_EQ(saved, std::vector<std::string>{"Id 2"});
}

}  // namespace
}  // namespace quillon::formkit
