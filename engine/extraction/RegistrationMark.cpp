#include "extraction/RegistrationMark.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "extraction/LineTracers.h"

namespace quillon {

namespace {

constexpr std::int32_t kFirstRow = 6;
constexpr std::int32_t kLastColumn = 7;  // columns are searched down to this one
constexpr std::int32_t kMinArmH = 380;   // both lengths must be strictly greater
constexpr std::int32_t kMinArmV = 240;
constexpr std::int32_t kColumnBlock = 64;

// Which columns of the band hold any ink: one row-order pass, so that the column-order search
// below only visits columns where a trace can start.
std::vector<std::uint8_t> columnsWithInk(const InkPage& page, std::int32_t endRow) {
    std::vector<std::uint8_t> hasInk(static_cast<std::size_t>(page.width), 0);
    // The darkest value of every column: one vectorisable pass with no stores into the page's rows.
    std::vector<Pixel> darkest(static_cast<std::size_t>(page.width), 255);
    for (std::int32_t r = kFirstRow; r < endRow; ++r) {
        const Pixel* row = page.rows[r];
        std::transform(darkest.begin(), darkest.end(), row, darkest.begin(), [](Pixel a, Pixel b) { return std::min(a, b); });
    }
    for (std::size_t c = 0; c < darkest.size(); ++c) hasInk[c] = darkest[c] < page.threshold;
    return hasInk;
}

// The simple trace lengths from the start before this one. From a dark pixel the downward trace
// first steps onto the pixel below and the rightward one onto the pixel to its right, so along a
// column (top to bottom) and along a row (right to left) one trace serves a whole run of dark
// pixels: a black page costs one trace a column, not one a pixel.
class TraceMemo {
public:
    explicit TraceMemo(std::int32_t rows)
        : rightOfHere_(static_cast<std::size_t>(rows), kUnknown), rightOfNext_(static_cast<std::size_t>(rows), kUnknown) {}

    // Column c is searched next; what is known of column c + 1 carries over.
    void startColumn(std::int32_t c) {
        forget(rightOfNext_, setInNext_);
        if (column_ == c + 1) {
            rightOfNext_.swap(rightOfHere_);
            setInNext_.swap(setHere_);
        } else {
            forget(rightOfHere_, setHere_);
        }
        column_ = c;
        lastRow_ = -2;
    }
    std::int32_t down(const InkPage& page, std::int32_t r, std::int32_t c) {
        lastDown_ = r == lastRow_ + 1 ? lastDown_ - 1 : traceDown(page, r, c);
        lastRow_ = r;
        return lastDown_;
    }
    std::int32_t right(const InkPage& page, std::int32_t r, std::int32_t c) {
        const std::int32_t known = rightOfNext_[static_cast<std::size_t>(r)];
        const std::int32_t length = known != kUnknown ? known + 1 : traceRight(page, r, c, nullptr);
        rightOfHere_[static_cast<std::size_t>(r)] = length;
        setHere_.push_back(r);
        return length;
    }

private:
    static constexpr std::int32_t kUnknown = -1;
    // Only the rows a column set are reset: most columns of a page set none.
    static void forget(std::vector<std::int32_t>& lengths, std::vector<std::int32_t>& set) {
        for (const std::int32_t r : set) lengths[static_cast<std::size_t>(r)] = kUnknown;
        set.clear();
    }
    std::vector<std::int32_t> rightOfHere_, rightOfNext_;
    std::vector<std::int32_t> setHere_, setInNext_;
    std::int32_t column_ = -2, lastRow_ = -2, lastDown_ = 0;
};

// Whether a corner starts at the dark pixel (r, c): the simple traces, or where either falls
// short the gap-bridging ones, must give a top edge over 380 and a left edge over 240. The cheap
// downward traces go first; the rightward ones, which run the whole top edge, only when the left
// edge can still pass, and a bridged left edge only when the bridged top edge passes. The outcome
// is that of tracing right, then down, then bridging both; the lengths are those of a corner found.
bool startsCorner(const InkPage& page, std::int32_t r, std::int32_t c, TraceMemo& memo, std::int32_t& armH, std::int32_t& armV) {
    std::int32_t v = memo.down(page, r, c);
    std::int32_t h = 0;
    if (v < kMinArmV) {
        v = bridgeDown(page, r, c, kForm0420.markArms.height);
        if (v <= kMinArmV) return false;
        h = bridgeRight(page, r, c, kForm0420.markArms.width);
    } else {
        h = memo.right(page, r, c);
        if (h < kMinArmH) {
            h = bridgeRight(page, r, c, kForm0420.markArms.width);
            if (h <= kMinArmH) return false;
            v = bridgeDown(page, r, c, kForm0420.markArms.height);
        }
    }
    armH = h;
    armV = v;
    return h > kMinArmH && v > kMinArmV;
}

}  // namespace

bool hasReferenceShape(const RegistrationMark& mark, const ReferenceGeometry& form) {
    constexpr double kTolerance = 0.2;
    if (!mark.found() || mark.armV <= 0) return false;
    const double proportion =
        (static_cast<double>(mark.armV) / mark.armH) / (static_cast<double>(form.markArms.height) / form.markArms.width);
    return mark.armH <= form.markArms.width * (1 + kTolerance) && mark.armV <= form.markArms.height * (1 + kTolerance) &&
           std::abs(proportion - 1) <= kTolerance;
}

RegistrationMark locateMark(const InkPage& page, const RegistrationMark& previous) {
    RegistrationMark mark;
    const std::int32_t endRow = std::min(page.height / 5, page.height);
    const std::vector<std::uint8_t> hasInk = columnsWithInk(page, endRow);

    // The arm end is where the simple rightward trace from the last dark pixel tried stopped.
    const auto recordArmEnd = [&](std::int32_t r, std::int32_t c) {
        TraceEnd end;
        traceRight(page, r, c, &end);
        mark.armEndX = end.x;
        mark.armEndY = end.y;
    };
    // Columns are searched right to left, each top to bottom; a block of columns at a time has its
    // dark pixels gathered in row order, which reads the page along its rows.
    std::int32_t lastRow = -1, lastColumn = -1;
    std::vector<std::vector<std::int32_t>> darkRows(kColumnBlock);
    TraceMemo memo(std::max(endRow, 0));
    for (std::int32_t blockEnd = page.width; blockEnd > kLastColumn;) {
        const std::int32_t blockStart = std::max(kLastColumn, blockEnd - kColumnBlock);
        const auto first = hasInk.begin() + blockStart, last = hasInk.begin() + blockEnd;
        if (std::find(first, last, 1) == last) {
            blockEnd = blockStart;
            continue;
        }
        for (auto& rows : darkRows) rows.clear();
        for (std::int32_t r = kFirstRow; r < endRow; ++r) {
            const Pixel* row = page.rows[r];
            for (std::int32_t c = blockStart; c < blockEnd; ++c)
                if (row[c] < page.threshold) darkRows[static_cast<std::size_t>(c - blockStart)].push_back(r);
        }
        for (std::int32_t c = blockEnd - 1; c >= blockStart; --c) {
            memo.startColumn(c);
            for (const std::int32_t r : darkRows[static_cast<std::size_t>(c - blockStart)]) {
                lastRow = r, lastColumn = c;
                if (startsCorner(page, r, c, memo, mark.armH, mark.armV)) {
                    mark.x = c;
                    mark.y = r;
                    recordArmEnd(r, c);
                    return mark;
                }
            }
        }
        blockEnd = blockStart;
    }
    mark.armH = mark.armV = 0;
    if (lastRow >= 0) {
        recordArmEnd(lastRow, lastColumn);
    } else {
        mark.armEndX = previous.armEndX;
        mark.armEndY = previous.armEndY;
    }
    return mark;
}

}  // namespace quillon
