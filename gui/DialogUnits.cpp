/*
 * Converts dialog template coordinates to pixels from the measured size of a font.
 */
#include "gui/DialogUnits.h"

#include <QFontMetrics>

namespace quillon {

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabet = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Dividing the 52 letters by 26 gives twice the average width; adding one before halving
    // rounds it: 390 pixels give 15, then 8.
    baseX_ = (alphabet / 26 + 1) / 2;
    baseY_ = metrics.height();
}

QRect DialogUnits::toPixels(int left, int top, int width, int height) const { return {x(left), y(top), x(width), y(height)}; }

QFont templateFont(const char* family, int points) {
    QFont font(family, points);
    font.setStyleHint(QFont::Serif);
    return font;
}

}  // namespace quillon
