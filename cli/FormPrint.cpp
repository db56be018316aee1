#include "FormPrint.h"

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
constexpr int kTitlePixels = 64, kLabelPixels = 40, kFooterPixels = 28;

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

// Left of the field when there is room, as the sample form has it; else just above it.
void drawLabel(QPainter& painter, const std::string& label, const Rect& first) {
    painter.setFont(sized(kLabelPixels));
    const QString text = QString::fromStdString(label);
    const QFontMetrics metrics(painter.font());
    if (kLabelLeft + metrics.horizontalAdvance(text) + kLabelGap <= first.corner.x)
        painter.drawText(kLabelLeft, first.corner.y + first.size.height / 2 + metrics.ascent() / 2 - metrics.descent() / 2, text);
    else
        painter.drawText(first.corner.x, first.corner.y - metrics.descent() - 8, text);
}

// A tick box's label, or a choice option's, just right of its box and centred on it.
void drawLabelAfter(QPainter& painter, const std::string& label, const Rect& box) {
    painter.setFont(sized(kLabelPixels * 3 / 4));
    const QFontMetrics metrics(painter.font());
    painter.drawText(box.corner.x + box.size.width + kLabelGap / 2,
                     box.corner.y + box.size.height / 2 + metrics.ascent() / 2 - metrics.descent() / 2, QString::fromStdString(label));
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
void drawTickField(QPainter& painter, const TemplateField& field) {
    for (const TickField& row : templateTickFields(field)) {
        for (const TickBox& box : row.boxes) {
            if (box.shape == TickShape::Circle)
                drawBubble(painter, box.place);
            else
                drawFrame(painter, box.place, FormTemplate::Style::Full, false, false);
            if (row.choice) drawLabelAfter(painter, box.label, box.place);
        }
        if (!row.choice)
            drawLabelAfter(painter, row.label, row.boxes.front().place);
        else
            drawLabel(painter, row.label, row.boxes.front().place);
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
    for (const TemplateField& field : form.fields) {
        if (field.isLine()) {
            const LineRegionPoints line = templateLinePoints(field);
            painter.fillRect(line.start.x, line.start.y, line.bottomRight.x - 20 - line.start.x, kLine, Qt::black);
            drawLabel(painter, field.label, {{line.topLeft.x, line.start.y - 40}, {line.bottomRight.x - line.topLeft.x, 40}});
            continue;
        }
        if (field.isTick()) {
            drawTickField(painter, field);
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
        drawLabel(painter, field.label, boxes.front());
    }
    painter.setFont(sized(kFooterPixels));
    painter.drawText(kLabelLeft, form.page.height - 150, QString::fromStdString("Form " + form.code));
    // The code again as a QR code, centred in its place, for the reader to take the form from.
    for (const Rect& square : identityPrint(form.code, form.page))
        painter.fillRect(square.corner.x, square.corner.y, square.size.width, square.size.height, Qt::black);
}

}  // namespace quillon::cli
