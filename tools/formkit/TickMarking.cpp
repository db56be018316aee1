/*
 * Marks the tick boxes of a gray page with simulated pen strokes and reports what was drawn, so
 * that a reading can be checked against it. markTickFields chooses a mark for each box, drawMark
 * turns it into line segments, and draw darkens the pixels near them; expectedStatus says how a
 * mark should be read. One random generator runs through the choosing and the drawing, so adding,
 * dropping or reordering a draw changes the marks that follow for the same seed.
 */
#include "TickMarking.h"

#include <algorithm>
#include <cmath>

namespace quillon::formkit {

namespace {

struct PenStroke {
    float width;  // pixels
    int gray;
    bool grainy;
};

// As the kit's pens write characters: the ball-points half a millimetre, the fine liner 0.3, the
// felt pen a millimetre, the blue ball-point and the pencil lighter, the pencil grainy.
PenStroke strokeOf(Pen pen, std::mt19937& random) {
    const auto in = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    switch (pen) {
        case Pen::BlackBallPoint:
            return {in(4.5f, 6.0f), 20, false};
        case Pen::FineLiner:
            return {in(2.5f, 3.5f), 15, false};
        case Pen::FeltPen:
            return {in(9.0f, 13.0f), 10, false};
        case Pen::BlueBallPoint:
            return {in(4.5f, 6.0f), static_cast<int>(in(60, 120)), false};
        case Pen::Pencil:
            return {in(4.0f, 5.5f), static_cast<int>(in(90, 150)), true};
    }
    return {5.0f, 20, false};
}

struct Segment {
    float x0, y0, x1, y1;
};

// Projects the point on the segment and holds it between the ends, which rounds the ends of a
// stroke; `length` is the length squared. From (13, 4) to the segment (0, 0)-(10, 0), t is 130 /
// 100, held to 1, and the distance is that of (3, 4): 5. A segment of no length is treated as a
// point.
float distanceTo(float x, float y, const Segment& s) {
    const float dx = s.x1 - s.x0, dy = s.y1 - s.y0, length = dx * dx + dy * dy;
    const float t = length > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
}

// The strokes laid on the page, darkening what is under them.
void draw(RowArray& page, const std::vector<Segment>& strokes, const PenStroke& pen, std::mt19937& random) {
    std::uniform_real_distribution<float> grain(0.0f, 1.0f);
    for (const Segment& s : strokes) {
        // A full pen width of margin, more than the half width that gets inked. The loops clip it
        // to the page, so a stroke may run over the edge.
        const auto left = static_cast<std::int32_t>(std::floor(std::min(s.x0, s.x1) - pen.width));
        const auto right = static_cast<std::int32_t>(std::ceil(std::max(s.x0, s.x1) + pen.width));
        const auto top = static_cast<std::int32_t>(std::floor(std::min(s.y0, s.y1) - pen.width));
        const auto bottom = static_cast<std::int32_t>(std::ceil(std::max(s.y0, s.y1) + pen.width));
        for (std::int32_t y = std::max(top, 0); y <= std::min(bottom, page.height() - 1); ++y)
            for (std::int32_t x = std::max(left, 0); x <= std::min(right, page.width() - 1); ++x) {
                if (distanceTo(float(x), float(y), s) > pen.width / 2) continue;
                // Leaves out about a quarter of a pencil stroke's pixels. The draw is made for
                // grainy pens alone, so for a pencil the number of draws depends on the pixels
                // covered.
                if (pen.grainy && grain(random) < 0.25f) continue;
                // The darker value stays: a pencil of gray 120 over print of gray 30 leaves 30.
                page[y][x] = std::min<Pixel>(page[y][x], static_cast<Pixel>(pen.gray));
            }
    }
}

}  // namespace

const char* markDrawnName(MarkDrawn mark) {
    switch (mark) {
        case MarkDrawn::Nothing:
            return "nothing";
        case MarkDrawn::Tick:
            return "tick";
        case MarkDrawn::Cross:
            return "cross";
        case MarkDrawn::Dot:
            return "dot";
        case MarkDrawn::Filled:
            return "filled";
        case MarkDrawn::TakenBack:
            return "taken back";
        case MarkDrawn::Stray:
            return "stray";
    }
    return "nothing";
}

// A filled box and a mark taken back share one answer, set by the field. markTickFields may choose
// Filled in a cancelling field as well, and there it counts as Cancelled.
TickStatus expectedStatus(MarkDrawn mark, bool cancelling) {
    switch (mark) {
        case MarkDrawn::Tick:
        case MarkDrawn::Cross:
        case MarkDrawn::Dot:
            return TickStatus::Marked;
        case MarkDrawn::Filled:
        case MarkDrawn::TakenBack:
            return cancelling ? TickStatus::Cancelled : TickStatus::Marked;
        case MarkDrawn::Nothing:
        case MarkDrawn::Stray:
            return TickStatus::Empty;
    }
    return TickStatus::Empty;
}

void drawMark(RowArray& page, const Rect& box, MarkDrawn mark, Pen pen, std::mt19937& random) {
    // Drawn before the mark is looked at, so a box left empty still uses up a random number, and
    // one mark keeps one width and gray throughout.
    const PenStroke stroke = strokeOf(pen, random);
    const auto in = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const float x = float(box.corner.x), y = float(box.corner.y), w = float(box.size.width), h = float(box.size.height);
    // Every draw of `random` in a statement, or a braced list, of its own: the order in which a
    // call's arguments are worked out differs between compilers, and the marks would with it.
    const auto at = [&](float fx, float fy) { return std::pair{x + fx * w + in(-0.05f, 0.05f) * w, y + fy * h + in(-0.05f, 0.05f) * h}; };
    // Picks a point within the given fractions of the box; `at` then shifts it by up to 5 % of the
    // box each way. In a box 40 pixels wide at x = 100, the fraction 0.5 lands between 118 and
    // 122.
    const auto somewhere = [&](float fromX, float toX, float fromY, float toY) {
        const float fx = in(fromX, toX);
        const float fy = in(fromY, toY);
        return at(fx, fy);
    };
    std::vector<Segment> strokes;
    const auto line = [&](std::pair<float, float> a, std::pair<float, float> b) {
        strokes.push_back({a.first, a.second, b.first, b.second});
    };
    // The low corner is drawn from `random` before the start, though the stroke runs from start to
    // corner. Swapping the statements would change the marks of a seed.
    const auto tick = [&] {
        const auto low = somewhere(0.35f, 0.5f, 0.75f, 0.9f);
        const auto start = somewhere(0.1f, 0.25f, 0.45f, 0.6f);
        line(start, low);
        const auto end = somewhere(0.8f, 1.1f, -0.1f, 0.15f);
        line(low, end);
    };
    const auto fill = [&] {  // back and forth until the box is dark
        // Rows lie 0.6 of a pen width apart, so neighbours overlap before the wobble. A pen 5
        // pixels wide in a box 40 high steps by 0.075, which gives 11 rows, from 0.1 to 0.85.
        for (float fy = 0.1f; fy <= 0.92f; fy += 0.6f * stroke.width / h) {
            const auto left = at(0.08f, fy);
            const float drift = in(0.0f, 0.08f);
            line(left, at(0.92f, fy + drift));
        }
    };
    switch (mark) {
        case MarkDrawn::Nothing:
            break;
        case MarkDrawn::Tick:
            tick();
            break;
        case MarkDrawn::Cross: {
            const auto topLeft = somewhere(0.1f, 0.2f, 0.1f, 0.2f);
            line(topLeft, somewhere(0.8f, 0.95f, 0.8f, 0.95f));
            const auto topRight = somewhere(0.8f, 0.95f, 0.1f, 0.2f);
            line(topRight, somewhere(0.1f, 0.2f, 0.8f, 0.95f));
            break;
        }
        case MarkDrawn::Dot: {
            const auto centre = at(0.5f, 0.5f);
            const float radius = in(0.15f, 0.25f) * w;
            // Fills the disc with upright chords on both sides of the centre, half a pen width
            // apart. With radius 10, the chord at r = 6 reaches 8 up and 8 down. The radius comes
            // from the box width alone, so the dot is round in an oblong box too.
            for (float r = 0; r < radius; r += stroke.width / 2)
                strokes.push_back({centre.first - r, centre.second - std::sqrt(radius * radius - r * r), centre.first - r,
                                   centre.second + std::sqrt(radius * radius - r * r)}),
                    strokes.push_back({centre.first + r, centre.second - std::sqrt(radius * radius - r * r), centre.first + r,
                                       centre.second + std::sqrt(radius * radius - r * r)});
            break;
        }
        case MarkDrawn::Filled:
            fill();
            break;
        case MarkDrawn::TakenBack:
            tick();
            fill();
            break;
        case MarkDrawn::Stray: {  // beside the box: a neighbour's label underlined, a slip of the pen
            // Starts 0.15 to 0.6 of a box width past the right edge and runs further right.
            const float beside = x + w * in(1.15f, 1.6f);
            strokes.push_back({beside, y + h * in(0.0f, 0.5f), beside + w * in(0.3f, 1.0f), y + h * in(0.5f, 1.2f)});
            break;
        }
    }
    draw(page, strokes, stroke, random);
}

// Returns one truth for each tick or choice field, in the template's order, a grid giving one for
// each field it expands to. The report matches truths to readings by position, so this order
// matters.
std::vector<TickTruth> markTickFields(RowArray& page, const FormTemplate& form, Pen pen, std::mt19937& random) {
    std::uniform_real_distribution<float> chance(0.0f, 1.0f);
    const auto someMark = [&] {
        const float c = chance(random);
        // Of the marks meant, 45 % are ticks, 30 % crosses, 15 % dots and 10 % filled boxes.
        return c < 0.45f ? MarkDrawn::Tick : c < 0.75f ? MarkDrawn::Cross : c < 0.9f ? MarkDrawn::Dot : MarkDrawn::Filled;
    };
    std::vector<TickTruth> truths;
    for (const TemplateField& grid : form.fields) {
        if (!grid.isTick()) continue;
        for (const TickField& field : templateTickFields(grid)) {
            TickTruth truth{field.name, field.choice, field.selectMany, {}};
            std::vector<Rect> boxes;
            for (const TickBox& box : field.boxes) boxes.push_back(box.place);
            truth.boxes.assign(boxes.size(), MarkDrawn::Nothing);
            // Needs at least one box: with none, size() - 1 would wrap round to a huge number.
            const auto pick = [&] { return std::uniform_int_distribution<std::size_t>(0, boxes.size() - 1)(random); };
            if (!truth.choice) {
                if (chance(random) < 0.5f) truth.boxes[0] = someMark();
            } else if (!field.selectMany) {
                if (chance(random) < 0.9f) truth.boxes[pick()] = someMark();
                // This may hit the box already marked and replace its mark, or be the field's sole
                // mark when the first was skipped. With four boxes, two are marked in 0.9 * 0.1 *
                // 3/4, or about 7 %, of the fields.
                if (chance(random) < 0.1f) truth.boxes[pick()] = someMark();  // a second mark: the field must go to review
            } else {
                for (MarkDrawn& box : truth.boxes)
                    if (chance(random) < 0.4f) box = someMark();
            }
            // A mark taken back now and then, where the field lets a person cancel; a stray stroke beside an empty box.
            for (MarkDrawn& box : truth.boxes) {
                // May turn one of two marks in a choice into a mark taken back, so the count of
                // marks is settled after this loop.
                if (box != MarkDrawn::Nothing && field.cancelling && chance(random) < 0.08f)
                    box = MarkDrawn::TakenBack;
                else if (box == MarkDrawn::Nothing && chance(random) < 0.06f)
                    box = MarkDrawn::Stray;
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) drawMark(page, boxes[i], truth.boxes[i], pen, random);
            truths.push_back(std::move(truth));
        }
    }
    return truths;
}

}  // namespace quillon::formkit
