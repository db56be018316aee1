// Tick boxes as a scanner sees them: a 5 mm frame on paper with noise, left empty, ticked,
// crossed, dotted, filled in, marked faintly, with a letter printed faintly inside, or with a
// stray mark beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "extraction/TickMarks.h"

namespace quillon {
namespace {

constexpr Point kTickCorner{60, 60};
constexpr Size kTickBox{59, 59};  // 5 mm at 300 dpi
constexpr std::int32_t kTickLine = 2;
constexpr std::int32_t kTickPageSide = 180;

// A pen stroke from one point to another, relative to the frame's corner.
struct PenSegment {
    float x0, y0, x1, y1;
};

struct TickCase {
    std::string name;
    std::vector<PenSegment> strokes;
    float penWidth = 5.0f;  // pixels: a ball-point's half millimetre
    int pen = 25;           // the strokes' gray
    bool filled = false;    // the inside filled in
    bool cancelling = true;
    TickStatus expected;
};

void PrintTo(const TickCase& c, std::ostream* out) { *out << c.name; }

float distanceToPenSegment(float px, float py, const PenSegment& s) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, length = dx * dx + dy * dy;
    const float t = length > 0 ? std::clamp(((px - s.x0) * dx + (py - s.y0) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(px - (s.x0 + t * dx), py - (s.y0 + t * dy));
}

RowArray drawnTickBox(const TickCase& c) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    RowArray page(kTickPageSide, kTickPageSide);
    for (std::int32_t y = 0; y < kTickPageSide; ++y)
        for (std::int32_t x = 0; x < kTickPageSide; ++x) {
            const std::int32_t bx = x - kTickCorner.x, by = y - kTickCorner.y;
            const bool inside = bx >= 0 && by >= 0 && bx < kTickBox.width && by < kTickBox.height;
            const bool frame =
                inside && (bx < kTickLine || by < kTickLine || bx >= kTickBox.width - kTickLine || by >= kTickBox.height - kTickLine);
            float gray = frame ? 20.0f : 228.0f;
            if (c.filled && inside) gray = static_cast<float>(c.pen);
            for (const PenSegment& s : c.strokes)
                if (distanceToPenSegment(static_cast<float>(bx), static_cast<float>(by), s) <= c.penWidth / 2)
                    gray = std::min(gray, float(c.pen));
            page[y][x] = static_cast<Pixel>(std::clamp(gray + noise(random), 0.0f, 255.0f));
        }
    return page;
}

class TickMarksTest : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickMarksTest, JudgesTheInkInsideTheFrame) {
    const TickCase& c = GetParam();
    const RowArray page = drawnTickBox(c);
    const PageLevels levels{228, 20, 3.0f};
    const TickReading reading =
        readTickBox(page, {kTickCorner.x + 2, kTickCorner.y - 1}, kTickBox, levels, float(kTickLine) / kTickBox.height, c.cancelling);
    EXPECT_EQ(tickStatusName(reading.status), std::string(tickStatusName(c.expected))) << "fill " << reading.fill;
}

const PenSegment kTickStrokes[] = {{12, 30, 24, 46}, {24, 46, 48, 10}};
const PenSegment kCrossStrokes[] = {{10, 10, 49, 49}, {49, 10, 10, 49}};

INSTANTIATE_TEST_SUITE_P(
    Boxes, TickMarksTest,
    ::testing::Values(
        TickCase{"empty", {}, 5.0f, 25, false, true, TickStatus::Empty},
        TickCase{"tick", {kTickStrokes[0], kTickStrokes[1]}, 5.0f, 25, false, true, TickStatus::Marked},
        TickCase{"fine_liner_tick", {kTickStrokes[0], kTickStrokes[1]}, 3.0f, 30, false, true, TickStatus::Marked},
        TickCase{"pencil_tick", {kTickStrokes[0], kTickStrokes[1]}, 4.0f, 100, false, true, TickStatus::Marked},
        TickCase{"cross", {kCrossStrokes[0], kCrossStrokes[1]}, 5.0f, 25, false, true, TickStatus::Marked},
        TickCase{"dot", {{27, 27, 32, 32}}, 16.0f, 25, false, true, TickStatus::Marked},
        TickCase{"filled", {}, 5.0f, 25, true, true, TickStatus::Cancelled},
        TickCase{"felt_pen_cross", {kCrossStrokes[0], kCrossStrokes[1]}, 13.0f, 10, false, true, TickStatus::Marked},
        TickCase{"filled_without_cancelling", {}, 5.0f, 25, true, false, TickStatus::Marked},
        TickCase{"faint_printed_letter", {{20, 45, 30, 12}, {30, 12, 40, 45}, {24, 32, 36, 32}}, 3.0f, 200, false, true, TickStatus::Empty},
        TickCase{"stray_mark_beside", {{64, 5, 90, 40}}, 5.0f, 25, false, true, TickStatus::Empty},
        TickCase{"a_touch_of_the_pen", {{26, 28, 38, 32}}, 5.0f, 25, false, true, TickStatus::Unsure}),
    [](const auto& info) { return info.param.name; });

TEST(TickMarks, ABoxPartlyOffThePageIsNotJudged) {
    const RowArray page = drawnTickBox(TickCase{"empty", {}, 5.0f, 25, false, true, TickStatus::Empty});
    const TickReading reading =
        readTickBox(page, {kTickPageSide - 30, 60}, kTickBox, PageLevels{228, 20, 3.0f}, float(kTickLine) / kTickBox.height);
    EXPECT_EQ(reading.status, TickStatus::NotJudged);
}

// A round bubble placed a few pixels off where it is printed: its ring is found where it lies, so an
// empty bubble is empty and a filled one marked (a bubble is filled in to be marked).
TEST(TickMarks, ABubbleIsJudgedInsideItsRingWhereItLies) {
    constexpr std::int32_t side = 59, ringAt = 60;
    for (const bool filled : {false, true}) {
        RowArray page(kTickPageSide, kTickPageSide);
        for (std::int32_t y = 0; y < page.height(); ++y)
            for (std::int32_t x = 0; x < page.width(); ++x) {
                const double dx = x - (ringAt + side / 2.0), dy = y - (ringAt + side / 2.0), r = std::hypot(dx, dy);
                const bool ring = r >= side / 2.0 - kTickLine && r < side / 2.0;
                page[y][x] = ring || (filled && r < side / 2.0 - kTickLine - 6) ? 25 : 228;
            }
        const Point placed{ringAt + 7, ringAt - 6};  // where a registration off by a few pixels puts it
        const TickReading reading = readTickCircle(page, placed, {side, side}, PageLevels{228, 20, 3.0f}, float(kTickLine) / side);
        EXPECT_EQ(reading.status, filled ? TickStatus::Marked : TickStatus::Empty)
            << (filled ? "filled" : "empty") << ", fill " << reading.fill;
        EXPECT_EQ(reading.frameCorner, (Point{ringAt, ringAt})) << (filled ? "filled" : "empty");
    }
}

// A phone's lens and its JPEG darken a band inside every frame: empty boxes alike read as a touch
// of ink, or as a mark. Judged against what the page's empty boxes show (their middle bare), the
// empty box is empty again and a tick stays marked.
TEST(TickMarks, BlurAroundTheFrameIsNoMarkAgainstWhatTheEmptyBoxesShow) {
    const auto blurred = [](RowArray page) {
        for (std::int32_t y = 0; y < page.height(); ++y)
            for (std::int32_t x = 0; x < page.width(); ++x) {
                const std::int32_t bx = x - kTickCorner.x, by = y - kTickCorner.y;
                const std::int32_t edge = std::min({bx, by, kTickBox.width - 1 - bx, kTickBox.height - 1 - by});
                if (edge >= kTickLine && edge < kTickLine + 5) page[y][x] = std::min<Pixel>(page[y][x], 110);
            }
        return page;
    };
    const PageLevels levels{228, 20, 3.0f};
    const float lineShare = float(kTickLine) / kTickBox.height;
    TickReading empty = readTickBox(blurred(drawnTickBox(TickCase{"empty", {}, 5.0f, 25, false, true, TickStatus::Empty})), kTickCorner,
                                    kTickBox, levels, lineShare);
    TickReading tick =
        readTickBox(blurred(drawnTickBox(TickCase{"tick", {kTickStrokes[0], kTickStrokes[1]}, 3.0f, 30, false, true, TickStatus::Marked})),
                    kTickCorner, kTickBox, levels, lineShare);
    ASSERT_NE(empty.status, TickStatus::Empty) << "the blur alone reads as ink, fill " << empty.fill;
    EXPECT_LT(empty.centreFill, 0.01f) << "but leaves the middle bare";
    const float shownEmpty = empty.fill;
    judgeAgainstBlank(empty, shownEmpty, true);
    judgeAgainstBlank(tick, shownEmpty, true);
    EXPECT_EQ(empty.status, TickStatus::Empty);
    EXPECT_EQ(tick.status, TickStatus::Marked) << "fill " << tick.fill << ", blank " << tick.blank;

    TickReading offPage = readTickBox(drawnTickBox(TickCase{"empty", {}, 5.0f, 25, false, true, TickStatus::Empty}),
                                      {kTickPageSide - 30, 60}, kTickBox, levels, lineShare);
    judgeAgainstBlank(offPage, 0.0f, true);
    EXPECT_EQ(offPage.status, TickStatus::NotJudged) << "a box not judged stays so";
}

}  // namespace
}  // namespace quillon
