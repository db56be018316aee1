#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <vector>

#include "platform/Platform.h"

namespace quillon {

class CQuillonView;

// Shows the form view: every repaint copies the view's prepared picture in one call, scrolled by
// the scroll bars. Pictures drawn straight onto the window lie over it until the next repaint.
class FormViewWidget : public QAbstractScrollArea {
public:
    FormViewWidget(CQuillonView& view, QWidget* parent);

    // The view's first update: the scroll extent of the page as opened.
    void OnInitialUpdate();
    void paintOnWindow(const WindowPaint& paint);
    // The view's picture changed: repaint all of it.
    void invalidate();

    // What the window shows now, as one image of the viewport's size.
    QImage grabViewport();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setScrollExtent(int width, int height);
    const QImage& pictureImage();

    CQuillonView& view_;
    int extentWidth_ = 0, extentHeight_ = 0;
    std::vector<WindowPaint> overlay_;
    // The picture as the painter takes it: it wraps the view's pixels without copying them.
    QImage picture_;
    const void* pictureSource_ = nullptr;
};

}  // namespace quillon
