#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/Notice.h"
#include "image/RowArray.h"

namespace quillon {

constexpr int kGridSide = 64;

// The character scaled to 64 x 64 gray values, row-major, as reals 0 to 255.
using CharacterGrid = std::array<float, kGridSide * kGridSide>;

// A pixel of 175 or darker is ink; the page threshold plays no part in recognition.
constexpr Pixel kCharacterInkLevel = 175;

// Cuts the character along the box of its ink and scales height and width independently to the
// grid (nearest neighbour). An ink box of a single row or column, or none, is added to `notices`;
// without any ink there is no grid.
std::optional<CharacterGrid> normalizeCharacter(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices);

// The source index an output index takes when `sourceLength` values are scaled to 64.
std::int32_t resampleIndex(std::int32_t outputIndex, std::int32_t sourceLength);

}  // namespace quillon
