/*
 * Finds the box around a character's ink and samples it into the fixed grid, each output row and
 * column mapped back to a source index by the same scaling rule.
 */
#include "recognition/CharacterNormalization.h"

#include <algorithm>

#include "image/InkBox.h"

namespace quillon {

std::int32_t resampleIndex(std::int32_t outputIndex, std::int32_t sourceLength) {
    // The scale is held in single precision: 64/40 lies slightly above 1.6, so output row 8 takes
    // source row 4, not 5.
    const float scale = static_cast<float>(kGridSide) / static_cast<float>(sourceLength);
    // The cut towards zero keeps the index inside the source: for a length of 1 the scale is 64,
    // and even output 63 gives 0.
    return static_cast<std::int32_t>(static_cast<double>(outputIndex) / static_cast<double>(scale));
}

std::optional<CharacterGrid> normalizeCharacter(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices) {
    std::int32_t minRow = 10000, minCol = 10000, maxRow = 0, maxCol = 0;
    bool anyInk = false;
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            if (rows[y][x] > kCharacterInkLevel) continue;
            anyInk = true;
            minRow = std::min(minRow, y);
            maxRow = std::max(maxRow, y);
            minCol = std::min(minCol, x);
            maxCol = std::max(maxCol, x);
        }
    }
    // Comes before the return for a blank image, so that one leaves its notice too.
    if (std::optional<Notice> thin = thinInkBoxNotice({minRow, maxRow, minCol, maxCol})) notices.push_back(std::move(*thin));
    if (!anyInk) return std::nullopt;  // nothing to recognise

    const std::int32_t cropHeight = maxRow - minRow + 1;
    const std::int32_t cropWidth = maxCol - minCol + 1;
    std::array<std::int32_t, kGridSide> sourceColumn{};
    // A column's source is the same in every row, so it is looked up once.
    for (int j = 0; j < kGridSide; ++j) sourceColumn[j] = minCol + resampleIndex(j, cropWidth);
    CharacterGrid grid;
    for (int i = 0; i < kGridSide; ++i) {
        // With ink in rows 10 to 49 the crop is 40 high, and output row 8 reads row 14.
        const Pixel* source = rows[minRow + resampleIndex(i, cropHeight)];
        for (int j = 0; j < kGridSide; ++j) grid[i * kGridSide + j] = source[sourceColumn[j]];
    }
    return grid;
}

}  // namespace quillon
