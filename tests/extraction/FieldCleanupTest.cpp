/*
 * Draws small cut-outs of 53 rows by 49 columns and checks what cleaning, cropping and ink
 * counting make of them. Cleaning repaints the cut-out in place, so those tests compare its pixels
 * afterwards. Cropping returns a new image, fills in the box it used and reports a degenerate
 * result through a notice log. Every test draws its own cut-out, so none depends on another.
 */
#include <gtest/gtest.h>

#include "NoticeLog.h"
#include "PageDrawing.h"
#include "extraction/FieldCleanup.h"

namespace quillon {
namespace {

// The whole cut-out is compared, so the untouched paper inside the margins is checked along with
// the painted rows and columns.
TEST(CleanBox, PaintsMarginsAndFrameRowsWithTheBackgroundGrays) {
    RowArray cut = test::blankPage(53, 49);
    test::drawBox(cut, 0, 0, 49, 53, 2);
    cleanBox(cut, 200);
    for (int r = 0; r < 53; ++r) {
        for (int c = 0; c < 49; ++c) {
            Pixel expected = test::kPaper;
            if (r <= 10 || c <= 3 || c >= 45) expected = kMarginGray;
            // Comes after the margin rule because the two overlap: at row 51, column 0 the frame
            // gray has to win.
            if (r >= 51) expected = kFrameGray;
            // Stops at the first wrong pixel, which keeps one shifted edge from reporting up to
            // 2597 failures.
            ASSERT_EQ(cut[r][c], expected) << "at " << c << "," << r;
        }
    }
}

TEST(CleanBox, KeepsAStrokeThatComesDownOntoTheBottomLine) {
    RowArray cut = test::blankPage(53, 49);
    test::fillRect(cut, 0, 45, 49, 2, 0);   // the bottom frame line, rows 45 and 46
    // Covers columns 20 to 22 and rows 25 to 44, so it ends directly above the line and column 21
    // is its middle.
    test::fillRect(cut, 20, 25, 3, 20, 0);  // a stroke from row 25 down onto it
    cleanBox(cut, 100);
    EXPECT_EQ(cut[45][21], 0);  // the stroke crosses the line
    EXPECT_EQ(cut[46][21], 0);
    EXPECT_EQ(cut[45][30], kMarginGray);  // the line itself is gone
    EXPECT_EQ(cut[46][5], kMarginGray);
    EXPECT_EQ(cut[44][21], 0);  // above the band nothing changes
}

struct CropCase {
    const char* name;
    // Rectangles of ink; their sizes turn into inclusive bounds, so a blob at left 10, top 12, 8
    // wide and 9 high spans columns 10 to 17 and rows 12 to 20.
    std::vector<std::array<int, 4>> inks;  // left, top, width, height
    InkBox expected;
    // True where the ink spans a single row, which still gives a crop but also a notice.
    bool thin;
};

class CropToInkCase : public ::testing::TestWithParam<CropCase> {};

TEST_P(CropToInkCase, CropsToTheInkOrKeepsAnAlmostEmptyCutOut) {
    const CropCase& c = GetParam();
    RowArray cut = test::blankPage(53, 49);
    test::fillRect(cut, 0, 0, 2, 2, 200);  // a second paper level, so Otsu splits below it
    for (const auto& ink : c.inks) test::drawInk(cut, ink[0], ink[1], ink[2], ink[3]);
    test::NoticeLog notices;
    InkBox box;
    const SharedRows crop = cropToInk(cut, box, notices);
    EXPECT_EQ(box.minRow, c.expected.minRow);
    EXPECT_EQ(box.maxRow, c.expected.maxRow);
    EXPECT_EQ(box.minCol, c.expected.minCol);
    EXPECT_EQ(box.maxCol, c.expected.maxCol);
    EXPECT_EQ(crop->height(), box.height());
    EXPECT_EQ(crop->width(), box.width());
    // Ties the crop to its place: its first pixel has to be the one at the box's top left corner.
    EXPECT_EQ((*crop)[0][0], cut[box.minRow][box.minCol]);
    if (c.thin) {
        EXPECT_EQ(notices.messages(), std::vector<std::string>{"Error In Max Col/Row"});
        // The text is matched exactly, spacing included, and carries the numbers of the one thin
        // case; a second thin case would need its own text.
        EXPECT_EQ(notices.diagnosticText(), "maxRow->30  ,minRow ->30 ,MAxCol ->34  ,MinCol->6 \n");
    } else {
        EXPECT_TRUE(notices.empty());
    }
}

// A 3 by 3 patch has 9 ink pixels, below the ten needed, so the whole cut-out from 0 to 52 and 0
// to 48 is kept. The stroke has 30 pixels and is cropped to one row, where the smallest and
// largest row are both 30.
INSTANTIATE_TEST_SUITE_P(CropToInk, CropToInkCase,
                         ::testing::Values(CropCase{"a_blob", {{{10, 12, 8, 9}}}, {12, 20, 10, 17}, false},
                                           CropCase{"fewer_than_ten_ink_pixels", {{{10, 12, 3, 3}}}, {0, 52, 0, 48}, false},
                                           CropCase{"a_single_horizontal_stroke", {{{5, 30, 30, 1}}}, {30, 30, 6, 34}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CountInk, CountsOnlyPixelsDarkerThan50) {
    RowArray crop = test::blankPage(10, 10);
    test::fillRect(crop, 0, 0, 10, 4, 49);
    test::fillRect(crop, 0, 4, 10, 3, 50);  // faint pencil: not ink
    // Four rows of 10 pixels at 49 count; the three rows at exactly 50 and the paper do not.
    EXPECT_EQ(countInk(crop), 40);
}

}  // namespace
}  // namespace quillon
