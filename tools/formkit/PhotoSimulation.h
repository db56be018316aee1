#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "image/RowArray.h"

namespace quillon::formkit {

// How a phone photographs a page lying on a table: where the sheet lands on the photo (its size,
// a turn, each corner moved in perspective), the table under it, the light falling off across
// the picture and a soft shadow, a hand holding one edge, the lens's blur and the sensor's noise.
struct PhotoSettings {
    std::int32_t width = 3024;  // the photo upright
    std::int32_t height = 4032;
    float sheetShare = 0.84f;  // the sheet's height over the photo's, before perspective
    float turnDegrees = 0.0f;
    std::array<float, 8> cornerMoves{};    // each corner's x and y moved by this share of the sheet's width and height
    float offsetX = 0.0f, offsetY = 0.0f;  // the sheet's centre moved by this share of the photo
    int table = 90;                        // the table's gray
    bool busyTable = false;                // grain and things lying on it
    float lightFalloff = 0.0f;             // the light at the far side, this share darker than at the near
    float lightDirection = 0.0f;           // radians: where the light falls from
    float shadowDepth = 0.0f;              // a soft shadow across one part, this share darker
    bool hand = false;                     // a hand over one edge, near a corner
    int paper = 225;                       // the gray the camera sees the paper and the ink in, in full light
    int black = 35;
    float blur = 0.8f;  // the lens's, in photo pixels
    float noise = 3.0f;
};

// Settings drawn within the bounds of a phone held over a page: corners moved by up to
// `cornerShare` of the page, turned by up to `turnDegrees`, light falling off by up to a third, a
// soft shadow on half the photos, a busy table on a third and a hand on a fifth.
PhotoSettings drawPhotoSettings(std::mt19937& random, float cornerShare = 0.06f, float turnDegrees = 4.0f);

// The photo of `page` (as printed: black on white) as the camera saw it, upright.
// `corners` receives where the page's corners landed, top-left clockwise.
RowArray photographPage(const RowArray& page, const PhotoSettings& settings, std::mt19937& random, std::array<float, 8>* corners = nullptr);

// A photo of the same size with no sheet on it: a wall, evenly lit but for a gradient.
RowArray photographWall(std::int32_t width, std::int32_t height, std::mt19937& random);

// The bytes of a phone's JPEG of `photo`: stored as the phone held it, so that EXIF `orientation`
// (1, 3, 6 or 8) stands it upright again, with the camera named and 72 dpi stated.
std::vector<std::uint8_t> phoneJpeg(const RowArray& photo, int quality, int orientation);

// The same as a phone's HEIC (HEVC in YCbCr 4:2:0 through libheif), stored upright, its EXIF
// block naming the camera. Throws when this libheif cannot encode HEVC.
std::vector<std::uint8_t> phoneHeic(const RowArray& photo, int quality);

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);

}  // namespace quillon::formkit
