/*
 * Allocates an image as one block of pixels with a table of pointers to its rows, and copies
 * images row by row.
 */
#include "image/RowArray.h"

#include <algorithm>
#include <stdexcept>

namespace quillon {

RowArray::RowArray(std::int32_t height, std::int32_t width) : height_(height), width_(width) {
    if (height <= 0 || width <= 0) throw std::invalid_argument("an image needs positive sizes");
    // Widened before multiplying, as 50000 by 50000 would overflow 32-bit signed arithmetic.
    const auto h = static_cast<std::size_t>(height);
    const auto w = static_cast<std::size_t>(width);
    pixels_.reset(new Pixel[h * w]);
    rowPointers_.resize(h);
    // With a width of 100, row 3 starts 300 pixels into the block.
    for (std::size_t y = 0; y < h; ++y) rowPointers_[y] = pixels_.get() + y * w;
}

RowArray copyOf(const RowArray& image) {
    RowArray copy(image.height(), image.width());
    for (std::int32_t y = 0; y < image.height(); ++y) std::copy_n(image[y], image.width(), copy[y]);
    return copy;
}

}  // namespace quillon
