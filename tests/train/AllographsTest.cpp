#include <gtest/gtest.h>

#include <map>
#include <numeric>

#include "Allographs.h"

namespace quillon::train {
namespace {

// The path's commands over the unit square, scaled to the stroke fonts' cap height of 21.
TEST(Allographs, APathBecomesStrokesInFontUnits) {
    const StrokeGlyph glyph = allographGlyph({'X', "M 0 0 L 1 1 | A .5 .5 .5 .5 0 90 | M 0 1 Q .5 0 1 1", 0.5f});
    ASSERT_EQ(glyph.strokes.size(), 3u);
    ASSERT_EQ(glyph.strokes[0].size(), 2u);
    EXPECT_FLOAT_EQ(glyph.strokes[0][1].x, 10.5f);
    EXPECT_FLOAT_EQ(glyph.strokes[0][1].y, 21.0f);
    const auto& arc = glyph.strokes[1];
    EXPECT_NEAR(arc.front().x, 10.5f, 1e-4) << "the arc starts at 0 degrees: the ellipse's right";
    EXPECT_NEAR(arc.front().y, 10.5f, 1e-4);
    EXPECT_NEAR(arc.back().x, 5.25f, 1e-4) << "and ends at 90 degrees: its bottom";
    EXPECT_NEAR(arc.back().y, 21.0f, 1e-4);
    EXPECT_NEAR(glyph.strokes[2].back().x, 10.5f, 1e-4) << "a curve ends where it is told";
    for (const char* bad : {"L 1 1", "M 0 0 L 1", "M 0 0 Z 1 1", "M 0 0 |", "M 0 0 M 1 1"})
        EXPECT_THROW(allographGlyph({'X', bad, 0.5f}), std::invalid_argument) << bad;
}

// Every capital and digit has a shape, each written as ink; what is left out of training to judge
// a model on shapes it never saw leaves two or more of each character to train on.
TEST(Allographs, EveryCharacterHasShapesAndKeepsTwoWhenOneIsLeftOut) {
    std::map<char, int> shapes, kept;
    for (std::size_t i = 0; i < allographs().size(); ++i) {
        const Allograph& a = allographs()[i];
        ++shapes[a.character];
        if (!isLeftOutAllograph(i)) ++kept[a.character];
        std::mt19937 random(5);
        const std::vector<float> ink = writeStrokeGlyph(allographGlyph(a), kGlyphSide, randomStrokePen(random), random);
        EXPECT_GT(std::accumulate(ink.begin(), ink.end(), 0.0f), 30.0f) << a.character << " " << a.path;
    }
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
        EXPECT_GE(shapes[c], 2) << c;
        EXPECT_GE(kept[c], 2) << c;
    }
}

// Each character is written as often as any other, shared among its shapes; the left-out shapes
// are written alone, or not at all.
TEST(Allographs, EveryCharacterIsWrittenAlikeAndTheLeftOutShapesApart) {
    const std::vector<char32_t> classes{U'I', U'R', U'7'};  // two, four and four shapes
    std::mt19937 random(9);
    std::map<int, int> all, leftOut, kept;
    for (const Prototype& p : allographPrototypesOf(classes, 4, AllographSelection::All, random)) ++all[p.label];
    for (const Prototype& p : allographPrototypesOf(classes, 4, AllographSelection::LeftOutOnly, random)) ++leftOut[p.label];
    for (const Prototype& p : allographPrototypesOf(classes, 4, AllographSelection::AllButLeftOut, random)) ++kept[p.label];
    EXPECT_EQ(all, (std::map<int, int>{{0, 12}, {1, 12}, {2, 12}}));
    EXPECT_EQ(leftOut, (std::map<int, int>{{1, 3}, {2, 3}})) << "I has too few shapes to lose one";
    EXPECT_EQ(kept, (std::map<int, int>{{0, 12}, {1, 9}, {2, 9}}));
}

}  // namespace
}  // namespace quillon::train
