#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon {

using Pixel = std::uint8_t;  // gray level: 0 black, 255 white

// An image of height rows by width columns, reached as rows[y][x] with row 0 at the top.
// Shared ownership keeps a page valid for as long as anybody still holds it, even after the
// reader that made it has read another file.
class RowArray {
public:
    // The pixels are left uninitialised: every maker of an image writes all of them.
    RowArray(std::int32_t height, std::int32_t width);

    std::int32_t height() const { return height_; }
    std::int32_t width() const { return width_; }

    Pixel* const* rows() { return rowPointers_.data(); }
    const Pixel* const* rows() const { return rowPointers_.data(); }
    Pixel* operator[](std::int32_t y) { return rowPointers_[static_cast<std::size_t>(y)]; }
    const Pixel* operator[](std::int32_t y) const { return rowPointers_[static_cast<std::size_t>(y)]; }

    // All pixels, row after row; only the makers of an image rely on this.
    Pixel* data() { return pixels_.get(); }

private:
    std::int32_t height_;
    std::int32_t width_;
    std::unique_ptr<Pixel[]> pixels_;
    std::vector<Pixel*> rowPointers_;
};

using SharedRows = std::shared_ptr<RowArray>;

// A copy of every pixel, for a picture that must not change when the image does.
RowArray copyOf(const RowArray& image);

// The colour value Windows-style painters use for a gray pixel: red = green = blue = v.
constexpr std::uint32_t grayColourValue(Pixel v) { return v * 65793u; }

}  // namespace quillon
