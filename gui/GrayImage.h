#pragma once

#include <QImage>
#include <algorithm>

#include "image/RowArray.h"

namespace quillon {

// A copy of part of a gray image as a QImage, which stays whatever happens to the rows after.
inline QImage grayImage(const RowArray& rows, int x, int y, int width, int height) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int row = 0; row < height; ++row) std::copy_n(rows[y + row] + x, width, image.scanLine(row));
    return image;
}

inline QImage grayImage(const RowArray& rows) { return grayImage(rows, 0, 0, rows.width(), rows.height()); }

}  // namespace quillon
