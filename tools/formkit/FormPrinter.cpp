/*
 * Draws the blank form as pixels: a white page, then the mark, the box frames, the signature line
 * and the text. Ink reaches the page through fillRect, which overwrites, or through layInk, which
 * can only darken, and both clip at the page's edges. The white fill has to come first, because
 * layInk blends with the pixels already there and keeps the darker value.
 */
#include "FormPrinter.h"

#include <algorithm>

#include "GlyphRenderer.h"
#include "extraction/RegistrationMark.h"

namespace quillon::formkit {

namespace {

constexpr Pixel kPrint = 0;

void printText(RowArray& page, const train::GlyphRenderer& font, const std::u32string& text, int pixelHeight, int left, int centreRow) {
    const auto image = font.renderLine(text, pixelHeight);
    layInk(page, image.ink, image.width, image.height, left, centreRow - image.height / 2, kPrint);
}

// The four edges lie inside the box, so the frame's outer edge is the box itself and the gap to
// the next box stays as laid out.
void frameBox(RowArray& page, Point corner, Size box) {
    const std::int32_t t = kLineThickness;
    fillRect(page, corner.x, corner.y, box.width, t, kPrint);
    fillRect(page, corner.x, corner.y + box.height - t, box.width, t, kPrint);
    fillRect(page, corner.x, corner.y, t, box.height, kPrint);
    fillRect(page, corner.x + box.width - t, corner.y, t, box.height, kPrint);
}

}  // namespace

std::string labelFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

// The right and bottom ends are exclusive, and a width or height of zero or less draws nothing.
void fillRect(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value) {
    for (std::int32_t y = std::max(top, 0); y < std::min(top + height, page.height()); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + width, page.width()); ++x) page[y][x] = value;
}

void layInk(RowArray& page, const std::vector<float>& coverage, int width, int height, int left, int top, Pixel ink) {
    for (int y = 0; y < height; ++y) {
        const int py = top + y;
        if (py < 0 || py >= page.height()) continue;
        for (int x = 0; x < width; ++x) {
            const int px = left + x;
            const float c = coverage[static_cast<std::size_t>(y * width + x)];
            if (px < 0 || px >= page.width() || c <= 0.0f) continue;
            // Half coverage of black on white gives 255 * 0.5 + 0 = 127.5, stored as 128 after
            // rounding. The minimum below keeps a lighter ink from brightening a darker pixel,
            // such as a printed frame under a stroke.
            const float gray = static_cast<float>(page[py][px]) * (1.0f - c) + static_cast<float>(ink) * c;
            page[py][px] = std::min(page[py][px], static_cast<Pixel>(gray + 0.5f));
        }
    }
}

RowArray printBlankForm(const FormLayout& layout) {
    RowArray page(kPageHeight, kPageWidth);
    fillRect(page, 0, 0, kPageWidth, kPageHeight, kWhite);

    // The locator measures the corner from the column right of the left edge and from the top
    // row of the top edge, so the left edge is drawn just left of the reference column.
    const std::int32_t t = kLineThickness;
    // The extra t makes up for the start moved left, so the arm still ends at mark.x +
    // markArms.width.
    fillRect(page, layout.mark.x - t, layout.mark.y, kForm0420.markArms.width + t, t, kPrint);
    fillRect(page, layout.mark.x - t, layout.mark.y, t, kForm0420.markArms.height, kPrint);

    const train::GlyphRenderer font(labelFont());
    printText(page, font, U"APPLICATION FORM 0420", 64, 150, 300);
    printText(page, font, U"Write one capital letter or digit in each box, in dark ink.", 34, 150, 700 + 80);
    for (const BoxField& field : layout.boxFields) {
        for (const Point& box : field.boxes) frameBox(page, box, field.box);
        const Point first = field.boxes.front();
        // Each byte of the label becomes one code point, so labels need to be ASCII. The label is
        // centred on the first row of boxes, also for a field of two rows.
        printText(page, font, std::u32string(field.label.begin(), field.label.end()), 40, 150, first.y + field.box.height / 2);
    }
    const LineRegionPoints& line = layout.lineField.points;
    // The line stops 20 pixels short of the region's right edge: on form 0420 it runs from x 420
    // up to 1500, in a region that ends at 1520.
    fillRect(page, line.start.x, line.start.y, line.bottomRight.x - 20 - line.start.x, t, kPrint);
    printText(page, font, std::u32string(layout.lineField.label.begin(), layout.lineField.label.end()), 40, 150, line.start.y - 20);
    printText(page, font, U"Form 0420 - sample form of the Quillon form reader", 28, 150, kPageHeight - 150);
    return page;
}

}  // namespace quillon::formkit
