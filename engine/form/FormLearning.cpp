#include "form/FormLearning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "common/TextLists.h"
#include "extraction/Deskew.h"
#include "extraction/RegistrationMark.h"
#include "extraction/Threshold.h"
#include "registration/ReferencePrint.h"

namespace quillon {

namespace {

constexpr double kPixelsPerMillimetre = 300 / 25.4;
constexpr std::int32_t kSmallestBox = 35;      // 3 mm
constexpr std::int32_t kLargestBox = 142;      // 12 mm
constexpr std::int32_t kSmallestScanned = 33;  // a 3 mm box scanned a few per cent small
constexpr std::int32_t kThickestLine = 8;
// A blank form at 300 dpi: the larger of A4 (2480 x 3508) and Letter (2550 x 3300) each way, and a tenth.
constexpr Size kLargestBlank{2805, 3859};
constexpr double kStraightSide = 0.9;  // of a side's pixels dark: a printed line, not a letter's bowl

// A bubble's inside is a round area: of its bounding square, pi / 4 of it, give or take a scan's
// jagged edge; its sides alike within this share; its ring thin beside it, and paper beyond it
// nearly all round, along this many points.
constexpr double kRoundLeast = 0.7, kRoundMost = 0.86;
constexpr double kBubbleSides = 0.15;
constexpr double kBubbleLineShare = 0.15;
constexpr int kBubbleSamples = 48;
constexpr double kBubbleClearShare = 0.75;
// Choices are rows of one grid when their options lie within this many millimetres of each other's,
// at most this many boxes apart row from row.
constexpr double kGridSlack = 0.4;
constexpr double kLargestGridPitch = 3.0;

// A choice's options lie at most this many boxes apart; boxes further apart are ticks of their own.
constexpr std::int32_t kWidestOptionGap = 10;

double millimetres(std::int32_t pixels) { return std::round(pixels / kPixelsPerMillimetre * 100) / 100; }

// A box found: its frame's outer rectangle, and the paper inside it. Boxes repeat at the pitch of
// their insides: a side two boxes share may be one line or two printed against each other, and
// belongs to both outer rectangles.
struct FoundBox {
    Rect outer;
    Point inside;
    bool round = false;  // a bubble: a ring rather than four lines
    std::int32_t right() const { return outer.corner.x + outer.size.width; }
};

struct FoundRow {
    std::vector<FoundBox> boxes;
    std::int32_t pitch = 0;  // from one box's left edge to the next one's; 0 for a single box
};

bool similar(std::int32_t a, std::int32_t b, std::int32_t within) { return std::abs(a - b) <= within; }

// How many dark pixels the line from (x, y) running `length` along (dx, dy) holds.
std::int32_t darkAlong(const cv::Mat& ink, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::int32_t length) {
    std::int32_t dark = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int32_t px = x + i * dx, py = y + i * dy;
        if (px >= 0 && py >= 0 && px < ink.cols && py < ink.rows && ink.at<uchar>(py, px)) ++dark;
    }
    return dark;
}

// How thick the frame is beyond an interior side: dark pixels outward from it along its middle.
std::int32_t thickness(const cv::Mat& ink, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
    std::int32_t t = 0;
    while (t < kThickestLine && x + (t + 1) * dx >= 0 && y + (t + 1) * dy >= 0 && x + (t + 1) * dx < ink.cols &&
           y + (t + 1) * dy < ink.rows && ink.at<uchar>(y + (t + 1) * dy, x + (t + 1) * dx))
        ++t;
    return t;
}

// The page's white areas, each with its bounding box and area (OpenCV's statistics), which boxes
// and bubbles are both found among.
cv::Mat paperAreas(const cv::Mat& ink) {
    cv::Mat labels, stats, centroids;
    cv::connectedComponentsWithStats(ink == 0, labels, stats, centroids, 4);
    return stats;
}

// Every closed box: a white area of box size, nearly rectangular, enclosed by four straight lines.
std::vector<FoundBox> findBoxes(const cv::Mat& ink, const cv::Mat& stats) {
    std::vector<FoundBox> boxes;
    for (int i = 1; i < stats.rows; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const int area = stats.at<int>(i, cv::CC_STAT_AREA);
        // The inside is smaller than the box by its lines; the box itself is judged once they are measured.
        if (w < kSmallestBox - 2 * kThickestLine || h < kSmallestBox - 2 * kThickestLine || w > kLargestBox || h > kLargestBox) continue;
        if (area < 0.85 * w * h) continue;
        const auto straight = [&](std::int32_t sx, std::int32_t sy, std::int32_t dx, std::int32_t dy, std::int32_t length) {
            return darkAlong(ink, sx, sy, dx, dy, length) >= kStraightSide * length;
        };
        if (!straight(x, y - 1, 1, 0, w) || !straight(x, y + h, 1, 0, w) || !straight(x - 1, y, 0, 1, h) || !straight(x + w, y, 0, 1, h))
            continue;
        const std::int32_t left = thickness(ink, x, y + h / 2, -1, 0), right = thickness(ink, x + w - 1, y + h / 2, 1, 0);
        const std::int32_t top = thickness(ink, x + w / 2, y, 0, -1), bottom = thickness(ink, x + w / 2, y + h - 1, 0, 1);
        const Size outer{w + left + right, h + top + bottom};
        if (outer.width < kSmallestScanned || outer.height < kSmallestScanned) continue;
        boxes.push_back({{{x - left, y - top}, outer}, {x, y}});
    }
    return boxes;
}

// Every round bubble: a round white area of box size enclosed by a thin printed ring with paper
// beyond it (a letter's bowl has a thick stroke and ink beside it).
std::vector<FoundBox> findBubbles(const cv::Mat& ink, const cv::Mat& stats) {
    std::vector<FoundBox> bubbles;
    const auto dark = [&](double x, double y) {
        const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
        return px >= 0 && py >= 0 && px < ink.cols && py < ink.rows && ink.at<uchar>(py, px) != 0;
    };
    for (int i = 1; i < stats.rows; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        const double roundness = stats.at<int>(i, cv::CC_STAT_AREA) / (double(w) * h);
        if (w < kSmallestBox - 2 * kThickestLine || h < kSmallestBox - 2 * kThickestLine || w > kLargestBox || h > kLargestBox ||
            std::abs(w - h) > kBubbleSides * std::max(w, h) || roundness < kRoundLeast || roundness > kRoundMost)
            continue;
        const double cx = x + (w - 1) / 2.0, cy = y + (h - 1) / 2.0;
        // The ring's width, along the four axes from the inside outward.
        const std::int32_t ring =
            thickness(ink, x, static_cast<std::int32_t>(cy), -1, 0) + thickness(ink, x + w - 1, static_cast<std::int32_t>(cy), 1, 0) +
            thickness(ink, static_cast<std::int32_t>(cx), y, 0, -1) + thickness(ink, static_cast<std::int32_t>(cx), y + h - 1, 0, 1);
        const double line = ring / 4.0;
        if (line < 1 || line > kBubbleLineShare * w) continue;
        int onRing = 0, beyond = 0;
        for (int k = 0; k < kBubbleSamples; ++k) {
            const double a = 2 * std::numbers::pi * k / kBubbleSamples, c = std::cos(a), sn = std::sin(a);
            onRing += dark(cx + (w / 2.0 + line / 2) * c, cy + (h / 2.0 + line / 2) * sn);
            beyond += !dark(cx + (w / 2.0 + line + 3) * c, cy + (h / 2.0 + line + 3) * sn);
        }
        if (onRing < kStraightSide * kBubbleSamples || beyond < kBubbleClearShare * kBubbleSamples) continue;
        const auto l = static_cast<std::int32_t>(std::lround(line));
        const Size outer{w + 2 * l, h + 2 * l};
        if (outer.width < kSmallestScanned || outer.height < kSmallestScanned) continue;
        bubbles.push_back({{{x - l, y - l}, outer}, {x, y}, true});
    }
    return bubbles;
}

// Boxes side by side at one height, of one size and at one pitch, make a row.
std::vector<FoundRow> rowsOf(std::vector<FoundBox> boxes) {
    // Left to right, so that a row grows from its first box whichever way the page is turned.
    std::sort(boxes.begin(), boxes.end(), [](const FoundBox& a, const FoundBox& b) {
        return a.outer.corner.x != b.outer.corner.x ? a.outer.corner.x < b.outer.corner.x : a.outer.corner.y < b.outer.corner.y;
    });
    std::vector<bool> taken(boxes.size(), false);
    std::vector<FoundRow> rows;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (taken[i]) continue;
        FoundRow row{{boxes[i]}, 0};
        taken[i] = true;
        for (bool grew = true; grew;) {
            grew = false;
            const FoundBox& last = row.boxes.back();
            for (std::size_t j = 0; j < boxes.size(); ++j) {
                const FoundBox& next = boxes[j];
                if (taken[j] || !similar(next.outer.corner.y, last.outer.corner.y, last.outer.size.height / 4) ||
                    !similar(next.outer.size.width, last.outer.size.width, 4) ||
                    !similar(next.outer.size.height, last.outer.size.height, 4))
                    continue;
                const std::int32_t pitch = next.inside.x - last.inside.x;
                // The next box lies within a box's width of this one's right edge, at the row's pitch.
                if (pitch <= 0 || next.outer.corner.x - last.right() > last.outer.size.width) continue;
                // At the pitch of the row so far, within a tenth of a box: a scan's noise moves a
                // line by a pixel or two, a group apart by more.
                const std::int32_t pitchSoFar =
                    row.boxes.size() > 1 ? (last.inside.x - row.boxes.front().inside.x) / static_cast<std::int32_t>(row.boxes.size() - 1)
                                         : pitch;
                if (!similar(pitch, pitchSoFar, std::max(3, last.outer.size.width / 10))) continue;
                row.boxes.push_back(next);
                taken[j] = true;
                grew = true;
                break;
            }
        }
        // The pitch over the whole row: the first box's frame may be thinner than the shared ones.
        if (row.boxes.size() > 1)
            row.pitch = static_cast<std::int32_t>(
                std::lround(double(row.boxes.back().inside.x - row.boxes.front().inside.x) / double(row.boxes.size() - 1)));
        rows.push_back(std::move(row));
    }
    return rows;
}

// Choices one below another with the same options at the same places, at one row pitch, are the
// questions of one grid, as answer sheets print them. `choices` in reading order.
std::vector<TemplateField> gridsOf(std::vector<TemplateField> fields) {
    std::vector<TemplateField> grids;
    for (TemplateField& field : fields) {
        if (!grids.empty()) {
            TemplateField& grid = grids.back();
            const double pitch = field.y - (grid.y + (grid.rows - 1) * (grid.boxHeight + grid.rowGap));
            const bool sameRow = grid.kind == TemplateField::Kind::Choice && field.kind == TemplateField::Kind::Choice &&
                                 field.shape == grid.shape && field.boxes == grid.boxes && std::abs(field.x - grid.x) <= kGridSlack &&
                                 std::abs(field.gap - grid.gap) <= kGridSlack && std::abs(field.boxWidth - grid.boxWidth) <= kGridSlack &&
                                 std::abs(field.boxHeight - grid.boxHeight) <= kGridSlack;
            const double rowPitch = grid.boxHeight + grid.rowGap;
            if (sameRow && pitch > grid.boxHeight && pitch <= kLargestGridPitch * grid.boxHeight &&
                (grid.rows == 1 || std::abs(pitch - rowPitch) <= kGridSlack)) {
                if (grid.rows == 1) grid.rowGap = std::round((pitch - grid.boxHeight) * 100) / 100;
                ++grid.rows;
                continue;
            }
        }
        grids.push_back(std::move(field));
    }
    return grids;
}

}  // namespace

std::optional<RegistrationMark> findFormMark(RowArray& page, std::string& problem) {
    const RegistrationMark mark = locateMark({page.rows(), page.height(), page.width(), readingPageThreshold(page)}, {});
    if (mark.found() && hasReferenceShape(mark)) return mark;
    problem = "no registration mark is found on it: a form's mark is a corner of a top edge of " +
              std::to_string(kForm0420.markArms.width) + " and a left edge of " + std::to_string(kForm0420.markArms.height) +
              " pixels at 300 dpi in the page's top fifth";
    return std::nullopt;
}

namespace {

// The page's ink: 255 where darker than its threshold.
cv::Mat inkOf(const RowArray& page) {
    const std::int32_t threshold = readingPageThreshold(page);
    cv::Mat ink(page.height(), page.width(), CV_8U);
    for (std::int32_t y = 0; y < page.height(); ++y)
        for (std::int32_t x = 0; x < page.width(); ++x) ink.at<uchar>(y, x) = page[y][x] < threshold ? 255 : 0;
    return ink;
}

// A form registered on its print needs features to match its pages by: a filled page hides some
// under writing, and a fit needs a few dozen.
constexpr int kFewestPrintFeatures = 60;

// Rows this long say how a blank lies: their ends are far enough apart that a pixel is a few
// hundredths of a degree.
constexpr std::size_t kFewestBoxesToLevelBy = 4;

// A square printed solid: nearly all its bounding box ink, nearly as wide as high.
constexpr double kSolidShare = 0.9;
constexpr double kSquareSides = 0.15;  // its sides may differ by this share

}  // namespace

Angle levellingTurn(const RowArray& page) {
    std::vector<double> slopes;
    const cv::Mat ink = inkOf(page);
    for (const FoundRow& row : rowsOf(findBoxes(ink, paperAreas(ink)))) {
        if (row.boxes.size() < kFewestBoxesToLevelBy) continue;
        const FoundBox &first = row.boxes.front(), &last = row.boxes.back();
        slopes.push_back(double(last.outer.corner.y - first.outer.corner.y) / double(last.outer.corner.x - first.outer.corner.x));
    }
    if (slopes.empty()) return {};
    std::nth_element(slopes.begin(), slopes.begin() + static_cast<std::ptrdiff_t>(slopes.size() / 2), slopes.end());
    return Angle::radians(-std::atan(slopes[slopes.size() / 2]));
}

Angle straightenBlank(RowArray& page) {
    const Angle turn = levellingTurn(page);
    if (std::abs(turn.inDegrees()) <= kSmallestTiltWorthTurning.inDegrees()) return {};
    straightenImage(page, turn);
    return turn;
}

namespace {

std::vector<Rect> cornerSquaresIn(const cv::Mat& ink) {
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8);
    std::vector<Rect> squares;
    for (int i = 1; i < count; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        const int w = stats.at<int>(i, cv::CC_STAT_WIDTH), h = stats.at<int>(i, cv::CC_STAT_HEIGHT);
        if (w < kSmallestScanned || h < kSmallestScanned || w > kLargestBox || h > kLargestBox) continue;
        if (std::abs(w - h) > kSquareSides * std::max(w, h) || stats.at<int>(i, cv::CC_STAT_AREA) < kSolidShare * w * h) continue;
        squares.push_back({{x, y}, {w, h}});
    }
    std::sort(squares.begin(), squares.end(),
              [](const Rect& a, const Rect& b) { return a.corner.y != b.corner.y ? a.corner.y < b.corner.y : a.corner.x < b.corner.x; });
    return squares;
}

}  // namespace

std::vector<Rect> findCornerSquares(const RowArray& page) { return cornerSquaresIn(inkOf(page)); }

std::vector<Point> squareCorners(const std::vector<Rect>& squares) {
    std::vector<Point> corners;
    for (const Rect& square : squares) corners.push_back(square.corner);
    return corners;
}

bool printsEnoughToRegisterOn(const RowArray& page, std::string& problem) {
    const int features = ReferencePrint(page, {}, kForm0420.dotsPerInch).features();
    if (features >= kFewestPrintFeatures) return true;
    problem += ", and it prints too little to register its pages on: " + std::to_string(features) + " features of its print where " +
               std::to_string(kFewestPrintFeatures) + " are needed (a form's title, labels and rules give hundreds)";
    return false;
}

std::optional<FormTemplate> learnTemplate(RowArray& page, std::string& problem) {
    // A form is printed on A4 or Letter: a scan far larger is no blank form, and would take long
    // and much memory to search.
    if (page.width() > kLargestBlank.width || page.height() > kLargestBlank.height) {
        problem = "a blank scan of A4 or Letter at 300 dpi is at most " + std::to_string(kLargestBlank.width) + " x " +
                  std::to_string(kLargestBlank.height) + " pixels; this one is " + std::to_string(page.width()) + " x " +
                  std::to_string(page.height());
        return std::nullopt;
    }
    const std::optional<RegistrationMark> mark = findFormMark(page, problem);
    if (!mark && !printsEnoughToRegisterOn(page, problem)) return std::nullopt;
    // Without a mark to straighten its filled pages by, the form's boxes are measured level.
    const Angle straightenedBy = mark ? Angle{} : straightenBlank(page);
    const cv::Mat ink = inkOf(page);

    const cv::Mat areas = paperAreas(ink);
    const std::vector<FoundBox> found = findBoxes(ink, areas);
    if (found.size() > kMostTemplateBoxes) {
        problem = std::to_string(found.size()) + " boxes are found on it, more than the " + std::to_string(kMostTemplateBoxes) +
                  " a form may have: is it a blank form?";
        return std::nullopt;
    }
    std::vector<FoundRow> rows = rowsOf(found);
    std::sort(rows.begin(), rows.end(),
              [](const FoundRow& a, const FoundRow& b) { return a.boxes.front().outer.corner.y < b.boxes.front().outer.corner.y; });
    FormTemplate form;
    form.code = "LEARNED";
    form.page = {page.width(), page.height()};
    if (mark) {
        form.markAt = Point{mark->x, mark->y};
        form.markArms = {mark->armH, mark->armV};
    } else {
        form.registration = Registration::Print;
        form.straightenedBy = straightenedBy;
        form.anchors = squareCorners(cornerSquaresIn(ink));
    }
    std::vector<bool> used(rows.size(), false);
    struct Group {
        std::vector<const FoundRow*> rows;
    };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (used[i]) continue;
        Group group{{&rows[i]}};
        used[i] = true;
        // Rows below of the same boxes, at one row pitch, join the field.
        std::int32_t rowPitch = 0;
        for (std::size_t j = i + 1; j < rows.size(); ++j) {
            const FoundRow& last = *group.rows.back();
            const FoundRow& next = rows[j];
            const FoundBox &a = last.boxes.front(), &b = next.boxes.front();
            const std::int32_t pitch = b.inside.y - a.inside.y;
            // A box alone is a tick box, each its own, however many stand in a column.
            if (used[j] || last.boxes.size() == 1 || next.boxes.size() != last.boxes.size() ||
                !similar(a.outer.corner.x, b.outer.corner.x, 3) || !similar(a.outer.size.height, b.outer.size.height, 4) ||
                !similar(next.pitch, last.pitch, 3) || pitch > 2 * a.outer.size.height || (rowPitch != 0 && !similar(pitch, rowPitch, 3)))
                continue;
            rowPitch = pitch;
            group.rows.push_back(&next);
            used[j] = true;
        }
        groups.push_back(std::move(group));
    }
    // A box alone, in no row of boxes, is a tick box: with others of its size at one height, at one
    // pitch and at most kWidestOptionGap boxes apart (their labels between them) the options of a
    // choice, else a tick.
    const auto alone = [](const Group& g) { return g.rows.size() == 1 && g.rows.front()->boxes.size() == 1; };
    std::vector<const FoundBox*> singles;
    for (const Group& group : groups)
        if (alone(group)) singles.push_back(&group.rows.front()->boxes.front());
    // Round bubbles are tick boxes too, grouped only with bubbles.
    const std::vector<FoundBox> bubbles = findBubbles(ink, areas);
    for (const FoundBox& bubble : bubbles) singles.push_back(&bubble);
    std::sort(singles.begin(), singles.end(), [](const FoundBox* a, const FoundBox* b) { return a->inside.x < b->inside.x; });
    std::vector<std::vector<const FoundBox*>> tickGroups;
    for (const FoundBox* box : singles) {
        std::vector<const FoundBox*>* nearest = nullptr;
        for (std::vector<const FoundBox*>& ticks : tickGroups) {
            const FoundBox& last = *ticks.back();
            const std::int32_t pitch = box->inside.x - last.inside.x;
            const std::int32_t pitchSoFar = ticks.size() > 1 ? ticks[1]->inside.x - ticks[0]->inside.x : pitch;
            if (box->round != last.round || !similar(box->outer.corner.y, last.outer.corner.y, last.outer.size.height / 4) ||
                !similar(box->outer.size.width, last.outer.size.width, 4) || !similar(box->outer.size.height, last.outer.size.height, 4) ||
                pitch <= 0 || pitch - last.outer.size.width > kWidestOptionGap * last.outer.size.width ||
                !similar(pitch, pitchSoFar, std::max(6, pitchSoFar / 10)))
                continue;
            if (!nearest || last.inside.x > nearest->back()->inside.x) nearest = &ticks;
        }
        if (nearest)
            nearest->push_back(box);
        else
            tickGroups.push_back({box});
    }
    groups.erase(std::remove_if(groups.begin(), groups.end(), alone), groups.end());
    // Reading order: top to bottom, and left to right among fields that start at one height.
    const auto before = [](Point pa, Point pb) { return std::abs(pa.y - pb.y) > 20 ? pa.y < pb.y : pa.x < pb.x; };
    std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
        return before(a.rows.front()->boxes.front().outer.corner, b.rows.front()->boxes.front().outer.corner);
    });
    std::vector<TemplateField> tickFields;
    for (const std::vector<const FoundBox*>& ticks : tickGroups) {
        const Rect box = ticks.front()->outer;
        TemplateField field;
        field.kind = ticks.size() > 1 ? TemplateField::Kind::Choice : TemplateField::Kind::Tick;
        field.x = millimetres(box.corner.x);
        field.y = millimetres(box.corner.y);
        field.boxWidth = millimetres(box.size.width);
        field.boxHeight = millimetres(box.size.height);
        field.boxes = static_cast<int>(ticks.size());
        if (ticks.size() > 1) field.gap = millimetres(ticks[1]->outer.corner.x - ticks[0]->outer.corner.x - box.size.width);
        if (ticks.front()->round) field.shape = TickShape::Circle, field.cancelling = false;
        for (std::size_t i = 0; field.kind == TemplateField::Kind::Choice && i < ticks.size(); ++i)
            field.options.push_back({"Option" + std::to_string(i + 1), std::to_string(i + 1)});
        tickFields.push_back(std::move(field));
    }
    const auto fieldPlace = [](const TemplateField& f) { return Point{templatePixels(f.x), templatePixels(f.y)}; };
    std::sort(tickFields.begin(), tickFields.end(),
              [&](const TemplateField& a, const TemplateField& b) { return before(fieldPlace(a), fieldPlace(b)); });
    tickFields = gridsOf(std::move(tickFields));
    std::vector<TemplateField> boxFields;
    for (const Group& group : groups) {
        const FoundRow& first = *group.rows.front();
        const Rect box = first.boxes.front().outer;
        TemplateField field;
        field.kind = TemplateField::Kind::Alphanumeric;
        field.x = millimetres(box.corner.x);
        field.y = millimetres(box.corner.y);
        field.boxes = static_cast<int>(first.boxes.size());
        field.rows = static_cast<int>(group.rows.size());
        // Boxes that share their sides (a comb) lie a pitch apart with no paper between them.
        const std::int32_t pitch = first.pitch != 0 ? first.pitch : box.size.width;
        const std::int32_t width = std::min(box.size.width, pitch);
        field.boxWidth = millimetres(width);
        field.gap = millimetres(pitch - width);
        const std::int32_t rowPitch =
            group.rows.size() > 1 ? group.rows[1]->boxes.front().inside.y - first.boxes.front().inside.y : box.size.height;
        const std::int32_t height = std::min(box.size.height, rowPitch);
        field.boxHeight = millimetres(height);
        field.rowGap = millimetres(rowPitch - height);
        boxFields.push_back(std::move(field));
    }
    std::merge(boxFields.begin(), boxFields.end(), tickFields.begin(), tickFields.end(), std::back_inserter(form.fields),
               [&](const TemplateField& a, const TemplateField& b) { return before(fieldPlace(a), fieldPlace(b)); });
    for (TemplateField& field : form.fields) field.label = field.name = "Field" + std::to_string(&field - form.fields.data() + 1);
    if (form.fields.empty()) {
        problem = "no box of 3 to 12 mm with a closed frame is found on it";
        return std::nullopt;
    }
    // What form make would refuse of the template, learn refuses: the designer could not make it.
    std::vector<std::string> refused;
    const TemplatePage scanned{form.page, form.markAt, form.markArms};
    if (!readTemplate(templateJson(form), refused, &scanned)) {
        problem = "the boxes found on it make no form that can be made: " + joined(refused, "; ");
        return std::nullopt;
    }
    return form;
}

std::int32_t measureFrameLine(const RowArray& page, const FormTemplate& form) {
    const std::int32_t threshold = readingPageThreshold(page);
    const auto dark = [&](std::int32_t x, std::int32_t y) {
        return x >= 0 && y >= 0 && x < page.width() && y < page.height() && page[y][x] < threshold;
    };
    std::vector<std::int32_t> widths;
    for (const TemplateField& field : form.fields) {
        if (field.isLine()) continue;
        for (const Rect& box : templateBoxes(field))
            for (const std::int32_t x : {box.corner.x + box.size.width / 4, box.corner.x + box.size.width / 2}) {
                // The line's first dark row near the box's top edge, and the run of dark rows from it.
                std::int32_t y = box.corner.y - kThickestLine;
                while (y < box.corner.y + kThickestLine && !dark(x, y)) ++y;
                std::int32_t width = 0;
                while (width <= kThickestLine && dark(x, y + width)) ++width;
                if (width > 0 && width <= kThickestLine) widths.push_back(width);
            }
    }
    if (widths.empty()) return kForm0420.frameLine;
    std::nth_element(widths.begin(), widths.begin() + static_cast<std::ptrdiff_t>(widths.size() / 2), widths.end());
    return widths[widths.size() / 2];
}

std::string templateJson(const FormTemplate& form) {
    nlohmann::ordered_json json;
    json["code"] = form.code;
    if (!form.title.empty()) json["title"] = form.title;
    json["paper"] = form.page.width == 2550 ? "Letter" : "A4";
    json["style"] = form.style == FormTemplate::Style::Corner ? "corner" : "full";
    if (form.registration == Registration::Print) json["registration"] = "print";
    if (form.markAt) json["mark"] = {millimetres(form.markAt->x), millimetres(form.markAt->y)};
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const TemplateField& field : form.fields) {
        if (field.isTick()) {
            nlohmann::ordered_json f{{"name", field.name},
                                     {"kind", field.kind == TemplateField::Kind::Choice ? "choice" : "tick"},
                                     {"x", field.x},
                                     {"y", field.y},
                                     {"box", {field.boxWidth, field.boxHeight}}};
            if (field.shape == TickShape::Circle) f["shape"] = "circle";
            if (field.kind == TemplateField::Kind::Choice) {
                f["select"] = "one";
                f["gap"] = field.gap;
                if (field.rows > 1) f["rows"] = field.rows, f["rowGap"] = field.rowGap;
                nlohmann::ordered_json options = nlohmann::ordered_json::array();
                for (const TemplateField::Option& option : field.options)
                    options.push_back({{"label", option.label}, {"value", option.value}});
                f["options"] = std::move(options);
            }
            fields.push_back(std::move(f));
            continue;
        }
        nlohmann::ordered_json f{{"name", field.name},
                                 {"kind", "alphanumeric"},
                                 {"x", field.x},
                                 {"y", field.y},
                                 {"boxes", field.boxes},
                                 {"rows", field.rows},
                                 {"box", {field.boxWidth, field.boxHeight}},
                                 {"gap", field.gap},
                                 {"rowGap", field.rowGap}};
        fields.push_back(std::move(f));
    }
    json["fields"] = std::move(fields);
    std::string text = "{\n";
    std::size_t i = 0;
    for (const auto& item : json.items()) {
        text += "  \"" + item.key() + "\": ";
        if (item.key() == "fields") {
            text += "[\n";
            for (std::size_t f = 0; f < item.value().size(); ++f)
                text += "    " + item.value()[f].dump() + (f + 1 < item.value().size() ? ",\n" : "\n");
            text += "  ]";
        } else {
            text += item.value().dump();
        }
        text += ++i < json.size() ? ",\n" : "\n";
    }
    return text + "}\n";
}

}  // namespace quillon
