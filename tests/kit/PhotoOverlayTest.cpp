// quillon overlay on a phone photo: the page put square, with the photo as taken beside it and the
// outline of the sheet found drawn where the sheet lies.
#include <gtest/gtest.h>

#include <QImage>
#include <sstream>

#include "FormPrinter.h"
#include "KitPages.h"
#include "OverlayCommand.h"
#include "PhotoSimulation.h"
#include "ShippedKit.h"
#include "TempDir.h"

namespace quillon::cli {
namespace {

using namespace quillon::formkit;

TEST(PhotoOverlay, DrawsTheSheetsOutlineOnThePhotoBesideThePage) {
    const FormLayout layout = form0420();
    const KitPage page =
        makeKitPage(5, layout, printBlankForm(layout), shippedHandwriting(QUILLON_SHIPPED_DATA_DIR), 73, Pen::FineLiner, Feeding::Feeder);
    std::mt19937 random(73);
    const PhotoSettings settings = drawPhotoSettings(random);
    std::array<float, 8> corners{};
    const RowArray photo = photographPage(page.printed, settings, random, &corners);
    const test::TempDir folder;
    writeBytes(folder.path() / "photo.jpg", phoneJpeg(photo, 85, 1));
    std::ostringstream errors;
    const auto png = folder.path() / "overlay.png";
    ASSERT_EQ(runOverlay((folder.path() / "photo.jpg").string(), 1, test::kKit, ExtractionMode::Adaptive, png, errors), 0) << errors.str();
    const QImage picture(QString::fromStdString(png.string()));
    ASSERT_FALSE(picture.isNull());
    const double scale = 3508.0 / 4032;  // the photo shrunk to the page's height
    const int panelWidth = static_cast<int>(std::lround(3024 * scale));
    ASSERT_GT(picture.width(), 2480 + panelWidth) << "the photo is drawn to the right of the page";
    const int left = picture.width() - panelWidth;
    for (int i = 0; i < 4; ++i) {  // each corner marked in the outline's colour
        const QColor at = picture.pixelColor(left + static_cast<int>(corners[2 * i] * scale), static_cast<int>(corners[2 * i + 1] * scale));
        EXPECT_GT(at.blue(), 200) << "corner " << i;
        EXPECT_LT(at.red(), 60) << "corner " << i;
    }
}

}  // namespace
}  // namespace quillon::cli
