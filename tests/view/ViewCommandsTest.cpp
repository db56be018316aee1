// Open Filled Form, the picture the window shows, and the deskew and zoom commands, each driven
// through the view's dispatch table.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "PageDrawing.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;

const fs::path kKitPages = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420" / "pages";

// A page whose every pixel tells where it came from.
RowArray patternPage(std::int32_t height, std::int32_t width) {
    // Neighbours differ by 3 across and by 7 down, modulo 256. Single values do repeat, as 21 does
    // at row 0, column 7 and at row 3, column 0, so a shift is found by comparing whole pictures.
    RowArray page(height, width);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) page[y][x] = static_cast<Pixel>((y * 7 + x * 3) % 256);
    return page;
}

bool samePixels(const RowArray& a, const RowArray& b) {
    // The sizes are compared first, because the loop takes its bounds from `a` and would read past
    // the end of a smaller `b`.
    if (a.height() != b.height() || a.width() != b.width()) return false;
    for (std::int32_t y = 0; y < a.height(); ++y)
        if (!std::equal(a[y], a[y] + a.width(), b[y])) return false;
    return true;
}

// Drives the view as the window does, through OnCommand, with the headless platform answering the
// file dialog and recording messages, paints and notices.
class ViewCommandsTest : public ::testing::Test {
protected:
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The path is
    // returned even if writing failed.
    std::string savePage(const RowArray& page, const std::string& name) {
        Tiff writer;
        EXPECT_TRUE(writer.WriteImage(dir.file(name), page.rows(), page.width(), page.height()));
        return dir.file(name);
    }
    // An empty optional stands for a cancelled dialog. OnCommand must return true for that and for
    // an unreadable file too, so true says the command was handled, not that a page was opened.
    void open(const std::optional<std::string>& path) {
        platform.queueFileChoice(path);
        EXPECT_TRUE(view.OnCommand(kOpenFilledFormCommand));
    }

    test::TempDir dir;
    HeadlessPlatform platform;
    FieldImageCounts counts;
    // Built from the three members above it, so it has to stay below them.
    CQuillonView view{platform, counts, dir.path()};
};

// Two uncompressed 8-bit pages of different sizes in one file: libtiff's to read.
std::vector<std::uint8_t> twoPageFile() {
    test::TiffFileBuilder file;
    // Appends one page and returns where its directory lies. `next` is the offset of the following
    // page's directory, and 0 ends the chain.
    const auto page = [&](std::int32_t width, std::int32_t height, std::uint32_t next) {
        // The pixels go in before the directory, which has to name their offset.
        const std::uint32_t strip = file.append(test::patternPixels(width, height, 8));
        // The entries stand in rising tag order, as TIFF requires. One strip holds the whole page,
        // so the rows per strip equal the height and the byte count is width times height, 20 for
        // the 5 x 4 page.
        return file.appendDirectory({{256, {3, 1, static_cast<std::uint32_t>(width)}},
                                     {257, {3, 1, static_cast<std::uint32_t>(height)}},
                                     {258, {3, 1, 8}},
                                     {262, {3, 1, 1}},
                                     {273, {4, 1, strip}},
                                     {278, {4, 1, static_cast<std::uint32_t>(height)}},
                                     {279, {4, 1, static_cast<std::uint32_t>(width * height)}}},
                                    next);
    };
    // The file is built from back to front: the inner call writes the second page, 6 x 3, and its
    // offset goes into the directory of the first, 5 x 4. The header then points at the first
    // page.
    file.setFirstDirectory(page(5, 4, page(6, 3, 0)));
    return file.bytes();
}

// The two pages differ in width and height, so m_pageWidth tells which one is loaded: 5 for the
// first and 6 for the second.
TEST_F(ViewCommandsTest, PageDownAndPageUpTurnThePagesOfAFileOfSeveral) {
    test::writeFileBytes(dir.file("two.tif"), twoPageFile());
    open(dir.file("two.tif"));
    EXPECT_EQ(platform.pageStatus(), "Page 1 of 2");
    EXPECT_EQ(view.m_pageWidth, 5);
    EXPECT_TRUE(view.OnCommand(kNextPageCommand));
    EXPECT_EQ(platform.pageStatus(), "Page 2 of 2");
    EXPECT_EQ(view.m_pageWidth, 6);
    EXPECT_EQ(view.displayedPicture().height, 3);
    view.OnCommand(kNextPageCommand);  // past the last page: nothing changes
    // The index counts from 0 while the status text counts from 1, so index 1 is "Page 2 of 2".
    EXPECT_EQ(view.pageIndex(), 1);
    view.OnCommand(kPreviousPageCommand);
    EXPECT_EQ(platform.pageStatus(), "Page 1 of 2");
    EXPECT_EQ(view.m_pageHeight, 4);
    EXPECT_EQ(platform.messages(), Messages{});

    open(savePage(patternPage(8, 9), "single.tif"));  // the own kind: no page number, no paging
    EXPECT_EQ(platform.pageStatus(), "");
    view.OnCommand(kNextPageCommand);
    EXPECT_EQ(view.m_pageWidth, 9);
}

TEST_F(ViewCommandsTest, OpenShowsThePageAsOpenedWithTheRaisedThreshold) {
    EXPECT_EQ(view.displayedPicture().image, nullptr) << "nothing is drawn before a page is opened";
    RowArray page = test::scanLikePage(300, 200);
    open(savePage(page, "page.tif"));
    ASSERT_EQ(platform.fileDialogs().size(), 1u);
    EXPECT_TRUE(platform.fileDialogs()[0].starts_with("Tiff Image (*.tif)|*.tif||")) << "the form reader's own filter first";
    EXPECT_NE(platform.fileDialogs()[0].find("PDF Document (*.pdf)|*.pdf"), std::string::npos);
    EXPECT_EQ(platform.pageStatus(), "") << "a page of the own kind shows no page number";
    // The reading notice goes on once and off once, in that order; a notice left on would show as
    // a missing false.
    EXPECT_EQ(platform.readingNotices(), (std::vector<bool>{true, false}));
    EXPECT_EQ(platform.invalidations(), 1);
    EXPECT_TRUE(view.m_bPageLoaded);
    const ViewPicture shown = view.displayedPicture();
    ASSERT_NE(shown.image, nullptr);
    EXPECT_EQ(shown.width, 200);
    EXPECT_EQ(shown.height, 300);
    EXPECT_TRUE(samePixels(*shown.image, page));
    EXPECT_EQ(view.initialScrollExtent().width, 300) << "the first update takes the page height across";
    // The page is only 200 x 300, so these are the smallest extents, not sizes taken from the
    // page.
    EXPECT_EQ(view.resizedScrollExtent().width, 11000);
    EXPECT_EQ(view.resizedScrollExtent().height, 2600);
}

// With 3508 rows the page is taller than the least height of 2600, so the extent follows the page.
// Its width of 2480 stays below 11000, which therefore still holds.
TEST_F(ViewCommandsTest, ATallPageCanBeScrolledToTheBottom) {
    open(savePage(test::scanLikePage(3508, 2480), "a4.tif"));
    EXPECT_EQ(view.resizedScrollExtent().width, 11000);
    EXPECT_EQ(view.resizedScrollExtent().height, 3508);
}

TEST_F(ViewCommandsTest, CancelOrAnUnreadableFileKeepsThePreviousPage) {
    open(savePage(test::scanLikePage(300, 200), "first.tif"));
    // Kept as a shared pointer, so the later comparison asks for the very same image and not just
    // for equal pixels.
    const SharedRows shownBefore = view.displayedPicture().image;
    const std::int32_t threshold = view.m_threshold;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // view tries to read the file.
    std::ofstream(dir.file("broken.tif")) << "not a tiff";
    for (const std::optional<std::string>& choice :
         {std::optional<std::string>{}, std::optional{dir.file("broken.tif")}, std::optional{dir.file("missing.tif")}}) {
        platform.clear();
        open(choice);
        EXPECT_EQ(view.m_pageWidth, 200);
        EXPECT_EQ(view.m_threshold, threshold);
        EXPECT_EQ(view.displayedPicture().image, shownBefore);
        // Cancelling is silent, whereas the broken and the missing file must each bring a message.
        // The messages are cleared in each round, so one round cannot vouch for another.
        EXPECT_EQ(platform.messages().empty(), !choice) << "the reader says why it cannot read a file";
    }
}

TEST_F(ViewCommandsTest, OpeningAnotherPageShowsItAsOpenedAtItsOwnSize) {
    open(savePage(test::scanLikePage(300, 200), "first.tif"));
    // Zooming and rotating first moves the view away from its state after opening. Otherwise the
    // checks below would hold even if opening a page reset nothing.
    view.OnCommand(kZoomOutCommand);
    view.rotatePage(0.1f);
    // Wide where the first page was tall, so a size carried over from the first page would fail
    // the comparison.
    const RowArray second = patternPage(120, 400);
    open(savePage(second, "second.tif"));
    EXPECT_EQ(view.m_zoomLevel, 0);
    EXPECT_EQ(view.m_bShowPage, 1);
    EXPECT_EQ(view.m_bShowOpened, 1);
    EXPECT_TRUE(samePixels(*view.displayedPicture().image, second));
}

TEST_F(ViewCommandsTest, ZoomOutKeepsOddRowsAndColumnsThroughTheZoomFile) {
    const RowArray page = patternPage(2200, 1700);
    open(savePage(page, "page.tif"));
    // Drops the paints made while opening, so that exactly the two paints of one zoom are counted
    // below.
    platform.clear();
    view.OnCommand(kZoomOutCommand);
    // These are ASSERTs because the loop below indexes up to row 1099 and column 849 of the zoomed
    // picture.
    ASSERT_EQ(view.m_zoomWidth, 850);
    ASSERT_EQ(view.m_zoomHeight, 1100);
    bool odd = true;
    // Pixel [a][b] comes from [2a+1][2b+1]: the first from [1][1], the last, [1099][849], from
    // [2199][1699], the page's last pixel.
    for (std::int32_t a = 0; a < 1100; ++a)
        for (std::int32_t b = 0; b < 850; ++b) odd = odd && (*view.m_zoomRows)[a][b] == page[2 * a + 1][2 * b + 1];
    EXPECT_TRUE(odd);
    // The zoom also leaves its picture in experiment.tif in the view's folder. Reading it back
    // with a separate Tiff checks the file against the rows in memory.
    Tiff file;
    file.SetInputName(dir.file("experiment.tif"));
    ASSERT_TRUE(file.Read());
    EXPECT_TRUE(samePixels(*file.GetRows(), *view.m_zoomRows));
    const ViewPicture shown = view.displayedPicture();
    EXPECT_EQ(shown.width, 850);
    EXPECT_TRUE(samePixels(*shown.image, *view.m_zoomRows));
    ASSERT_EQ(platform.paints().size(), 2u) << "a white screen, then the image";
    EXPECT_EQ(platform.paints()[0].width, HeadlessPlatform::kScreen.width);
    EXPECT_EQ(platform.paints()[1].image, view.m_zoomRows);

    // Level 1 computed afresh from the page. After the second zoom out only a quarter of these
    // pixels are left at 425 x 550, so zooming in must give back detail that the smaller picture
    // no longer holds.
    const SharedRows once = halveImage(page);
    view.OnCommand(kZoomOutCommand);
    EXPECT_EQ(view.m_zoomWidth, 425);
    EXPECT_EQ(view.m_zoomHeight, 550);
    view.OnCommand(kZoomInCommand);
    EXPECT_EQ(view.m_zoomLevel, 1);
    EXPECT_TRUE(samePixels(*view.m_zoomRows, *once));
    // The first of these two goes from level 1 to 0. The second has nowhere to go and must leave
    // the level at 0 instead of making it negative.
    view.OnCommand(kZoomInCommand);
    view.OnCommand(kZoomInCommand);
    EXPECT_EQ(view.m_zoomLevel, 0);
    EXPECT_EQ(view.m_bShowPage, 0) << "level 0 is shown from the zoom picture";
    EXPECT_TRUE(samePixels(*view.displayedPicture().image, page));
}

TEST_F(ViewCommandsTest, HalvingDropsTheLastRowAndColumnOfAnOddImage) {
    RowArray small(3, 5);
    // Each value spells its place, row in the tens and column in the units. The results 11 and 13
    // are therefore row 1, columns 1 and 3; row 2 and column 4 have no partner and drop out.
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x) small[y][x] = static_cast<Pixel>(10 * y + x);
    const SharedRows half = halveImage(small);
    ASSERT_EQ(half->height(), 1);
    ASSERT_EQ(half->width(), 2);
    EXPECT_EQ((*half)[0][0], 11);
    EXPECT_EQ((*half)[0][1], 13);
}

TEST_F(ViewCommandsTest, ZoomOutStopsBeforeAnImageOfOneRowOrColumn) {
    open(savePage(patternPage(16, 40), "small.tif"));
    // Three of the six presses take effect: 16 x 40 becomes 8 x 20, 4 x 10 and 2 x 5. A fourth
    // would leave one row, so it and the rest are ignored without a message.
    for (int i = 0; i < 6; ++i) view.OnCommand(kZoomOutCommand);
    EXPECT_EQ(view.m_zoomLevel, 3);
    EXPECT_EQ(view.m_zoomHeight, 2);
    EXPECT_EQ(view.m_zoomWidth, 5);
    EXPECT_TRUE(platform.messages().empty());
}

TEST_F(ViewCommandsTest, DeskewLevelsTheMarkOfATiltedKitPage) {
    open((kKitPages / "filled-05.tif").string());
    view.locateMark();
    ASSERT_GT(view.mark().armH, 0);
    // The arm's end lies more than 5 rows off its start, which measures the tilt. Without this
    // check the test would also pass on a page that was level to begin with.
    ASSERT_GT(std::abs(view.mark().armEndY - view.mark().y), 5) << "the kit page is tilted";
    platform.clear();
    view.OnCommand(kDeskewCommand);
    EXPECT_TRUE(platform.messages().empty());
    EXPECT_NE(platform.diagnosticText().find("Angle of rotation-> "), std::string::npos);
    EXPECT_EQ(view.m_bShowOpened, 0);
    // After the deskew the picture shown is the working page, no longer the page as it was opened.
    EXPECT_TRUE(samePixels(*view.displayedPicture().image, *view.m_pageRows));
    // The mark still holds the positions found before the rotation, so it has to be located again
    // on the turned page.
    view.locateMark();
    ASSERT_GT(view.mark().armH, 0);
    EXPECT_LE(std::abs(view.mark().armEndY - view.mark().y), 1) << "the top edge lies level afterwards";
}

TEST_F(ViewCommandsTest, RotationPrintsTheAngleAndALevelEdgeChangesNothing) {
    const RowArray page = patternPage(50, 60);
    open(savePage(page, "page.tif"));
    platform.clear();
    view.rotatePage(0.0f);
    // The text is compared whole, with its line breaks and six decimals. Even an angle of zero is
    // printed, though the pixels do not change.
    EXPECT_EQ(platform.diagnosticText(), "\nAngle of rotation-> 0.000000\n");
    EXPECT_TRUE(samePixels(*view.m_pageRows, page));
    platform.clear();
    view.rotatePage(static_cast<float>(std::atan(-0.1)));
    EXPECT_EQ(platform.diagnosticText(), "\nAngle of rotation-> -0.001740\n");
}

TEST_F(ViewCommandsTest, DeskewRefusesWhatItCannotMeasure) {
    // Run before a page is opened, so the command has to cope with having no rows at all.
    view.OnCommand(kDeskewCommand);
    EXPECT_TRUE(platform.messages().empty()) << "no page: nothing to say";
    const RowArray blank = test::blankPage(400, 500);
    open(savePage(blank, "blank.tif"));
    platform.clear();
    view.OnCommand(kDeskewCommand);
    EXPECT_EQ(platform.messages(), Messages{"Registration mark not found: the page is not deskewed"});
    // A refused deskew leaves the view as it was: the opened page is still the one shown, and the
    // working rows are still the blank page.
    EXPECT_EQ(view.m_bShowOpened, 1);
    EXPECT_TRUE(samePixels(*view.m_pageRows, blank));
}

}  // namespace
}  // namespace quillon
