/*
 * Draws a field's boxes as a grid of fixed-size cells and passes clicks and Tab keys out through
 * two callbacks. show() replaces the whole state at once and asks for a repaint. The size hint,
 * the painting and the hit test all take their geometry from cellRect(), so a click lands on the
 * box drawn there. The boxes, pictures and uncertainty flags are parallel lists that share one
 * index.
 */
#include "gui/BoxRowWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace quillon {

namespace {

constexpr int kCellWidth = 54;
constexpr int kPictureHeight = 58;
constexpr int kCharacterHeight = 34;
constexpr int kCellHeight = kPictureHeight + kCharacterHeight;
constexpr int kGap = 4;

}  // namespace

BoxRowWidget::BoxRowWidget(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Painting indexes pictures and uncertain by box number without a check, so both need at least one
// entry for each box of the field. A current that matches no index simply leaves every box with
// the thin frame.
void BoxRowWidget::show(const ReviewField& field, std::vector<QImage> pictures, std::vector<bool> uncertain, int current) {
    boxes_ = field.boxes;
    pictures_ = std::move(pictures);
    uncertain_ = std::move(uncertain);
    current_ = current;
    updateGeometry();
    setMinimumSize(sizeHint());  // the window widens to show every box: a choice of 26 options, a long comb
    update();
}

// The column is recounted from the first box and restarts at 0 wherever the row number changes.
// With rows 0, 0, 1, box 1 is in column 1 at x = 4 + 58 = 62, and box 2 is back in column 0 at x =
// 4, y = 4 + 96 = 100. The index must be that of an existing box.
QRect BoxRowWidget::cellRect(int index) const {
    // Boxes of one row side by side, in the order they came.
    int column = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(index); ++i) column = boxes_[i + 1].row == boxes_[i].row ? column + 1 : 0;
    // With no boxes only index 0 works: the loop above does not run and the first cell's place is
    // returned.
    const int row = boxes_.empty() ? 0 : boxes_[static_cast<std::size_t>(index)].row;
    return {kGap + column * (kCellWidth + kGap), kGap + row * (kCellHeight + kGap), kCellWidth, kCellHeight};
}

QSize BoxRowWidget::sizeHint() const {
    int width = 0, height = 0;
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const QRect cell = cellRect(static_cast<int>(i));
        width = std::max(width, cell.right() + kGap);
        height = std::max(height, cell.bottom() + kGap);
    }
    // Without boxes the width is 0, but the height still leaves room for one row: 92 + 2 * 4 =
    // 100.
    return {width, std::max(height, kCellHeight + 2 * kGap)};
}

// QWidget::event() would use Tab to move the focus before any key handler saw it, so the key is
// caught here. Returning true consumes it even when no onKey is set. Other keys take the usual
// route and, unhandled here, pass on to the parent widget.
bool BoxRowWidget::event(QEvent* event) {
    // Tab and Shift+Tab move between boxes, not between widgets.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (onKey) onKey(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void BoxRowWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QFont font = painter.font();
    font.setPixelSize(24);
    font.setBold(true);
    painter.setFont(font);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const ReviewBox& box = boxes_[i];
        const QRect cell = cellRect(static_cast<int>(i));
        painter.fillRect(cell, uncertain_[i] ? QColor(255, 236, 150) : QColor(Qt::white));
        // What remains above the character strip, inside a margin of 3 pixels: 48 by 55. A picture
        // of 100 by 50 is therefore scaled to 48 by 24 and centred.
        const QRect pictureArea = cell.adjusted(3, 3, -3, -kCharacterHeight);
        if (!pictures_[i].isNull()) {
            const QImage scaled = pictures_[i].scaled(pictureArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(pictureArea.center() - QPoint(scaled.width() / 2, scaled.height() / 2), scaled);
        }
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 that makes the strip
        // exactly the cell's lowest 34 rows.
        const QRect characterArea(cell.left(), cell.bottom() - kCharacterHeight + 1, cell.width(), kCharacterHeight);
        painter.setPen(QColor(200, 200, 200));
        painter.drawLine(characterArea.topLeft(), characterArea.topRight());
        QString shown;
        // Green for a correction survives only for characters; the other three cases below
        // overwrite the colour.
        QColor color = box.corrected() ? QColor(0, 120, 0) : QColor(Qt::black);
        switch (box.value) {
            case BoxValue::Character:
                shown = QString::fromStdString(box.character);
                break;
            case BoxValue::Unreadable:
                shown = "?", color = QColor(190, 0, 0);
                break;
            case BoxValue::Empty:
                shown = "\u2013", color = QColor(170, 170, 170);
                break;  // a dash: nothing written
            case BoxValue::Unjudged:
                shown = "\u00d7", color = QColor(170, 170, 170);
                break;
        }
        painter.setPen(color);
        painter.drawText(characterArea, Qt::AlignCenter, shown);
        if (!box.context.empty()) {
            // What the recogniser read before the field's context chose otherwise, small in the corner.
            QFont small = font;
            small.setPixelSize(12);
            small.setBold(false);
            painter.setFont(small);
            painter.setPen(QColor(120, 120, 120));
            painter.drawText(characterArea.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                             QString::fromStdString(box.recognized));
            // Put the large font back, or the next box's character would be drawn small.
            painter.setFont(font);
        }
        const bool current = static_cast<int>(i) == current_;
        painter.setPen(QPen(current ? QColor(0, 90, 220) : QColor(150, 150, 150), current ? 3 : 1));
        // drawRect() draws one pixel beyond the given width and height, so the rectangle is shrunk
        // by one to keep the thin frame on the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void BoxRowWidget::mousePressEvent(QMouseEvent* event) {
    setFocus();
    // Cells have gaps between them, so a click in a gap matches no cell and reports nothing.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (cellRect(static_cast<int>(i)).contains(event->position().toPoint()) && onClick) onClick(static_cast<int>(i));
}

}  // namespace quillon
