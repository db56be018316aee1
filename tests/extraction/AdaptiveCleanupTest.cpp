// The adaptive clean-up over small boxes drawn as a scanner sees them: a frame with its blur, on
// paper with noise, written in each pen, crossed, touched, specked, or left empty.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "extraction/AdaptiveCleanup.h"

namespace quillon {
namespace {

// The box covers columns 40 to 88 and rows 40 to 92 of the page, which leaves at least 40 pixels
// of paper on each side for strokes that run out of the frame.
constexpr Point kCorner{40, 40};
constexpr Size kSize{49, 53};
constexpr std::int32_t kPageSide = 140;

struct Stroke {
    // Offsets may be negative for a stroke that starts outside the frame: {22, -6, 3, 30} covers
    // page columns 62 to 64 and rows 34 to 63.
    std::int32_t x, y, width, height;  // from the frame corner
    // Takes page coordinates, not offsets, and leaves out the far edges, so width and height are
    // exact pixel counts.
    bool contains(std::int32_t px, std::int32_t py) const {
        return px >= kCorner.x + x && px < kCorner.x + x + width && py >= kCorner.y + y && py < kCorner.y + y + height;
    }
};

struct BoxCase {
    std::string name;
    int paper = 230;
    int print = 15;
    int pen = 10;                 // the strokes' gray
    std::vector<Stroke> strokes;  // drawn over the frame
    // Whether the box is expected to count as written and so to give an image.
    bool saved = true;
    // Used twice: drawBox paints this much blur, and the test treats the same rows as part of the
    // frame when it counts pixels.
    int halo = 1;  // rows of blur beside each printed line
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures instead of
// the raw bytes of the case.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

// A frame line, 2 pixels, at the box's edges.
bool onFrame(std::int32_t x, std::int32_t y, std::int32_t reach) {
    const std::int32_t left = kCorner.x, top = kCorner.y, right = left + kSize.width - 1, bottom = top + kSize.height - 1;
    const bool alongTop = x >= left - reach && x <= right + reach;
    const bool alongSide = y >= top - reach && y <= bottom + reach;
    return (alongTop && (std::abs(y - top - 0.5) <= 0.5 + reach || std::abs(y - bottom + 0.5) <= 0.5 + reach)) ||
           (alongSide && (std::abs(x - left - 0.5) <= 0.5 + reach || std::abs(x - right + 0.5) <= 0.5 + reach));
}

RowArray drawBox(const BoxCase& c) {
    RowArray page(kPageSide, kPageSide);
    // The seed is fixed, so a case gets the same noise on each run and a failure can be repeated.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    for (std::int32_t y = 0; y < kPageSide; ++y)
        for (std::int32_t x = 0; x < kPageSide; ++x) {
            // The frame is tested from the inside out, because a wider reach also covers the
            // narrower ones. With paper 235 and print 15 the line is 15, the first blur row 125
            // and the second 169.
            float gray = static_cast<float>(c.paper);
            if (onFrame(x, y, 0))
                gray = static_cast<float>(c.print);
            else if (c.halo >= 1 && onFrame(x, y, 1))
                gray = (c.paper + c.print) / 2.0f;
            else if (c.halo >= 2 && onFrame(x, y, 2))
                gray = c.paper - 0.3f * (c.paper - c.print);
            // The darker gray wins, so a pencil of 160 crossing a printed line of 15 does not
            // lighten it.
            for (const Stroke& stroke : c.strokes)
                if (stroke.contains(x, y)) gray = std::min(gray, static_cast<float>(c.pen));
            // Noise can carry a gray below 0 or above 255, so it is clamped before the cast to a
            // pixel.
            page[y][x] = static_cast<Pixel>(std::clamp(gray + noise(random), 0.0f, 255.0f));
        }
    // A page is mostly paper, as a scanned form is: the levels are measured from all of it.
    return page;
}

class AdaptiveCleanupTable : public testing::TestWithParam<BoxCase> {};

TEST_P(AdaptiveCleanupTable, SavesWritingWholeAndNothingOfTheFrame) {
    const BoxCase& c = GetParam();
    const RowArray page = drawBox(c);
    const AdaptiveBox box = cleanBoxAdaptive(page, kCorner, kSize, measurePageLevels(page));
    ASSERT_TRUE(box.judged);
    EXPECT_EQ(box.written, c.saved);
    EXPECT_EQ(box.image != nullptr, c.saved);
    // A box that is not saved has no image, so the pixel counts apply to written boxes only.
    if (!c.saved) return;
    const RowArray& marks = *box.marks;
    // The marks have their own origin on the page, which has to be taken off before indexing; the
    // loops below run in page coordinates so that they can ask onFrame and contains directly.
    const auto markAt = [&](std::int32_t x, std::int32_t y) { return static_cast<CleanupMark>(marks[y - box.origin.y][x - box.origin.x]); };
    int frameLeft = 0, strokeLost = 0;
    for (std::int32_t y = box.origin.y; y < box.origin.y + marks.height(); ++y)
        for (std::int32_t x = box.origin.x; x < box.origin.x + marks.width(); ++x) {
            const bool stroke = std::any_of(c.strokes.begin(), c.strokes.end(), [&](const Stroke& r) { return r.contains(x, y); });
            // Where a stroke crosses the frame or its blur either outcome is accepted, so such
            // pixels enter neither count. For the stroke over the top line, rows 39 to 42 are left
            // out and the other 26 of its 30 rows must be kept.
            if (!stroke && onFrame(x, y, c.halo) && markAt(x, y) == CleanupMark::StrokeKept) ++frameLeft;
            if (stroke && !onFrame(x, y, c.halo) && markAt(x, y) != CleanupMark::StrokeKept) ++strokeLost;
        }
    EXPECT_EQ(frameLeft, 0) << "frame pixels left";
    EXPECT_EQ(strokeLost, 0) << "stroke pixels lost";
    EXPECT_LE(box.image->width(), kSize.width + 20) << "cropped to the strokes";
}

// A "1" and a "7"-like pair of strokes, 3 pixels wide, well inside the box.
const std::vector<Stroke> kDigit{{22, 10, 3, 32}, {12, 10, 14, 3}};

// The two cases written against a line end right beside its blur: one starts on row 43 where the
// blur ends on 42, the other ends on row 89 where it begins on 90. None of their pixels there is
// excused. The unsaved cases hold a 3 by 3 speck, a one-pixel line in the blur row under the top
// line, or no strokes at all.
INSTANTIATE_TEST_SUITE_P(Boxes, AdaptiveCleanupTable,
                         testing::Values(BoxCase{"FineLiner", 230, 15, 15, {{22, 12, 2, 30}, {14, 12, 10, 2}}},
                                         BoxCase{"FeltPen", 230, 15, 10, {{20, 10, 7, 32}, {10, 10, 16, 6}}},
                                         BoxCase{"BlueBallPoint", 235, 15, 90, kDigit}, BoxCase{"FaintPencil", 240, 15, 160, kDigit},
                                         BoxCase{"PencilOnGrayPaper", 220, 20, 140, kDigit},
                                         BoxCase{"CrossesTheTopLine", 230, 15, 10, {{22, -6, 3, 30}}},
                                         BoxCase{"CrossesTheBottomLine", 230, 15, 10, {{22, 20, 3, 39}}},
                                         BoxCase{"CrossesTheLeftLine", 230, 15, 10, {{-6, 25, 30, 3}}},
                                         BoxCase{"CrossesTheRightLine", 230, 15, 10, {{20, 25, 35, 3}}},
                                         BoxCase{"WrittenAgainstTheTopLine", 230, 15, 10, {{10, 3, 28, 3}, {22, 3, 3, 30}}},
                                         BoxCase{"WrittenDownOnTheBottomLine", 230, 15, 10, {{22, 15, 3, 35}, {12, 47, 24, 3}}},
                                         BoxCase{"DustSpeckAlone", 230, 15, 10, {{24, 25, 3, 3}}, false},
                                         BoxCase{"FrameRemnantAlone", 230, 15, 60, {{4, 2, 30, 1}}, false},
                                         BoxCase{"BlurredFrameAtARaisedThreshold", 235, 15, 10, {}, false, 2},
                                         BoxCase{"EmptyBoxOnDarkPaper", 170, 20, 10, {}, false}),
                         [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(AdaptiveCleanup, ABoxPartlyOffThePageIsNotJudged) {
    BoxCase c{"Written", 230, 15, 10, kDigit};
    const RowArray page = drawBox(c);
    const PageLevels levels = measurePageLevels(page);
    // Starting at column 110, a box 49 wide would need columns up to 158 of a page that ends at
    // 139. The last check shows that the same page is judged when the box fits.
    EXPECT_FALSE(cleanBoxAdaptive(page, {kPageSide - 30, 40}, kSize, levels).judged);
    EXPECT_FALSE(cleanBoxAdaptive(page, {-5, 40}, kSize, levels).judged);
    EXPECT_TRUE(cleanBoxAdaptive(page, kCorner, kSize, levels).judged);
}

// The expected noise is the deviation of 3 that drawBox adds. The print's tolerance of 8 reaches
// from 18 down to 10, the gray of the strokes on the same page.
TEST(AdaptiveCleanup, PageLevelsAreThePapersPeakThePrintsMiddleAndThePapersSpread) {
    BoxCase c{"Written", 222, 18, 10, kDigit};
    const PageLevels levels = measurePageLevels(drawBox(c));
    EXPECT_NEAR(levels.paper, 222, 2);
    EXPECT_NEAR(levels.print, 18, 8);
    EXPECT_NEAR(levels.noise, 3.0f, 1.0f);
}

}  // namespace
}  // namespace quillon
