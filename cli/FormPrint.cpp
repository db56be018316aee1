#include "FormPrint.h"

#include <algorithm>

#include <QFont>
#include <QFontMetrics>

#include "extraction/ReferenceGeometry.h"
#include "form/FormIdentity.h"

namespace quillon::cli {

namespace {

// As form 0420 is printed: lines two pixels wide, labels from 150 pixels in.
constexpr std::int32_t kLine = 2;
constexpr std::int32_t kLabelLeft = 150;
constexpr std::int32_t kLabelGap = 30;
constexpr int kTitlePixels = 64, kLabelPixels = 40, kInstructionPixels = 34, kHintPixels = 26, kFooterPixels = 28;
// A hint stands clear of the margin the adaptive clean-up examines around a box (a quarter of its
// height), so that it is never taken for writing that crosses the frame.
constexpr double kHintDrop = 0.35;

QFont sized(int pixels) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    return font;
}

// A box's frame. Boxes of a comb share their sides: a box whose neighbour touches it on the right
// (below) leaves that side to the neighbour's left (top) one, so that every line is printed once,
// as wide as any.
void drawFrame(QPainter& painter, const Rect& box, FormTemplate::Style style, bool sharesRightSide, bool sharesBottomSide) {
    const QColor ink(Qt::black);
    painter.fillRect(box.corner.x, box.corner.y, box.size.width, kLine, ink);
    painter.fillRect(box.corner.x, box.corner.y, kLine, box.size.height, ink);
    if (style == FormTemplate::Style::Corner) return;
    if (!sharesBottomSide) painter.fillRect(box.corner.x, box.corner.y + box.size.height - kLine, box.size.width, kLine, ink);
    if (!sharesRightSide) painter.fillRect(box.corner.x + box.size.width - kLine, box.corner.y, kLine, box.size.height, ink);
}

// Whether a label has room left of its field, from where labels start.
bool fitsBeside(const std::string& label, const Rect& first) {
    const QFontMetrics metrics(sized(kLabelPixels));
    return kLabelLeft + metrics.horizontalAdvance(QString::fromStdString(label)) + kLabelGap <= first.corner.x;
}

// Left of the field, as the sample form has it, or just above it; above wherever there is no room
// beside.
void drawLabel(QPainter& painter, const std::string& label, const Rect& first, LabelPlace place) {
    painter.setFont(sized(kLabelPixels));
    const QString text = QString::fromStdString(label);
    const QFontMetrics metrics(painter.font());
    if (place == LabelPlace::Beside && fitsBeside(label, first))
        painter.drawText(kLabelLeft, first.corner.y + first.size.height / 2 + metrics.ascent() / 2 - metrics.descent() / 2, text);
    else
        painter.drawText(first.corner.x, first.corner.y - metrics.descent() - 8, text);
}

// Where labels go on a form: as it says, else beside every field when each has room there, else
// above every one.
LabelPlace formLabelPlace(const FormTemplate& form) {
    if (form.labelPlace) return *form.labelPlace;
    for (const TemplateField& field : form.fields) {
        if (field.isLine() || (field.isTick() && field.kind == TemplateField::Kind::Tick) || field.labelPlace) continue;
        const std::vector<Rect> boxes =
            field.isTick() ? std::vector<Rect>{templateTickFields(field).front().boxes.front().place} : templateBoxes(field);
        if (!fitsBeside(field.label, boxes.front())) return LabelPlace::Above;
    }
    return LabelPlace::Beside;
}

// A field's guide under its boxes, small and gray: a letter centred under each box of the last
// row when the hint has one a box ("DD MM YYYY" under eight boxes), else the whole hint from the
// first box on.
void drawHint(QPainter& painter, const TemplateField& field, const std::vector<Rect>& boxes) {
    if (field.hint.empty()) return;
    painter.save();
    painter.setFont(sized(kHintPixels));
    painter.setPen(QColor(96, 96, 96));
    const QFontMetrics metrics(painter.font());
    std::string letters;
    for (char c : field.hint)
        if (c != ' ') letters += c;
    const std::size_t perRow = static_cast<std::size_t>(field.boxes), lastRow = boxes.size() - perRow;
    const auto baseline = [&](const Rect& box) {
        return box.corner.y + box.size.height + static_cast<int>(kHintDrop * box.size.height) + metrics.ascent();
    };
    if (letters.size() == perRow) {
        for (std::size_t i = 0; i < perRow; ++i) {
            const Rect& box = boxes[lastRow + i];
            const QString letter = QString::fromStdString(letters.substr(i, 1));
            painter.drawText(box.corner.x + (box.size.width - metrics.horizontalAdvance(letter)) / 2, baseline(box), letter);
        }
    } else {
        painter.drawText(boxes[lastRow].corner.x, baseline(boxes[lastRow]), QString::fromStdString(field.hint));
    }
    painter.restore();
}

// A tick box's label, or a choice option's, just right of its box and centred on it, the size of a
// field's label; cut short (with an ellipsis) where it would run into the next box at `limit`.
void drawLabelAfter(QPainter& painter, const std::string& label, const Rect& box, std::int32_t limit) {
    painter.setFont(sized(kLabelPixels));
    const QFontMetrics metrics(painter.font());
    const std::int32_t left = box.corner.x + box.size.width + kLabelGap / 2;
    const QString text = metrics.elidedText(QString::fromStdString(label), Qt::ElideRight, std::max(limit - kLabelGap / 2 - left, 0));
    painter.drawText(left, box.corner.y + box.size.height / 2 + metrics.ascent() / 2 - metrics.descent() / 2, text);
}

// A round bubble: its ring inside its square, as wide as a frame's lines.
void drawBubble(QPainter& painter, const Rect& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, kLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRectF(box.corner.x + kLine / 2.0, box.corner.y + kLine / 2.0, box.size.width - kLine, box.size.height - kLine));
    painter.restore();
}

// A tick's box with its label after it; a choice's row of boxes, each with its option's label
// after it and the field's label before the row; a grid's rows alike, each labelled with its number.
void drawTickField(QPainter& painter, const TemplateField& field, LabelPlace place, std::int32_t pageWidth) {
    for (const TickField& row : templateTickFields(field)) {
        for (std::size_t i = 0; i < row.boxes.size(); ++i) {
            const TickBox& box = row.boxes[i];
            if (box.shape == TickShape::Circle)
                drawBubble(painter, box.place);
            else
                drawFrame(painter, box.place, FormTemplate::Style::Full, false, false);
            const std::int32_t limit = i + 1 < row.boxes.size() ? row.boxes[i + 1].place.corner.x : pageWidth - kLabelLeft;
            if (row.choice) drawLabelAfter(painter, box.label, box.place, limit);
        }
        if (!row.choice)
            drawLabelAfter(painter, row.label, row.boxes.front().place, pageWidth - kLabelLeft);
        else
            drawLabel(painter, row.label, row.boxes.front().place, field.labelPlace.value_or(place));
    }
}

}  // namespace

void paintForm(QPainter& painter, const FormTemplate& form, Point mark) {
    painter.fillRect(0, 0, form.page.width, form.page.height, Qt::white);
    if (form.registration == Registration::Print) {
        for (const Rect& square : templateCornerSquares(form))
            painter.fillRect(square.corner.x, square.corner.y, square.size.width, square.size.height, Qt::black);
    } else {
        // The mark's left edge lies just left of its corner column: the locator measures the corner
        // from the column right of the edge.
        painter.fillRect(mark.x - kLine, mark.y, kForm0420.markArms.width + kLine, kLine, Qt::black);
        painter.fillRect(mark.x - kLine, mark.y, kLine, kForm0420.markArms.height, Qt::black);
    }

    painter.setPen(Qt::black);
    if (!form.title.empty()) {
        painter.setFont(sized(kTitlePixels));
        painter.drawText(kLabelLeft, 300 + kTitlePixels / 3, QString::fromStdString(form.title));
    }
    if (!form.instructions.empty()) {
        painter.setFont(sized(kInstructionPixels));
        const int top = form.title.empty() ? 260 : 300 + kTitlePixels;
        painter.drawText(QRect(kLabelLeft, top, form.page.width - 2 * kLabelLeft, 6 * kInstructionPixels), Qt::TextWordWrap,
                         QString::fromStdString(form.instructions));
    }
    const LabelPlace labels = formLabelPlace(form);
    for (const TemplateField& field : form.fields) {
        if (field.isLine()) {
            const LineRegionPoints line = templateLinePoints(field);
            painter.fillRect(line.start.x, line.start.y, line.bottomRight.x - 20 - line.start.x, kLine, Qt::black);
            // Beside the line where it has room, as the sample form's signature has it.
            drawLabel(painter, field.label, {{line.topLeft.x, line.start.y - 40}, {line.bottomRight.x - line.topLeft.x, 40}},
                      field.labelPlace.value_or(LabelPlace::Beside));
            continue;
        }
        if (field.isTick()) {
            drawTickField(painter, field, labels, form.page.width);
            continue;
        }
        const std::vector<Rect> boxes = templateBoxes(field);
        const auto perRow = static_cast<std::size_t>(field.boxes);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const bool sharesRightSide = (i + 1) % perRow != 0 && boxes[i + 1].corner.x <= boxes[i].corner.x + boxes[i].size.width;
            const bool sharesBottomSide =
                i + perRow < boxes.size() && boxes[i + perRow].corner.y <= boxes[i].corner.y + boxes[i].size.height;
            drawFrame(painter, boxes[i], form.style, sharesRightSide, sharesBottomSide);
        }
        drawLabel(painter, field.label, boxes.front(), field.labelPlace.value_or(labels));
        drawHint(painter, field, boxes);
    }
    painter.setFont(sized(kFooterPixels));
    painter.drawText(kLabelLeft, form.page.height - 150, QString::fromStdString("Form " + form.code));
    // The code again as a QR code, centred in its place, for the reader to take the form from.
    for (const Rect& square : identityPrint(form.code, form.page))
        painter.fillRect(square.corner.x, square.corner.y, square.size.width, square.size.height, Qt::black);
}

}  // namespace quillon::cli
