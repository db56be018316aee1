#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <vector>

#include "records/ResultsFile.h"

namespace quillon {

// A field's boxes as a reviewer checks them: each box's image over its character, laid out in the
// field's rows. Uncertain boxes are shaded, corrected characters green, the current box framed.
// Keys and clicks go to the verification window, Tab included.
class BoxRowWidget : public QWidget {
public:
    explicit BoxRowWidget(QWidget* parent);

    // The boxes, each with its picture (a null image when there is none).
    void show(const ReviewField& field, std::vector<QImage> pictures, std::vector<bool> uncertain, int current);
    // Where box `index` is drawn.
    QRect cellRect(int index) const;

    std::function<void(QKeyEvent*)> onKey;
    std::function<void(int)> onClick;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::vector<ReviewBox> boxes_;
    std::vector<QImage> pictures_;
    std::vector<bool> uncertain_;
    int current_ = 0;
};

}  // namespace quillon
