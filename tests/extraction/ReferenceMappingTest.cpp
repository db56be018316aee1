/*
 * Checks how a position on the reference form is carried over to a scanned page and how a box is
 * then cut out there. The mark found on the scan decides whether points are only shifted or also
 * scaled. Cutting starts from the mapped corner, searches nearby for the real frame and copies the
 * box from the corner it settles on. The cutting tests pass the form's own mark, so the mapping
 * changes nothing and only the search and the copying are at work.
 */
#include <gtest/gtest.h>

#include "PageDrawing.h"
#include "extraction/Cutters.h"
#include "extraction/ReferenceMapping.h"

namespace quillon {
namespace {

TEST(ReferenceMapping, ShiftAndScaleModes) {
    struct Case {
        const char* what;
        RegistrationMark mark;
        // How far the horizontal arm may fall short of the reference before scaling starts: 430 is
        // 11 below 441, so a tolerance of 11 still only shifts.
        float tolerance;
        // Taken off x only when scaling; the shifted cases with an extra of 3 still land on 104.
        std::int32_t extra;
        bool scaling;
        Point expected;
        Size size;
    };
    // The expected values fit a reference corner at 1376, 256 with arms of 441 and 286. Shifting
    // adds 4 and -6, so 100, 700 becomes 104, 694. In the reduced scan x is 1380 - 1276 * 420 /
    // 441 - 3, about 161.8, and y is 250 + 444 * 272 / 286, about 672.3; both are cut down to
    // whole pixels, as is the box of 46.7 by 50.4.
    const std::vector<Case> cases = {
        {"full-size scan: shifted", {1380, 250, 441, 286}, 0.0f, 3, false, {104, 694}, {49, 53}},
        {"reduced scan: scaled", {1380, 250, 420, 272}, 0.0f, 3, true, {161, 672}, {46, 50}},
        {"larger scan: only shifted", {1380, 250, 460, 300}, 0.0f, 3, false, {104, 694}, {49, 53}},
        {"a box at 430 is scaled", {1380, 250, 430, 286}, 0.0f, 3, true, {132, 694}, {47, 53}},
        {"a long line at 430 is shifted", {1380, 250, 430, 286}, 11.0f, 0, false, {104, 694}, {49, 53}},
    };
    for (const Case& c : cases) {
        const ReferenceMapping mapping(c.mark, c.tolerance, c.extra);
        EXPECT_EQ(mapping.scaling(), c.scaling) << c.what;
        EXPECT_EQ(mapping.map({100, 700}), c.expected) << c.what;
        EXPECT_EQ(mapping.scale(kForm0420.box), c.size) << c.what;
    }
}

TEST(ReferenceMapping, WildPointsDoNotOverflow) {
    const ReferenceMapping shift({1380, 250, 441, 286}, 0.0f, 3);
    // This mark shifts by 4 and -6, which would carry both extremes past the range of a 32-bit
    // integer; they have to stay at the limits instead.
    EXPECT_EQ(shift.map({2147483647, -2147483647 - 1}), (Point{2147483647, -2147483647 - 1}));
    const ReferenceMapping scale({1380, 250, 400, 250}, 0.0f, 3);
    const Point far = scale.map({-2147483647 - 1, 2147483647});
    // Only sign and rough size are checked, enough to show that the scaled values did not wrap
    // round.
    EXPECT_LT(far.x, -1000000000);
    EXPECT_GT(far.y, 1000000000);
}

// A thick frame offers several corners at radius 1: the first in column order wins, and the
// predicted corner itself only when the three before it fail.
TEST(CutBox, CornerSearchOrder) {
    struct Case {
        const char* what;
        Point frame;
        std::int32_t thickness;
        Point expected;
    };
    const RegistrationMark mark{kForm0420.mark.x, kForm0420.mark.y, kForm0420.markArms.width,
                                kForm0420.markArms.height};  // mapping is the identity
    const Point predicted{300, 400};
    // In the case four off, the corner found lies 4 columns and 4 rows from the prediction, on the
    // frame's top line. The last frame is 20 pixels away in both directions, so the prediction
    // itself is used.
    const std::vector<Case> cases = {
        {"frame at the prediction", {300, 400}, 1, {300, 400}},
        {"thick frame one up and left", {299, 399}, 3, {299, 399}},
        {"thick frame one left", {299, 400}, 3, {299, 400}},
        {"frame four off: the column right of its left edge", {295, 396}, 1, {296, 396}},
        {"no frame within reach", {280, 380}, 2, {300, 400}},
    };
    for (const Case& c : cases) {
        RowArray page = test::blankPage(700, 600);
        test::drawBox(page, c.frame.x, c.frame.y, 49, 53, c.thickness);
        const BoxCut cut = cutBox({page.rows(), page.height(), page.width(), 40}, mark, {predicted, kForm0420.box});
        // The prediction is reported unchanged even when the search settles on another corner.
        EXPECT_EQ(cut.predicted, predicted) << c.what;
        EXPECT_EQ(cut.corner, c.expected) << c.what;
        ASSERT_TRUE(cut.image) << c.what;
        EXPECT_EQ(cut.image->width(), 49);
        EXPECT_EQ(cut.image->height(), 53);
    }
}

TEST(CutBox, CellsOutsideThePageAreWhite) {
    RowArray page = test::blankPage(60, 60);
    test::fillRect(page, 0, 0, 60, 60, 100);
    const RegistrationMark mark{kForm0420.mark.x, kForm0420.mark.y, kForm0420.markArms.width, kForm0420.markArms.height};
    // Starts 20 columns left of the page, so column 25 of the cut is page column 5, while row 40
    // is page row 70, past the last row 59.
    const BoxCut cut = cutBox({page.rows(), 60, 60, 40}, mark, {{-20, 30}, kForm0420.box});
    ASSERT_TRUE(cut.image);
    EXPECT_EQ((*cut.image)[0][0], 255);    // left of the page
    EXPECT_EQ((*cut.image)[0][25], 100);   // on it
    EXPECT_EQ((*cut.image)[40][25], 255);  // below it
}

}  // namespace
}  // namespace quillon
