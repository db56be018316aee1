#include "extraction/FieldCleanup.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "extraction/InkPage.h"
#include "extraction/LineTracers.h"
#include "extraction/Threshold.h"

namespace quillon {

namespace {

constexpr std::int32_t kFrameReach = 10;  // rows and columns searched for the left and bottom frame
constexpr std::int32_t kRightFrameReach = 8;
constexpr std::int32_t kMinWallTrace = 25;
constexpr std::int32_t kMinCropInk = 10;
constexpr Pixel kInkLevel = 50;

void fillRows(RowArray& cut, std::int32_t first, std::int32_t last, Pixel value) {
    for (std::int32_t r = std::max(first, 0); r <= std::min(last, cut.height() - 1); ++r) std::fill(cut[r], cut[r] + cut.width(), value);
}

void fillColumns(RowArray& cut, std::int32_t first, std::int32_t last, Pixel value) {
    first = std::max(first, 0);
    last = std::min(last, cut.width() - 1);
    for (std::int32_t r = 0; r < cut.height(); ++r)
        for (std::int32_t c = first; c <= last; ++c) cut[r][c] = value;
}

void fillColumnFrom(RowArray& cut, std::int32_t c, std::int32_t fromRow, Pixel value) {
    for (std::int32_t r = fromRow; r < cut.height(); ++r) cut[r][c] = value;
}

// The first row of rows 0..lastRow in column c where a wall starts that runs down further than
// `minTrace`, or -1.
std::int32_t wallStart(const InkPage& ink, std::int32_t c, std::int32_t lastRow, std::int32_t minTrace) {
    for (std::int32_t r = 0; r <= std::min(lastRow, ink.height - 1); ++r)
        if (ink.dark(r, c) && traceDownIn(ink, r, c) > minTrace) return r;
    return -1;
}

}  // namespace

void cleanBox(RowArray& cut, std::int32_t pageThreshold) {
    const std::int32_t h = cut.height(), w = cut.width();
    const InkPage ink{cut.rows(), h, w, pageThreshold};

    fillColumns(cut, 0, 3, kMarginGray);
    fillRows(cut, 0, kFrameReach, kMarginGray);
    fillColumns(cut, w - 4, w - 1, kMarginGray);

    // Left and right frames: found only where the page threshold lies above the margin gray.
    for (std::int32_t c = 0; c <= std::min(kFrameReach, w - 1); ++c)
        if (const std::int32_t r = wallStart(ink, c, kFrameReach, 0); r >= 0) fillColumnFrom(cut, c, r, kFrameGray);
    for (std::int32_t c = std::max(w - kRightFrameReach, 0); c < w; ++c)
        if (const std::int32_t r = wallStart(ink, c, kRightFrameReach, kMinWallTrace); r >= 0) fillColumnFrom(cut, c, r, kMarginGray);

    // Bottom frame line: rewritten row by row from the top, each row seeing the one above as
    // already rewritten, so only ink that comes down onto the line stays.
    for (std::int32_t r = std::max(h - kFrameReach, 0); r < h; ++r) {
        for (std::int32_t c = 0; c <= std::min(kFrameReach, w - 1); ++c) {
            if (!ink.dark(r, c) || traceRightIn(ink, r, c) <= kMinWallTrace) continue;
            for (std::int32_t x = c; x < w; ++x) cut[r][x] = ink.dark(r, x) && ink.dark(r - 1, x) ? 0 : kMarginGray;
            break;
        }
    }
    fillRows(cut, h - 2, h - 1, kFrameGray);
}

SharedRows cropToInk(const RowArray& cut, InkBox& box, Notices& notices) {
    const std::int32_t h = cut.height(), w = cut.width();
    box = {10000, 0, 10000, 0};
    const std::int32_t t = selectThreshold(cut.rows(), w, h);
    std::int32_t inkPixels = 0;
    for (std::int32_t r = 0; r < h; ++r) {
        for (std::int32_t c = 0; c < w; ++c) {
            if (cut[r][c] >= t) continue;
            box.minRow = std::min(box.minRow, r);
            box.minCol = std::min(box.minCol, c);
            box.maxRow = std::max(box.maxRow, r);
            box.maxCol = std::max(box.maxCol, c);
            ++inkPixels;
        }
    }
    if (inkPixels < kMinCropInk) box = {0, h - 1, 0, w - 1};
    if (std::optional<Notice> thin = thinInkBoxNotice(box)) notices.push_back(std::move(*thin));
    auto crop = std::make_shared<RowArray>(box.height(), box.width());
    for (std::int32_t r = 0; r < box.height(); ++r)
        std::copy(cut[box.minRow + r] + box.minCol, cut[box.minRow + r] + box.maxCol + 1, (*crop)[r]);
    return crop;
}

std::int32_t countInk(const RowArray& crop) {
    std::int32_t count = 0;
    for (std::int32_t r = 0; r < crop.height(); ++r)
        count += static_cast<std::int32_t>(std::count_if(crop[r], crop[r] + crop.width(), [](Pixel p) { return p < kInkLevel; }));
    return count;
}

}  // namespace quillon
