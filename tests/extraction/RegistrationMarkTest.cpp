/*
 * Draws corners of two ink lines on blank pages and checks where the registration mark is found
 * and how the line tracers measure runs of ink. The mark tests go through locateMark, which needs
 * both edges long enough and works in the top fifth of the page. The tracer tests call the single
 * tracers directly, since breaks and slants are easier to pin down there. All of them read a drawn
 * page through the view made by inkOf.
 */
#include <gtest/gtest.h>

#include "PageDrawing.h"
#include "extraction/LineTracers.h"
#include "extraction/RegistrationMark.h"

namespace quillon {
namespace {

using test::drawCorner;
using test::fillRect;

// The result refers to the page's own rows and copies no pixels, so the page must outlive it, and
// ink drawn later is seen through it.
InkPage inkOf(RowArray& page) { return {page.rows(), page.height(), page.width(), 40}; }

TEST(LocateMark, FindsAOnePixelCornerOfTheReferenceSizeJustRightOfItsLeftEdge) {
    RowArray page = test::blankPage(1400, 1900);
    drawCorner(page, 1376, 256, 441, 286);
    const RegistrationMark mark = locateMark(inkOf(page), {});
    EXPECT_EQ(mark.y, 256);
    EXPECT_EQ(mark.x, 1377);
    // One column less than the 441 drawn, because the mark starts at 1377; 1377 + 440 gives the
    // arm's end at 1817.
    EXPECT_EQ(mark.armH, 440);
    EXPECT_EQ(mark.armV, 286);
    EXPECT_EQ(mark.armEndX, 1817);  // first column past the top edge
    EXPECT_EQ(mark.armEndY, 256);
}

struct Corner {
    std::int32_t x, y, armH, armV;
    std::int32_t gapRows = 0;  // light rows cut into the left edge 60 rows below the corner
};

struct MarkCase {
    const char* name;
    std::vector<Corner> corners;
    bool found;
    // Both are 0 when no mark is expected.
    std::int32_t x, y;
};

class LocateMarkCase : public ::testing::TestWithParam<MarkCase> {};

TEST_P(LocateMarkCase, FindsTheCornerOnlyWhenBothEdgesAreLongEnough) {
    const MarkCase& c = GetParam();
    RowArray page = test::blankPage(600, 700);
    for (const Corner& corner : c.corners) {
        drawCorner(page, corner.x, corner.y, corner.armH, corner.armV);
        // Runs after the corner is drawn, since it paints paper over its left edge; a gap of 0
        // rows leaves the edge whole.
        fillRect(page, corner.x, corner.y + 60, 1, corner.gapRows, test::kPaper);
    }
    const RegistrationMark mark = locateMark(inkOf(page), {});
    EXPECT_EQ(mark.found(), c.found);
    EXPECT_EQ(mark.x, c.x);
    EXPECT_EQ(mark.y, c.y);
}

// Both limits are exclusive: more than 380 columns and more than 240 rows. They also explain the
// expected x. With 381 columns the edge seen from column 101 is only 380 long, so the mark stays
// at 100; with 450 it still passes from 101. A break of ten rows leaves just the 60 rows above it,
// far short of 240.
INSTANTIATE_TEST_SUITE_P(
    LocateMark, LocateMarkCase,
    ::testing::Values(
        MarkCase{"top_edge_of_exactly_380_is_too_short", {{100, 40, 380, 300}}, false, 0, 0},
        MarkCase{"top_edge_of_381_passes", {{100, 40, 381, 300}}, true, 100, 40},
        MarkCase{"left_edge_of_exactly_240_is_too_short", {{100, 40, 450, 240}}, false, 0, 0},
        MarkCase{"left_edge_of_241_passes", {{100, 40, 450, 241}}, true, 101, 40},
        MarkCase{"a_break_of_nine_rows_is_bridged", {{100, 40, 450, 300, 9}}, true, 101, 40},
        MarkCase{"a_break_of_ten_rows_is_not", {{100, 40, 450, 300, 10}}, false, 0, 0},
        MarkCase{"of_two_corners_the_one_further_right_wins_though_lower", {{100, 40, 450, 300}, {160, 70, 450, 300}}, true, 161, 70}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LocateMark, APageWithoutInkInTheTopFifthKeepsTheEarlierArmEnd) {
    // The band is the top 100 of 500 rows, so the line at row 300 lies outside it.
    RowArray page = test::blankPage(500, 600);
    fillRect(page, 0, 300, 600, 5, 0);  // a line below the band
    // Of the earlier mark only the arm's end, 77 and 88, comes back; position and arm lengths are
    // 0.
    const RegistrationMark mark = locateMark(inkOf(page), {0, 0, 0, 0, 77, 88});
    EXPECT_FALSE(mark.found());
    EXPECT_EQ(mark.x, 0);
    EXPECT_EQ(mark.armV, 0);
    EXPECT_EQ(mark.armEndX, 77);
    EXPECT_EQ(mark.armEndY, 88);
}

// The ink runs from row 0 to 99 with a break at row 30. Bridging counts across nine light rows to
// 100 and gives up at ten, while plain tracing stops at 30 for either gap.
TEST(LineTracers, BridgesBreaksOfUpToNineRows) {
    for (const auto& [gap, expected] : std::vector<std::pair<int, int>>{{0, 100}, {9, 100}, {10, 30}}) {
        RowArray page = test::blankPage(200, 20);
        fillRect(page, 5, 0, 1, 100, 0);
        fillRect(page, 5, 30, 1, gap, test::kPaper);
        const InkPage ink = inkOf(page);
        EXPECT_EQ(bridgeDown(ink, 0, 5, 1000), expected) << "gap " << gap;
        EXPECT_EQ(traceDown(ink, 0, 5), gap == 0 ? 100 : 30) << "gap " << gap;
    }
}

TEST(LineTracers, FollowSlantsAndStopAtTheBorder) {
    RowArray page = test::blankPage(40, 40);
    // Moves one column right every five rows, from column 10 to 17, so each step still touches the
    // ink of the row above.
    for (int y = 0; y < 40; ++y) page[y][std::min(39, 10 + y / 5)] = 0;  // drifts right as it falls
    const InkPage ink = inkOf(page);
    EXPECT_EQ(traceDown(ink, 0, 10), 40);
    EXPECT_EQ(traceDownLimited(ink, 0, 10, 12), 12);
    // Stays in its column, so it ends after the five rows before the first sideways step, where
    // traceDown follows the slant through all 40.
    EXPECT_EQ(runDown(ink, 0, 10), 5);
    // Covers columns 30 to 39, the last of the page, so both walks must end at the border with a
    // length of 10.
    fillRect(page, 30, 20, 10, 1, 0);  // runs into the right border
    EXPECT_EQ(traceRight(ink, 20, 30, nullptr), 10);
    EXPECT_EQ(walkRight(ink, 20, 30), 10);
}

}  // namespace
}  // namespace quillon
