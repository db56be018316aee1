#pragma once

#include <random>

#include "MnistDigits.h"
#include "image/RowArray.h"

namespace quillon::train {

// How a character is put on paper: its height, width stretch and slant, how heavy the stroke is,
// and the grays of paper and ink.
struct Handwriting {
    int height = 28;            // pixels, as a character fits the writing area of a box
    float stretch = 1.0f;       // width relative to height, as written
    float slant = 0.0f;         // columns moved right per row up
    float strokeLow = 0.15f;    // intensities at or below are paper...
    float strokeHigh = 0.55f;   // ... at or above full ink: lower values draw heavier strokes
    int penRadius = 0;          // width added on each side of every stroke: real digits have their pen's already
    bool touchesFrame = false;  // the character comes down onto the bottom line of its box
    int pen = 5;                // ink gray on white paper
    int paper = 230;            // the scanner's paper and black grays
    int black = 15;
    float noise = 3.0f;          // standard deviation of the scanner's gray noise
    float scanScale = 1.0f;      // the scanner's reduction
    float elastic = 0.0f;        // how far, in grid cells, a smooth random field moves the strokes
    float elasticSmooth = 4.0f;  // the field's smoothness: its blur radius in grid cells
};

// A random hand, drawn from the ranges above.
Handwriting randomHandwriting(std::mt19937& random);
// A hand beyond what training draws: stronger elastic distortion and steeper slant, for judging
// a network on writing it never saw.
Handwriting unseenHandwriting(std::mt19937& random);

// A character written in a hand: how much ink covers each pixel, 0 to 1, row by row.
struct StrokeImage {
    int width = 0;
    int height = 0;
    std::vector<float> coverage;
};

// Writes an ink grid (side x side intensities 0..1) in `hand`, with `margin` blank pixels around.
StrokeImage drawStrokes(const float* ink, int side, const Handwriting& hand, int margin, std::mt19937& random);

// Widens every stroke by `radius` pixels on each side; the image grows by the radius all round.
StrokeImage widenStrokes(const StrokeImage& strokes, int radius);

// Where a box's writing area lies, in offsets from its frame corner on the reference page: the
// clean-up erases the cut-out's top 11 rows and its outer 4 columns.
constexpr int kWritingTop = 13, kWritingBottom = 48, kWritingLeft = 6, kWritingRight = 42;

// The character written with the hand's pen, narrowed when it would not fit the writing area.
StrokeImage writeCharacter(const float* ink, int side, Handwriting hand, std::mt19937& random);

// Where the character's top-left corner goes, from the box's frame corner: anywhere in the
// writing area, or down on the frame's bottom line when the hand touches it.
struct Offset {
    int x = 0;
    int y = 0;
};
Offset placeInBox(const StrokeImage& strokes, const Handwriting& hand, int frameThickness, std::mt19937& random);

// The printed frame of a box: a square outline `thickness` pixels wide.
constexpr int kFrameThickness = 2;

// The scanner's optics and sensor on a patch of darkness values (0 paper, 1 black): a 1-2-1 blur
// along rows and columns, then paper and black grays with noise.
RowArray scanDarkness(const std::vector<float>& darkness, int width, int height, int paper, int black, float noise, std::mt19937& random);

// Which of extraction's clean-ups a field image is drawn through.
enum class BoxCleanupKind { Classic, Adaptive };

// An ink grid (side x side intensities 0..1) written in a box of a form, scanned, and cut, cleaned
// and cropped by extraction's own steps: the field image extraction saves. Nothing when extraction
// would judge the box empty.
SharedRows drawFieldImage(const float* ink, int side, const Handwriting& hand, std::mt19937& random,
                          BoxCleanupKind cleanup = BoxCleanupKind::Classic);

}  // namespace quillon::train
