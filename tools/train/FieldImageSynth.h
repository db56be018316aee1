#pragma once

#include <random>

#include "MnistDigits.h"
#include "image/RowArray.h"

namespace quillon::train {

// How a character is put on paper: its height, width stretch and slant, how heavy the stroke is,
// and the grays of paper and ink.
struct Handwriting {
    int height = 36;           // pixels, 25 to 50 as extraction saves them
    float stretch = 1.0f;      // width relative to height, as written
    float slant = 0.0f;        // columns moved right per row up
    float strokeLow = 0.15f;   // intensities at or below are paper...
    float strokeHigh = 0.55f;  // ... at or above full ink: lower values draw heavier strokes
    int paper = 230;
    int ink = 40;
    float noise = 4.0f;  // standard deviation of the gray noise
    float elastic = 0.0f;       // how far, in grid cells, a smooth random field moves the strokes
    float elasticSmooth = 4.0f;  // the field's smoothness: its blur radius in grid cells
};

// A random hand, drawn from the ranges above.
Handwriting randomHandwriting(std::mt19937& random);
// A hand beyond what training draws: stronger elastic distortion and steeper slant, for judging
// a network on writing it never saw.
Handwriting unseenHandwriting(std::mt19937& random);

// Draws an ink grid (side x side intensities 0..1) as a field image is saved: dark on light
// paper, then cropped to its ink by extraction's own crop.
SharedRows drawFieldImage(const float* ink, int side, const Handwriting& hand, std::mt19937& random);

}  // namespace quillon::train
