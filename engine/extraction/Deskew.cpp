#include "extraction/Deskew.h"

#include <algorithm>
#include <cmath>

namespace quillon {

bool deskewAngle(const RegistrationMark& mark, float& angle, std::string& problem) {
    if (!mark.found()) {
        problem = "Registration mark not found: the page is not deskewed";
        return false;
    }
    const std::int32_t dx = mark.armEndX - mark.x, dy = mark.armEndY - mark.y;
    if (dx == 0) {
        problem = "The registration mark's top edge ends in the corner's column, so its slope "
                  "cannot be measured: the page is not deskewed";
        return false;
    }
    angle = static_cast<float>(std::atan(static_cast<double>(-dy) / static_cast<double>(dx)));
    return true;
}

void turnImage(RowArray& image, float angle) {
    const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const std::int32_t h = image.height(), w = image.width();
    RowArray turned(h, w);
    std::fill_n(turned.data(), static_cast<std::size_t>(h) * static_cast<std::size_t>(w), Pixel{255});
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            const auto row = static_cast<std::int64_t>(y * static_cast<double>(c) + x * static_cast<double>(s));
            const auto column = static_cast<std::int64_t>(x * static_cast<double>(c) - y * static_cast<double>(s));
            if (column >= 0 && column < w && row >= 0 && row < h) turned[static_cast<std::int32_t>(row)][column] = image[y][x];
        }
    }
    for (std::int32_t y = 0; y < h; ++y) std::copy(turned[y], turned[y] + w, image[y]);
}

}  // namespace quillon
