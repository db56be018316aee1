// Phone photos of kit pages, made at test time by the photo simulator, read as `quillon read` reads
// them: the sheet found on the table, put square and evenly lit, and read like the page scanned
// flat; photos with no whole sheet refused as no-page.
#include <gtest/gtest.h>

#include <sstream>

#include "FormPrinter.h"
#include "InspectCommand.h"
#include "KitPages.h"
#include "PhotoSimulation.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "platform/HeadlessPlatform.h"
#include "reading/PageReader.h"
#include "scan/ExifOrientation.h"
#include "view/QuillonView.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using Record = nlohmann::json;
using namespace quillon::formkit;

// Not the seeds of the photo report's pages and photos, which stay unseen by the tests.
constexpr unsigned kPhotoSeed = 71;

// A kit page filled in `pen`: as printed, for the phone, and as a feeder scans it, flat.
KitPage kitPage(int number, Pen pen) {
    static const FormLayout layout = form0420();
    static const RowArray blank = printBlankForm(layout);
    static const HandwritingSources sources = shippedHandwriting(QUILLON_SHIPPED_DATA_DIR);
    return makeKitPage(number, layout, blank, sources, kPhotoSeed, pen, Feeding::Feeder);
}

RowArray kitScan(const std::string& name) {
    std::string problem;
    std::optional<ScannedPage> page = openScannedPage((test::kKit / "pages" / (name + ".tif")).string(), 0, problem, kForm0420);
    if (!page) throw std::runtime_error(problem);
    return std::move(*page->rows);
}

struct Reading {
    int status = 0;
    std::vector<Record> records;
    std::string errors;
};

Reading readPages(const std::vector<std::string>& files) {
    ReadCommandOptions options;
    options.dataDir = test::kKit;
    options.jobs = 2;
    options.quiet = true;
    options.context = false;  // box by box: one box's character never moves its neighbours'
    std::ostringstream out, errors;
    Reading reading;
    reading.status = runRead(files, options, out, errors);
    reading.records = test::jsonRecords(out.str());
    reading.errors = errors.str();
    return reading;
}

// Every box's status and character, field by field in box order.
std::vector<std::pair<std::string, std::string>> boxesOf(const Record& record) {
    std::vector<std::pair<std::string, std::string>> boxes;
    for (const auto& [field, reading] : record["fields"].items())
        for (const Record& box : reading["boxes"])
            boxes.emplace_back(box["status"].get<std::string>(),
                               box.contains("character") && box["character"].is_string() ? box["character"].get<std::string>() : "");
    return boxes;
}

struct PhotoCase {
    const char* name;
    Pen pen;
    int orientation;  // EXIF, as stored
    bool heic;
    bool hand;
    bool busyTable;
    float shadow;
};

class PhotoTest : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoTest, SavesTheBoxesOfThePageScannedFlatAndReadsItsCharacters) {
    const PhotoCase& c = GetParam();
    const test::TempDir folder;
    std::mt19937 random(kPhotoSeed);
    PhotoSettings settings = drawPhotoSettings(random);
    settings.hand = c.hand;
    settings.busyTable = c.busyTable;
    settings.shadowDepth = c.shadow;
    settings.lightFalloff = 1.0f / 3;
    std::array<float, 8> corners{};
    const KitPage page = kitPage(1, c.pen);
    const RowArray photo = photographPage(page.printed, settings, random, &corners);
    const fs::path file = folder.path() / (std::string(c.name) + (c.heic ? ".heic" : ".jpg"));
    writeBytes(file, c.heic ? phoneHeic(photo, 85) : phoneJpeg(photo, 85, c.orientation));
    const fs::path scan = folder.path() / "flat.tif";
    writeScanTiff(scan, page.image, page.storage);

    const Reading flat = readPages({scan.string()});
    const Reading read = readPages({file.string()});
    ASSERT_EQ(read.status, 0) << read.errors;
    const Record& record = read.records.at(0);
    ASSERT_TRUE(record.contains("photo")) << record.dump();
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(record["photo"]["corners"][i]["x"].get<double>(), corners[2 * i], 3.0) << "corner " << i;
        EXPECT_NEAR(record["photo"]["corners"][i]["y"].get<double>(), corners[2 * i + 1], 3.0) << "corner " << i;
    }
    const double topEdge = std::atan2(corners[3] - corners[1], corners[2] - corners[0]) * 180 / 3.14159265358979;
    EXPECT_NEAR(record["photo"]["turnedBy"].get<double>(), topEdge, 0.1);
    EXPECT_EQ(record["photo"]["photoWidth"], 3024);      // as the photo stands upright
    EXPECT_EQ(record["width"], 2480);                    // the sheet put square on the reference page
    EXPECT_EQ(record["dpi"]["x"], c.heic ? 0.0 : 72.0);  // as stated, and not acted on

    const auto flatBoxes = boxesOf(flat.records.at(0)), photoBoxes = boxesOf(record);
    ASSERT_EQ(flatBoxes.size(), photoBoxes.size());
    int written = 0, same = 0;
    for (std::size_t i = 0; i < flatBoxes.size(); ++i) {
        EXPECT_EQ(photoBoxes[i].first, flatBoxes[i].first) << "box " << i;
        if (flatBoxes[i].first != "written") continue;
        ++written;
        same += photoBoxes[i].second == flatBoxes[i].second;
    }
    EXPECT_GE(same, written * 9 / 10) << same << " of " << written << " characters read as on the flat scan";
    EXPECT_EQ(record["fields"]["Pin"]["text"], flat.records.at(0)["fields"]["Pin"]["text"]);
}

INSTANTIATE_TEST_SUITE_P(Photos, PhotoTest,
                         ::testing::Values(PhotoCase{"upright", Pen::BlackBallPoint, 1, false, false, false, 0.0f},
                                           PhotoCase{"on_its_side_6", Pen::FeltPen, 6, false, false, true, 0.0f},
                                           PhotoCase{"on_its_side_8_hand_and_shadow", Pen::Pencil, 8, false, true, false, 0.25f},
                                           PhotoCase{"heic_busy_table", Pen::BlueBallPoint, 1, true, false, true, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Photos on which no whole sheet lies are refused with the page's own error kind and what to do.
TEST(PhotoRefusal, APhotoWithoutAWholeSheetFailsAsNoPage) {
    const test::TempDir folder;
    std::mt19937 random(kPhotoSeed + 1);
    PhotoSettings halfOut = drawPhotoSettings(random);
    halfOut.offsetY = 0.45f;  // half the sheet below the frame
    PhotoSettings across = drawPhotoSettings(random);
    across.width = 4032, across.height = 3024;  // the phone held across, and no orientation stored
    ScannedPage turned;
    turned.rows = std::make_shared<RowArray>(copyOf(kitPage(2, Pen::BlackBallPoint).printed));
    standUpright(turned, 6);
    struct Case {
        const char* name;
        RowArray photo;
        const char* says;
    } cases[] = {
        {"wall", photographWall(3024, 4032, random), "no sheet"},
        {"half_out", photographPage(kitPage(2, Pen::BlackBallPoint).printed, halfOut, random), "runs out of the photo"},
        {"on_its_side", photographPage(*turned.rows, across, random), "lies on its side"},
    };
    for (const Case& c : cases) {
        const fs::path file = folder.path() / (std::string(c.name) + ".jpg");
        writeBytes(file, phoneJpeg(c.photo, 85, 1));
        const Reading read = readPages({file.string()});
        EXPECT_EQ(read.status, 1) << c.name;
        const Record& error = read.records.at(0)["error"];
        EXPECT_EQ(error["kind"], "no-page") << c.name;
        const std::string message = error["message"];
        EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find("photograph"), std::string::npos) << message;
        EXPECT_TRUE(read.records.at(0)["mark"].is_null()) << c.name;

        // inspect still tells the file's facts, and apart from them why the photo is not read.
        std::ostringstream facts, errors;
        EXPECT_EQ(runInspect({file.string()}, facts, errors), 1) << c.name;
        const std::vector<Record> inspected = test::jsonRecords(facts.str());
        ASSERT_EQ(inspected.size(), 1u) << c.name << ": " << errors.str();
        EXPECT_EQ(inspected[0]["format"], "JPEG");
        EXPECT_EQ(inspected[0]["width"], c.photo.width()) << c.name;
        EXPECT_TRUE(inspected[0].contains("threshold"));
        EXPECT_EQ(inspected[0]["notRead"]["kind"], "no-page") << c.name;
    }
}

// A phone's JPEG of a page that fills the picture, as a phone's scanning app saves it, is read as
// the scan it is: no sheet is looked for and its boxes are those of the page.
TEST(PhotoRefusal, APhoneJpegOfAPageFillingThePictureReadsAsAScan) {
    const test::TempDir folder;
    const fs::path file = folder.path() / "filling.jpg";
    writeBytes(file, phoneJpeg(kitScan("filled-03"), 92, 1));
    const Reading read = readPages({file.string()});
    ASSERT_EQ(read.status, 0) << read.errors;
    EXPECT_FALSE(read.records.at(0).contains("photo"));
    const Reading flat = readPages({(test::kKit / "pages" / "filled-03.tif").string()});
    const auto flatBoxes = boxesOf(flat.records.at(0)), jpegBoxes = boxesOf(read.records.at(0));
    for (std::size_t i = 0; i < flatBoxes.size(); ++i) EXPECT_EQ(jpegBoxes.at(i).first, flatBoxes[i].first) << "box " << i;
}

// inspect says where the sheet was found and measures the mark on the sheet put square, where
// read finds it.
TEST(PhotoInspect, SaysWhereTheSheetWasFoundAndFindsTheMarkOnIt) {
    const test::TempDir folder;
    std::mt19937 random(kPhotoSeed + 2);
    const PhotoSettings settings = drawPhotoSettings(random);
    const RowArray photo = photographPage(kitPage(3, Pen::FineLiner).printed, settings, random);
    const fs::path file = folder.path() / "photo.jpg";
    writeBytes(file, phoneJpeg(photo, 85, 6));
    std::ostringstream out, errors;
    ASSERT_EQ(runInspect({file.string()}, out, errors), 0) << errors.str();
    const Record inspected = Record::parse(out.str());
    ASSERT_TRUE(inspected.contains("photo")) << inspected.dump();
    EXPECT_EQ(inspected["photo"]["corners"].size(), 4u);
    EXPECT_EQ(inspected["photo"]["page"]["width"], 2480);
    const Reading read = readPages({file.string()});
    ASSERT_EQ(read.status, 0) << read.errors;
    // read turns the page by its mark first, when the sheet was put square a little crooked
    EXPECT_NEAR(inspected["mark"]["x"].get<int>(), read.records.at(0)["mark"]["x"].get<int>(), 3);
    EXPECT_NEAR(inspected["mark"]["y"].get<int>(), read.records.at(0)["mark"]["y"].get<int>(), 3);
}

// The window opens a photo through the same stage: the sheet shown put square, and Extract Data
// saves its written boxes; a photo without a sheet is refused in a message box, the page shown
// before kept.
TEST(PhotoWindow, OpensAPhotoPutSquareAndExtractsItsBoxes) {
    const test::TempDir folder;
    for (const char* definition : {"Type.txt", "roifile.txt", "Boxes_0420.txt", "ImageFile.txt", "Regions_0420.txt"})
        fs::copy_file(test::kKit / definition, folder.path() / definition);
    std::mt19937 random(kPhotoSeed + 3);
    PhotoSettings settings = drawPhotoSettings(random);
    settings.turnDegrees = 0.2f;  // the window's extraction does not straighten a page
    const KitPage page = kitPage(4, Pen::BlackBallPoint);
    const fs::path photo = folder.path() / "photo.jpg", wall = folder.path() / "wall.jpg";
    writeBytes(photo, phoneJpeg(photographPage(page.printed, settings, random), 85, 8));
    writeBytes(wall, phoneJpeg(photographWall(3024, 4032, random), 85, 1));

    HeadlessPlatform platform;
    std::vector<std::int32_t> counts;
    CQuillonView view(platform, counts, folder.path());
    ASSERT_TRUE(view.loadPage(photo.string())) << platform.messages().at(0);
    EXPECT_EQ(view.m_pageWidth, 2480);
    EXPECT_EQ(view.m_pageHeight, 3508);
    EXPECT_NE(platform.diagnosticText().find("The page is a photo"), std::string::npos) << platform.diagnosticText();
    view.OnExtractData();
    EXPECT_EQ(platform.messages(), std::vector<std::string>{}) << "no problem met";
    int written = 0;
    for (const FieldTruth& field : page.fields)
        for (const std::string& character : field.characters) written += !character.empty();
    const auto boxImages = std::count_if(view.savedFieldImages().begin(), view.savedFieldImages().end(),
                                         [](const std::string& image) { return image.find("Signature_") == std::string::npos; });
    EXPECT_EQ(boxImages, written);

    platform.clear();
    EXPECT_FALSE(view.loadPage(wall.string()));
    ASSERT_EQ(platform.messages().size(), 1u);
    EXPECT_NE(platform.messages()[0].find("No page can be read from this photo"), std::string::npos) << platform.messages()[0];
    EXPECT_EQ(view.m_pageWidth, 2480) << "the photo shown before stays";
}

}  // namespace
}  // namespace quillon::cli
