// quillon overlay: the picture of what Extract Data found on a kit page, and a page without a mark.
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "OverlayCommand.h"
#include "PageDrawing.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "image/Tiff.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using test::kKit;

// The overlay of a kit page, written to a PNG whose path has spaces and read back; a null image
// when it could not be drawn.
QImage overlayOf(const std::string& page, ExtractionMode extraction) {
    test::TempDir dir;
    std::ostringstream errors;
    const fs::path png = dir.path() / "overlay of the page.png";
    EXPECT_EQ(runOverlay((kKit / "pages" / page).string(), 1, kKit, extraction, png, errors), 0) << errors.str();
    return QImage(QString::fromStdString(png.string()));
}

TEST(Overlay, DrawsTheMarkAndEveryBoxOverThePage) {
    const QImage picture = overlayOf("filled-01.tif", ExtractionMode::Classic);
    ASSERT_EQ(picture.width(), 2480);
    ASSERT_GT(picture.height(), 3508) << "the legend has a band of its own below the page";
    for (int y = 3508 - 150; y < 3508; ++y) {
        const QColor c = picture.pixelColor(30, y);  // where a key's swatch would be
        ASSERT_TRUE(c.red() == c.green() && c.green() == c.blue()) << "no legend over the form, row " << y;
    }
    // The top edge of the mark (at 1337, 263 on this page) is drawn red.
    const QColor edge = picture.pixelColor(1337 + 100, 263);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 60);
    int green = 0, orange = 0;  // saved boxes and empty ones, along the Name row
    for (int x = 400; x < 1800; ++x) {
        for (int y = 860; y < 900; ++y) {
            const QColor c = picture.pixelColor(x, y);
            green += c.green() > 150 && c.red() < 60 && c.blue() < 60;
            orange += c.red() > 230 && c.green() > 120 && c.green() < 160 && c.blue() < 40;
        }
    }
    EXPECT_GT(green, 0);
    EXPECT_GT(orange, 0);
}

// The adaptive clean-up's work is coloured: frame erased around every box, strokes kept in the
// written ones, on the page as straightened (kit page 5 is tilted).
TEST(Overlay, DrawsWhatTheAdaptiveCleanUpErasedAndKept) {
    const QImage picture = overlayOf("filled-05.tif", ExtractionMode::Adaptive);
    ASSERT_FALSE(picture.isNull());
    int erased = 0, kept = 0;
    for (int y = 820; y < 980; ++y)
        for (int x = 350; x < 1800; ++x) {
            const QRgb c = picture.pixel(x, y);
            erased += c == qRgb(255, 170, 200);
            kept += c == qRgb(140, 0, 200);
        }
    EXPECT_GT(erased, 22 * 150) << "every Name box's frame";
    EXPECT_GT(kept, 10 * 50) << "the written Name boxes' strokes";
}

TEST(Overlay, AnOutputNotNamedPngIsRefusedBeforeAnythingIsRead) {
    test::TempDir dir;
    std::ostringstream errors;
    EXPECT_EQ(
        runOverlay((kKit / "pages" / "filled-01.tif").string(), 1, kKit, ExtractionMode::Adaptive, dir.path() / "overlay.jpg", errors), 2);
    EXPECT_NE(errors.str().find("overlay.jpg"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Overlay, APageWithoutAMarkSaysSoInThePictureAndOnStandardError) {
    test::TempDir dir;
    const RowArray blank = test::blankPage(600, 800);
    ASSERT_TRUE(Tiff().WriteImage(dir.file("blank.tif"), blank.rows(), blank.width(), blank.height()));
    std::ostringstream errors;
    EXPECT_EQ(runOverlay(dir.file("blank.tif"), 1, kKit, ExtractionMode::Adaptive, dir.path() / "blank.png", errors), 1);
    EXPECT_EQ(errors.str(), "quillon overlay: " + dir.file("blank.tif") + ": registration mark not found\n");
    const QImage picture(QString::fromStdString((dir.path() / "blank.png").string()));
    ASSERT_FALSE(picture.isNull());
    bool red = false;
    for (int x = 40; x < 600 && !red; ++x)
        for (int y = 40; y < 90 && !red; ++y) red = picture.pixelColor(x, y).red() > 200 && picture.pixelColor(x, y).green() < 80;
    EXPECT_TRUE(red) << "the picture says the mark was not found";
}

}  // namespace
}  // namespace quillon::cli
