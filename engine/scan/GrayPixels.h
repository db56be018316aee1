#pragma once

#include <cstdint>

namespace quillon {

// Colour to gray by luminance (ITU-R BT.601 weights, in fixed point).
constexpr std::uint8_t luminance(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return static_cast<std::uint8_t>((red * 77 + green * 150 + blue * 29 + 128) >> 8);
}

// A gray level seen through `alpha` (255 opaque) over white paper.
constexpr std::uint8_t onWhite(std::uint32_t gray, std::uint32_t alpha) {
    return static_cast<std::uint8_t>((gray * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The same for a gray level already multiplied by its alpha (associated alpha).
constexpr std::uint8_t premultipliedOnWhite(std::uint32_t gray, std::uint32_t alpha) {
    const std::uint32_t value = gray + (255 - alpha);
    return static_cast<std::uint8_t>(value > 255 ? 255 : value);
}

}  // namespace quillon
