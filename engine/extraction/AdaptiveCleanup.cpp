#include "extraction/AdaptiveCleanup.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "common/Rounding.h"
#include "extraction/Cutters.h"
#include "extraction/PageTransform.h"

namespace quillon {

namespace {

// All lengths are shares of the box as cut, so the same box is judged the same at any scale.
constexpr float kMarginShare = 0.25f;           // the area examined beyond the frame, of the box height
constexpr float kSearchShare = 0.2f;            // how far a line may lie from where the mapping puts it
constexpr std::int32_t kFrameMisfit = 3;        // pixels two opposite lines may lie further apart or closer than a box
constexpr float kLineDarkShare = 0.9f;          // a line is dark along nearly all its length; strokes are not
constexpr std::int32_t kLargestHalo = 2;        // rows of blur beside a line's dark core
constexpr float kInkNoiseMultiple = 5.0f;       // ink lies this many noise deviations below paper...
constexpr float kInkContrastShare = 0.15f;      // ... and at least this share of the page's contrast
constexpr float kStrokeExtentShare = 0.2f;      // a stroke of writing spans a fifth of the box height
constexpr float kStrokeAreaShare = 0.006f;      // and covers this share of the box
constexpr std::int32_t kSmallestKeptPiece = 3;  // pixels of a piece kept beside a stroke (a broken pencil line)
constexpr std::int32_t kLineZoneReach = 2;      // ink this close to a line, and only there, is left of the frame

struct Band {
    std::int32_t first = -1;
    std::int32_t last = -1;
    bool found() const { return first >= 0; }
};

// Rows and columns of a pixel area, both ends included.
struct Extent {
    std::int32_t top, bottom, left, right;
    bool contains(std::int32_t r, std::int32_t c) const { return r >= top && r <= bottom && c >= left && c <= right; }
};

class BoxExamination {
public:
    BoxExamination(const RowArray& page, Point origin, std::int32_t width, std::int32_t height, Point corner, Size size,
                   const PageLevels& levels, float lineShare)
        : w_(width), h_(height), gray_(static_cast<std::size_t>(width * height)), marks_(gray_.size(), 0), size_(size) {
        for (std::int32_t r = 0; r < h_; ++r)
            std::copy(page[origin.y + r] + origin.x, page[origin.y + r] + origin.x + w_, &gray_[index(r, 0)]);
        paper_ = medianGray();
        const auto inkDepth = std::max(kInkNoiseMultiple * levels.noise, kInkContrastShare * static_cast<float>(levels.contrast()));
        inkLevel_ = paper_ - static_cast<std::int32_t>(std::lround(inkDepth));
        print_ = levels.print;
        lineLevel_ = (paper_ + std::min(levels.print, paper_)) / 2;
        expected_ = {corner.y - origin.y, corner.y - origin.y + size.height - 1, corner.x - origin.x, corner.x - origin.x + size.width - 1};
        reach_ = std::max(2, static_cast<std::int32_t>(std::lround(kSearchShare * static_cast<float>(size.height))));
        lineWidth_ = std::max(1, static_cast<std::int32_t>(std::lround(lineShare * static_cast<float>(size.height))));
    }

    BoxFrame frame(Point origin) {
        locateFrame();
        BoxFrame frame;
        frame.judged = true;
        frame.rowFound = top_.found() || bottom_.found();
        frame.columnFound = left_.found() || right_.found();
        // From the line found; a bottom or right line alone places the corner a box before it.
        frame.corner = {origin.x + (left_.found() || !right_.found() ? outline_.left : right_.last - size_.width + 1),
                        origin.y + (top_.found() || !bottom_.found() ? outline_.top : bottom_.last - size_.height + 1)};
        return frame;
    }

    AdaptiveBox judge(Point origin) {
        const BoxFrame found = frame(origin);
        eraseFrame();
        AdaptiveBox box;
        box.judged = true;
        box.origin = origin;
        box.rowFound = found.rowFound;
        box.columnFound = found.columnFound;
        box.frameCorner = found.corner;
        box.written = keepWriting(box.crop);
        auto marks = std::make_shared<RowArray>(h_, w_);
        for (std::int32_t r = 0; r < h_; ++r) std::copy(&marks_[index(r, 0)], &marks_[index(r, 0)] + w_, (*marks)[r]);
        box.marks = marks;
        if (box.written) box.image = fieldImage(box.crop);
        return box;
    }

private:
    std::size_t index(std::int32_t r, std::int32_t c) const { return static_cast<std::size_t>(r * w_ + c); }
    Pixel gray(std::int32_t r, std::int32_t c) const { return gray_[index(r, c)]; }
    Pixel& mark(std::int32_t r, std::int32_t c) { return marks_[index(r, c)]; }
    bool inside(std::int32_t r, std::int32_t c) const { return r >= 0 && c >= 0 && r < h_ && c < w_; }

    // The paper's gray here: the median of every third pixel, which is plenty for it.
    std::int32_t medianGray() const {
        std::array<std::int32_t, 256> histogram{};
        std::int32_t samples = 0;
        for (std::size_t at = 0; at < gray_.size(); at += 3, ++samples) ++histogram[gray_[at]];
        std::int32_t seen = 0;
        for (std::int32_t v = 0; v < 256; ++v)
            if (2 * (seen += histogram[static_cast<std::size_t>(v)]) >= samples) return v;
        return 255;
    }

    // The share of a row (horizontal) or column of the area, between `from` and `to`, darker than `level`.
    float darkShare(bool horizontal, std::int32_t at, std::int32_t from, std::int32_t to, std::int32_t level) const {
        const std::int32_t first = std::max(from, 0), last = std::min(to, (horizontal ? w_ : h_) - 1);
        if (last < first) return 0.0f;
        // Along a row the pixels are side by side; down a column a row apart.
        const Pixel* start = horizontal ? &gray_[index(at, first)] : &gray_[index(first, at)];
        const std::int32_t count = last - first + 1;
        std::int32_t dark = 0;
        if (horizontal) {  // apart from the column's, so that the compiler counts a row a vector at a time
            for (std::int32_t i = 0; i < count; ++i) dark += start[i] < level;
        } else {
            const auto step = static_cast<std::size_t>(w_);
            for (std::int32_t i = 0; i < count; ++i) dark += start[static_cast<std::size_t>(i) * step] < level;
        }
        return static_cast<float>(dark) / static_cast<float>(count);
    }

    // Rows (horizontal) or columns within reach of where a line is expected that are dark along
    // nearly all of [from, to], in runs: the candidates for a printed line. A stroke is never dark
    // along so much of the box, unless it is a bar written right against the line.
    std::vector<Band> lineCandidates(bool horizontal, std::int32_t expected, std::int32_t from, std::int32_t to) const {
        std::vector<Band> runs;
        const std::int32_t limit = horizontal ? h_ : w_;
        for (std::int32_t at = std::max(expected - reach_, 0); at <= std::min(expected + reach_, limit - 1); ++at) {
            if (darkShare(horizontal, at, from, to, lineLevel_) < kLineDarkShare) continue;
            if (!runs.empty() && runs.back().last == at - 1)
                runs.back().last = at;
            else
                runs.push_back({at, at});
        }
        return runs;
    }

    // The two opposite lines of the frame: the pair of candidates whose outer edges lie a box
    // apart, nearest where they were expected. Either may be missing.
    std::pair<Band, Band> frameLines(bool horizontal, std::int32_t expectedFirst, std::int32_t expectedLast, std::int32_t from,
                                     std::int32_t to, std::int32_t boxLength) const {
        const std::vector<Band> first = lineCandidates(horizontal, expectedFirst, from, to);
        const std::vector<Band> last = lineCandidates(horizontal, expectedLast, from, to);
        std::pair<Band, Band> best;
        std::int32_t bestCost = 1 << 30;
        for (const Band& a : first)
            for (const Band& b : last) {
                const std::int32_t misfit = std::abs(b.last - a.first + 1 - boxLength);
                if (b.first <= a.last || misfit > std::max(kFrameMisfit, boxLength / 16)) continue;
                const std::int32_t cost = 4 * misfit + std::abs(a.first - expectedFirst) + std::abs(b.last - expectedLast);
                if (cost < bestCost) bestCost = cost, best = {a, b};
            }
        if (!best.first.found()) {
            // One line only (the other printed faintly or not at all): the candidate nearest its place.
            const auto nearest = [](const std::vector<Band>& runs, std::int32_t expected, bool outerIsFirst) {
                Band chosen;
                for (const Band& run : runs) {
                    const std::int32_t edge = outerIsFirst ? run.first : run.last;
                    if (!chosen.found() || std::abs(edge - expected) < std::abs((outerIsFirst ? chosen.first : chosen.last) - expected))
                        chosen = run;
                }
                return chosen;
            };
            const Band a = nearest(first, expectedFirst, true), b = nearest(last, expectedLast, false);
            const bool firstCloser = a.found() && (!b.found() || std::abs(a.first - expectedFirst) <= std::abs(b.last - expectedLast));
            best = firstCloser ? std::pair<Band, Band>{a, {}} : std::pair<Band, Band>{{}, b};
        }
        return {withBlur(horizontal, best.first, +1, from, to), withBlur(horizontal, best.second, -1, from, to)};
    }

    // A line's dark core kept to twice a printed line's width from its outer edge (a side two boxes
    // share may be printed twice, line against line), so that a stroke written against it is not
    // taken for more of the line, and its blur on both sides added.
    Band withBlur(bool horizontal, Band line, std::int32_t inward, std::int32_t from, std::int32_t to) const {
        if (!line.found()) return line;
        const std::int32_t limit = horizontal ? h_ : w_;
        const auto share = [&](std::int32_t at, std::int32_t level) {
            return at >= 0 && at < limit ? darkShare(horizontal, at, from, to, level) : 0.0f;
        };
        std::int32_t outer = inward > 0 ? line.first : line.last;
        std::int32_t inner = outer;
        while (std::abs(inner - outer) < 2 * lineWidth_ && share(inner + inward, lineLevel_) >= kLineDarkShare) inner += inward;
        for (std::int32_t i = 0; i < kLargestHalo && share(outer - inward, inkLevel_) >= kLineDarkShare; ++i) outer -= inward;
        for (std::int32_t i = 0;
             i < kLargestHalo && share(inner + inward, inkLevel_) >= kLineDarkShare && share(inner + inward, lineLevel_) < kLineDarkShare;
             ++i)
            inner += inward;
        return {std::min(inner, outer), std::max(inner, outer)};
    }

    void locateFrame() {
        // Each line is measured between the other two, off the corners: first between where they
        // may lie, then between where they were found, so that a bar written against a line spans
        // too little of it to be taken for more of the line.
        const std::int32_t off = reach_ + lineWidth_ + 1;
        std::tie(left_, right_) =
            frameLines(false, expected_.left, expected_.right, expected_.top + off, expected_.bottom - off, size_.width);
        const auto between = [](const Band& first, const Band& last, std::int32_t from, std::int32_t to) {
            return std::pair{first.found() ? first.last + 2 : from, last.found() ? last.first - 2 : to};
        };
        auto [from, to] = between(left_, right_, expected_.left + off, expected_.right - off);
        std::tie(top_, bottom_) = frameLines(true, expected_.top, expected_.bottom, from, to, size_.height);
        std::tie(from, to) = between(top_, bottom_, expected_.top + off, expected_.bottom - off);
        std::tie(left_, right_) = frameLines(false, expected_.left, expected_.right, from, to, size_.width);
        // The writing area: inside the lines found, or inside where they were expected.
        interior_ = {
            top_.found() ? top_.last + 1 : expected_.top + lineWidth_, bottom_.found() ? bottom_.first - 1 : expected_.bottom - lineWidth_,
            left_.found() ? left_.last + 1 : expected_.left + lineWidth_, right_.found() ? right_.first - 1 : expected_.right - lineWidth_};
        outline_ = {top_.found() ? top_.first : expected_.top, bottom_.found() ? bottom_.last : expected_.bottom,
                    left_.found() ? left_.first : expected_.left, right_.found() ? right_.last : expected_.right};
    }

    // The frame's four lines, each with whether it runs along a row: top, bottom, left, right.
    std::array<std::pair<const Band*, bool>, 4> lines() const {
        return {{{&top_, true}, {&bottom_, true}, {&left_, false}, {&right_, false}}};
    }

    // Calls `each(r, c)` for every pixel of the four lines' bands, each along the frame's outline
    // (a corner where two bands cross twice).
    template <typename Each>
    void forEachBandPixel(Each each) const {
        const auto area = [&](std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right) {
            for (std::int32_t r = std::max(top, 0); r <= std::min(bottom, h_ - 1); ++r)
                for (std::int32_t c = std::max(left, 0); c <= std::min(right, w_ - 1); ++c) each(r, c);
        };
        for (const auto& [band, horizontal] : lines()) {
            if (!band->found()) continue;
            if (horizontal)
                area(band->first, band->last, outline_.left, outline_.right);
            else
                area(outline_.top, outline_.bottom, band->first, band->last);
        }
    }

    void markBands() {
        bands_.assign(gray_.size(), 0);
        forEachBandPixel([&](std::int32_t r, std::int32_t c) { bands_[index(r, c)] = 1; });
    }

    bool inBand(std::int32_t r, std::int32_t c) const { return bands_[index(r, c)] != 0; }

    bool ink(std::int32_t r, std::int32_t c) const { return inside(r, c) && !inBand(r, c) && gray(r, c) < inkLevel_; }

    // Erases every line, but carries a stroke across where ink meets it on both sides.
    void eraseFrame() {
        markBands();
        std::vector<Pixel> bridged(gray_.size(), 0);
        const auto carry = [&](const Band& band, bool horizontal) {
            if (!band.found()) return;
            const std::int32_t from = horizontal ? outline_.left : outline_.top, to = horizontal ? outline_.right : outline_.bottom;
            for (std::int32_t i = from; i <= to; ++i) {
                const std::int32_t r0 = horizontal ? band.first - 1 : i, c0 = horizontal ? i : band.first - 1;
                const std::int32_t r1 = horizontal ? band.last + 1 : i, c1 = horizontal ? i : band.last + 1;
                if (!ink(r0, c0) || !ink(r1, c1)) continue;
                const Pixel stroke = std::max(gray(r0, c0), gray(r1, c1));
                for (std::int32_t a = band.first; a <= band.last; ++a) {
                    const std::size_t at = horizontal ? index(a, i) : index(i, a);
                    bridged[at] = 1;
                    gray_[at] = stroke;
                }
            }
        };
        for (const auto& [band, horizontal] : lines()) carry(*band, horizontal);
        // A pixel of two bands is met twice, and dealt with alike each time.
        forEachBandPixel([&](std::int32_t r, std::int32_t c) {
            if (bridged[index(r, c)])
                mark(r, c) = static_cast<Pixel>(CleanupMark::StrokeKept);  // judged with the stroke below
            else
                erase(r, c);
        });
        // A line's blur is not equally wide all along it: a short run of ink beside the band that
        // ends in paper is more of the line, not a stroke.
        const auto trimEdges = [&](const Band& band, bool horizontal) {
            if (!band.found()) return;
            const std::int32_t from = horizontal ? outline_.left : outline_.top, to = horizontal ? outline_.right : outline_.bottom;
            for (std::int32_t i = from; i <= to; ++i) {
                if (bridged[horizontal ? index(band.first, i) : index(i, band.first)]) continue;
                for (const std::int32_t side : {-1, +1}) {
                    const std::int32_t start = side < 0 ? band.first - 1 : band.last + 1;
                    const auto at = [&](std::int32_t k) {
                        return std::pair{horizontal ? start + side * k : i, horizontal ? i : start + side * k};
                    };
                    std::int32_t run = 0;
                    while (run <= kLargestHalo && ink(at(run).first, at(run).second)) ++run;
                    if (run > kLargestHalo) continue;
                    for (std::int32_t k = 0; k < run; ++k) erase(at(k).first, at(k).second);
                }
            }
        };
        for (const auto& [band, horizontal] : lines()) trimEdges(*band, horizontal);
    }

    void erase(std::int32_t r, std::int32_t c) {
        mark(r, c) = static_cast<Pixel>(CleanupMark::FrameErased);
        gray_[index(r, c)] = static_cast<Pixel>(paper_);
    }

    bool strokeInk(std::int32_t r, std::int32_t c) const {
        if (!inside(r, c)) return false;
        const Pixel m = marks_[index(r, c)];
        if (m == static_cast<Pixel>(CleanupMark::FrameErased)) return false;
        return m == static_cast<Pixel>(CleanupMark::StrokeKept) || gray(r, c) < inkLevel_;
    }

    struct Piece {
        std::size_t first = 0, size = 0;  // its pixels' run in the pieces' pixels, all of one piece together
        Extent bounds{1 << 30, -1, 1 << 30, -1};
        bool reachesBox = false;      // a pixel inside the frame's writing area
        bool offLines = false;        // a pixel away from every line
        std::size_t withinFrame = 0;  // pixels within the frame's outline
    };

    bool nearLine(std::int32_t r, std::int32_t c) const {
        const auto near = [](const Band& band, std::int32_t at) {
            return band.found() && at >= band.first - kLineZoneReach && at <= band.last + kLineZoneReach;
        };
        return near(top_, r) || near(bottom_, r) || near(left_, c) || near(right_, c);
    }

    // 8-connected pieces of ink. Whether each pixel is stroke ink is worked out once, into a map
    // with a border of paper round the area, which the search then clears as it takes pixels.
    std::vector<Piece> inkPieces() {
        const std::int32_t stride = w_ + 2;
        std::vector<std::uint8_t> unseenInk(static_cast<std::size_t>(stride * (h_ + 2)), 0);
        const auto mapped = [&](std::int32_t r, std::int32_t c) { return static_cast<std::size_t>((r + 1) * stride + c + 1); };
        const auto erased = static_cast<Pixel>(CleanupMark::FrameErased), kept = static_cast<Pixel>(CleanupMark::StrokeKept);
        const std::int32_t inkLevel = inkLevel_, width = w_;  // held apart: the map's bytes might alias them
        for (std::int32_t r = 0; r < h_; ++r) {
            const Pixel* grays = &gray_[index(r, 0)];
            const Pixel* marks = &marks_[index(r, 0)];
            std::uint8_t* mappedRow = &unseenInk[mapped(r, 0)];
            // as strokeInk says of each pixel
            for (std::int32_t c = 0; c < width; ++c)
                mappedRow[c] = static_cast<std::uint8_t>((marks[c] != erased) & ((marks[c] == kept) | (grays[c] < inkLevel)));
        }
        std::vector<Piece> pieces;
        std::vector<std::pair<std::int32_t, std::int32_t>> stack;
        for (std::int32_t r = 0; r < h_; ++r)
            for (std::int32_t c = 0; c < w_; ++c) {
                // the next pixel of ink not taken yet along the row
                const std::uint8_t* from = &unseenInk[mapped(r, c)];
                const auto* found = static_cast<const std::uint8_t*>(std::memchr(from, 1, static_cast<std::size_t>(w_ - c)));
                if (!found) break;
                c += static_cast<std::int32_t>(found - from);
                Piece piece;
                piece.first = piecePixels_.size();
                unseenInk[mapped(r, c)] = 0;
                stack.push_back({r, c});
                while (!stack.empty()) {
                    const auto [y, x] = stack.back();
                    stack.pop_back();
                    piecePixels_.push_back(index(y, x));
                    ++piece.size;
                    piece.bounds = {std::min(piece.bounds.top, y), std::max(piece.bounds.bottom, y), std::min(piece.bounds.left, x),
                                    std::max(piece.bounds.right, x)};
                    piece.reachesBox = piece.reachesBox || interior_.contains(y, x);
                    piece.withinFrame += outline_.contains(y, x) ? 1 : 0;
                    piece.offLines = piece.offLines || !nearLine(y, x);
                    std::uint8_t* around = &unseenInk[mapped(y, x)];
                    for (std::int32_t dy = -1; dy <= 1; ++dy)
                        for (std::int32_t dx = -1; dx <= 1; ++dx)
                            if (std::uint8_t& next = around[dy * stride + dx]; next) {
                                next = 0;
                                stack.push_back({y + dy, x + dx});
                            }
                }
                pieces.push_back(std::move(piece));
            }
        return pieces;
    }

    // Marks the writing kept and the ink dropped; true when there is writing.
    bool keepWriting(InkBox& crop) {
        const float boxHeight = static_cast<float>(size_.height);
        const auto smallestExtent = static_cast<std::int32_t>(std::lround(kStrokeExtentShare * boxHeight));
        const auto smallestArea = static_cast<std::size_t>(std::lround(kStrokeAreaShare * boxHeight * static_cast<float>(size_.width)));
        const std::vector<Piece> pieces = inkPieces();
        // A stroke that lies mostly beyond the frame is a neighbour's reaching in across a side the
        // two boxes share (a comb), not this box's writing.
        const auto isStroke = [&](const Piece& p) {
            const std::int32_t extent = std::max(p.bounds.bottom - p.bounds.top, p.bounds.right - p.bounds.left) + 1;
            return p.reachesBox && p.offLines && extent >= smallestExtent && p.size >= smallestArea && 2 * p.withinFrame > p.size;
        };
        Extent strokes{1 << 30, -1, 1 << 30, -1};
        for (const Piece& p : pieces)
            if (isStroke(p))
                strokes = {std::min(strokes.top, p.bounds.top), std::max(strokes.bottom, p.bounds.bottom),
                           std::min(strokes.left, p.bounds.left), std::max(strokes.right, p.bounds.right)};
        const bool written = strokes.bottom >= 0;
        // Pieces of a broken stroke near the writing belong to it; anything else is not writing.
        const std::int32_t reach = smallestExtent;
        const Extent nearWriting{strokes.top - reach, strokes.bottom + reach, strokes.left - reach, strokes.right + reach};
        crop = {1 << 30, -1, 1 << 30, -1};
        for (const Piece& p : pieces) {
            const bool besideStroke = written && p.reachesBox && p.offLines && p.size >= kSmallestKeptPiece &&
                                      nearWriting.contains(p.bounds.top, p.bounds.left) &&
                                      nearWriting.contains(p.bounds.bottom, p.bounds.right);
            const bool kept = isStroke(p) || besideStroke;
            for (std::size_t i = p.first; i < p.first + p.size; ++i) {
                const std::size_t at = piecePixels_[i];
                marks_[at] = static_cast<Pixel>(kept ? CleanupMark::StrokeKept : CleanupMark::InkDropped);
                if (!kept) continue;
                const auto r = static_cast<std::int32_t>(at / static_cast<std::size_t>(w_));
                const auto c = static_cast<std::int32_t>(at % static_cast<std::size_t>(w_));
                crop = {std::min(crop.minRow, r), std::max(crop.maxRow, r), std::min(crop.minCol, c), std::max(crop.maxCol, c)};
            }
        }
        return written;
    }

    // The kept strokes on even paper. Writing fainter than the page's print (pencil, a blue pen)
    // is deepened to the print's contrast, so that it reads as any ink does.
    SharedRows fieldImage(const InkBox& crop) const {
        std::int32_t darkest = paper_;
        for (std::int32_t r = crop.minRow; r <= crop.maxRow; ++r)
            for (std::int32_t c = crop.minCol; c <= crop.maxCol; ++c)
                if (marks_[index(r, c)] == static_cast<Pixel>(CleanupMark::StrokeKept))
                    darkest = std::min<std::int32_t>(darkest, gray(r, c));
        const std::int32_t print = std::min(print_, paper_ - 1);
        const float deepen =
            darkest > print ? static_cast<float>(paper_ - print) / static_cast<float>(std::max(paper_ - darkest, 1)) : 1.0f;
        auto image = std::make_shared<RowArray>(crop.height(), crop.width());
        for (std::int32_t r = 0; r < crop.height(); ++r)
            for (std::int32_t c = 0; c < crop.width(); ++c) {
                const std::size_t at = index(crop.minRow + r, crop.minCol + c);
                const bool stroke = marks_[at] == static_cast<Pixel>(CleanupMark::StrokeKept);
                const float depth = stroke ? static_cast<float>(paper_ - gray_[at]) * deepen : 0.0f;
                (*image)[r][c] = static_cast<Pixel>(std::clamp<std::int64_t>(roundedHalfAway(static_cast<float>(paper_) - depth), 0, 255));
            }
        return image;
    }

    std::int32_t w_, h_;
    std::vector<Pixel> gray_;
    std::vector<Pixel> marks_;
    std::vector<std::uint8_t> bands_;       // 1 on the lines' bands
    std::vector<std::size_t> piecePixels_;  // the ink pieces' pixels, a piece after another
    Size size_;
    std::int32_t paper_ = 255, print_ = 0, inkLevel_ = 0, lineLevel_ = 0, reach_ = 2, lineWidth_ = 2;
    Extent expected_{}, interior_{}, outline_{};
    Band top_, bottom_, left_, right_;
};

}  // namespace

BoxPlace placeBox(const RegistrationMark& mark, Rect reference, const ReferenceGeometry& form) {
    return PageTransform::ofMark(mark, form).place(reference);
}

namespace {

// Examines the box with the margin around it that strokes crossing its frame reach into; nothing
// when the box is not wholly on the page, where half a box might look empty.
template <typename Verdict>
std::optional<Verdict> examineBox(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare,
                                  Verdict (*verdict)(BoxExamination&, Point)) {
    if (size.width <= 0 || size.height <= 0 || corner.x < 0 || corner.y < 0 ||
        static_cast<std::int64_t>(corner.x) + size.width > page.width() ||
        static_cast<std::int64_t>(corner.y) + size.height > page.height())
        return std::nullopt;
    const auto margin = static_cast<std::int32_t>(std::lround(kMarginShare * static_cast<float>(size.height)));
    const Point origin{std::max(corner.x - margin, 0), std::max(corner.y - margin, 0)};
    const std::int32_t right = std::min(corner.x + size.width + margin, page.width());
    const std::int32_t bottom = std::min(corner.y + size.height + margin, page.height());
    BoxExamination examination(page, origin, right - origin.x, bottom - origin.y, corner, size, levels, lineShare);
    return verdict(examination, origin);
}

}  // namespace

AdaptiveBox cleanBoxAdaptive(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare) {
    return examineBox<AdaptiveBox>(page, corner, size, levels, lineShare,
                                   [](BoxExamination& box, Point origin) { return box.judge(origin); })
        .value_or(AdaptiveBox{});
}

BoxFrame findBoxFrame(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare) {
    return examineBox<BoxFrame>(page, corner, size, levels, lineShare, [](BoxExamination& box, Point origin) { return box.frame(origin); })
        .value_or(BoxFrame{});
}

}  // namespace quillon
