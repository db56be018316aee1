#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "StrokeFonts.h"
#include "TempDir.h"

namespace quillon::train {
namespace {

std::string fontFile(const test::TempDir& dir, const std::string& records) {
    const std::string path = dir.file("font.jhf");
    std::ofstream(path) << records;
    return path;
}

// Records as the font files hold them: coordinates are letters counted from R, " R" lifts the
// pen, and a long record may go on over the next line.
TEST(StrokeFonts, HersheyRecordsBecomeStrokes) {
    const test::TempDir dir;
    const auto glyphs = readHersheyFont(fontFile(dir,
                                                 "12345  1JZ\n"
                                                 "12345  6JZNFNM RVFVM\n"
                                                 "12345  5H\\NJPISF\n"
                                                 "S[\n"));
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_TRUE(glyphs[0].strokes.empty()) << "a space draws nothing";
    ASSERT_EQ(glyphs[1].strokes.size(), 2u);
    EXPECT_EQ(glyphs[1].strokes[0].size(), 2u);
    EXPECT_FLOAT_EQ(glyphs[1].strokes[0][0].x, 'N' - 'R');
    EXPECT_FLOAT_EQ(glyphs[1].strokes[0][1].y, 'M' - 'R');
    ASSERT_EQ(glyphs[2].strokes.size(), 1u);
    EXPECT_EQ(glyphs[2].strokes[0].size(), 4u) << "the record's last pair came on the next line";
    EXPECT_FLOAT_EQ(glyphs[2].strokes[0][3].y, '[' - 'R');
}

TEST(StrokeFonts, AMalformedRecordIsRefusedWithItsLine) {
    const test::TempDir dir;
    for (const char* records : {"12345  1JZ\n12345 x6JZNF\n", "12345  1JZ\n12345  3JZNF\n", "12345  1JZ\n12345  1JZNF\n"}) {
        try {
            readHersheyFont(fontFile(dir, records));
            ADD_FAILURE() << "taken: " << records;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(readHersheyFont(dir.file("missing.jhf")), std::runtime_error);
}

// An L: a pen writes along its two strokes, centred, and a broader pen covers more of the grid.
TEST(StrokeFonts, APenWritesAlongTheStrokesCentred) {
    const StrokeGlyph l{{{{-5, -10}, {-5, 10}}, {{-5, 10}, {5, 10}}}};
    constexpr int kSide = 64;
    const auto inkOf = [&](float radius) {
        std::mt19937 random(3);
        StrokePen pen;
        pen.radius = radius;
        pen.pressure = 0, pen.jitter = 0, pen.strokeShift = 0;
        return writeStrokeGlyph(l, kSide, pen, random);
    };
    const std::vector<float> thin = inkOf(1.0f), broad = inkOf(3.0f);
    const auto at = [&](const std::vector<float>& ink, int x, int y) { return ink[static_cast<std::size_t>(y * kSide + x)]; };
    // 20 font units tall at 1.5 pixels a unit: the corner 15 pixels below and left of the middle
    EXPECT_GT(at(thin, 24, 46), 0.9f) << "the corner";
    EXPECT_GT(at(thin, 24, 32), 0.9f) << "the upright";
    EXPECT_EQ(at(thin, 40, 20), 0.0f) << "beside the strokes";
    float thinTotal = 0, broadTotal = 0;
    for (std::size_t i = 0; i < thin.size(); ++i) thinTotal += thin[i], broadTotal += broad[i];
    EXPECT_GT(broadTotal, 2 * thinTotal);
}

// A quick hand cuts the corner of an L and keeps its ends; a stroke runs on past its end along
// its direction, and stops short by a unit at most.
TEST(StrokeFonts, AHandRoundsCornersAndRunsOnOrStopsShort) {
    const std::vector<StrokeGlyph::Point> l{{0, 0}, {0, 10}, {10, 10}};
    const auto nearest = [](const std::vector<StrokeGlyph::Point>& path, StrokeGlyph::Point to) {
        float best = 1e9f;
        for (const auto& p : path) best = std::min(best, std::hypot(p.x - to.x, p.y - to.y));
        return best;
    };
    const auto careful = handPath(l, 0, 0, 0), quick = handPath(l, 2, 0, 0);
    EXPECT_LT(nearest(careful, {0, 10}), 1e-4f) << "a careful hand passes the corner";
    EXPECT_GT(nearest(quick, {0, 10}), 0.5f) << "a quick one cuts it";
    for (const auto& path : {careful, quick}) {
        EXPECT_NEAR(path.front().y, 0, 1e-4f);
        EXPECT_NEAR(path.back().x, 10, 1e-4f) << "the ends stay where they are";
    }
    const auto on = handPath(l, 0, 0, 2);
    EXPECT_NEAR(on.back().x, 12, 1e-4f);
    EXPECT_NEAR(on.back().y, 10, 1e-4f);
    const auto onAtStart = handPath(l, 0, 1.5f, 0);
    EXPECT_NEAR(onAtStart.front().y, -1.5f, 1e-4f) << "back along the first stroke's direction";
    const auto shortOf = handPath(l, 0, 0, -5);
    EXPECT_NEAR(shortOf.back().x, 9, 1e-4f) << "stopping short by a unit, not five";
    EXPECT_EQ(handPath({{3, 4}}, 2, 1, 1).size(), 1u) << "a dot stays a dot";
}

// A pen kept down between two strokes leaves a line from the end of one to the start of the next.
TEST(StrokeFonts, APenKeptDownDragsALineBetweenStrokes) {
    const StrokeGlyph bars{{{{-8, -10}, {-8, 10}}, {{8, -10}, {8, 10}}}};
    constexpr int kSide = 64;
    const auto inkOf = [&](float dragChance) {
        std::mt19937 random(3);
        StrokePen pen;
        pen.pressure = 0, pen.jitter = 0, pen.strokeShift = 0, pen.dragChance = dragChance;
        return writeStrokeGlyph(bars, kSide, pen, random);
    };
    // from the first bar's foot (x 20, y 47) to the second's head (x 44, y 17): its middle at 32, 32
    EXPECT_EQ(inkOf(0.0f)[32 * kSide + 32], 0.0f);
    EXPECT_GT(inkOf(1.0f)[32 * kSide + 32], 0.5f);
}

}  // namespace
}  // namespace quillon::train
