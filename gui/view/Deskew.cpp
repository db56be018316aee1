// The deskew command: the page turned so that the registration mark's top edge lies level.
#include <cmath>
#include <cstdio>

#include "view/QuillonView.h"

namespace quillon {

void CQuillonView::OnDeskew() {
    if (!m_bPageLoaded) return;
    // Measured afresh if the page or threshold has changed since the last search.
    locateMark();
    if (m_armH == 0) {
        m_platform.messageBox("Registration mark not found: the page is not deskewed");
        return;
    }
    const std::int32_t dx = m_armEndX - m_markX, dy = m_armEndY - m_markY;
    if (dx == 0) {
        m_platform.messageBox("The registration mark's top edge ends in the corner's column, so its slope "
                              "cannot be measured: the page is not deskewed");
        return;
    }
    // Rows grow downward, so a top edge falling to the right has a positive dy and gets a negative
    // angle. With dx = 400 and dy = 4 the angle is about -0.01, and rotatePage moves the edge's
    // end by 400 * -0.01 = -4 rows, level with the corner.
    const auto angle = static_cast<float>(std::atan(static_cast<double>(-dy) / static_cast<double>(dx)));
    rotatePage(angle);
}

void CQuillonView::rotatePage(float angle) {
    char line[64];
    std::snprintf(line, sizeof line, "\nAngle of rotation-> %f\n", angle * 0.01746031746031746);
    m_platform.diagnostics() << line;

    const auto c = static_cast<float>(std::cos(static_cast<double>(angle)));
    const auto s = static_cast<float>(std::sin(static_cast<double>(angle)));
    const std::int32_t h = m_pageHeight, w = m_pageWidth;
    // A second buffer is needed because turned pixels land on places of the page not yet read.
    RowArray turned(h, w);
    std::fill_n(turned.data(), static_cast<std::size_t>(h) * static_cast<std::size_t>(w), Pixel{255});  // unreached: paper
    RowArray& page = *m_pageRows;
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < w; ++x) {
            // Each source pixel is sent to its turned place. Those landing outside the page are
            // dropped, and where two meet the later one stays.
            const auto row = static_cast<std::int64_t>(y * static_cast<double>(c) + x * static_cast<double>(s));
            const auto column = static_cast<std::int64_t>(x * static_cast<double>(c) - y * static_cast<double>(s));
            if (column >= 0 && column < w && row >= 0 && row < h) turned[static_cast<std::int32_t>(row)][column] = page[y][x];
        }
    }
    for (std::int32_t y = 0; y < h; ++y) std::copy(turned[y], turned[y] + w, page[y]);
    // Makes the next locateMark search the turned page instead of reusing the old mark.
    ++m_pageVersion;

    m_deskewBitmap = std::make_shared<RowArray>(copyOf(page));
    m_bShowOpened = 0;
    paintOnWindow(m_pageRows, h, w);
}

}  // namespace quillon
