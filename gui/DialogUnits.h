#pragma once

#include <QFont>
#include <QRect>

namespace quillon {

// Dialog templates are laid out in dialog units: a quarter of the font's average character width
// across, an eighth of its height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    QRect toPixels(int x, int y, int width, int height) const;
    int x(int units) const { return units * baseX_ / 4; }
    int y(int units) const { return units * baseY_ / 8; }

private:
    int baseX_ = 0;
    int baseY_ = 0;
};

// The font a template names, as close as this system has it.
QFont templateFont(const char* family, int points);

}  // namespace quillon
