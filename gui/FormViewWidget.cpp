/*
 * Shows the view's picture in a scroll area. The view supplies the picture and the scroll extent,
 * this widget keeps the scroll bars in step with them, and paintEvent draws the picture shifted by
 * the bar values with any queued window paints on top. Scrolling, a changed picture and a window
 * paint all lead to a repaint of the whole viewport.
 */
#include "gui/FormViewWidget.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>

#include "view/QuillonView.h"

namespace quillon {

namespace {

// Borrows the pixels, so the rows must outlive the returned image. The stride is the rows' full
// width, which lets `width` show just their left part.
QImage wrap(const SharedRows& image, int width, int height) {
    return QImage(image->rows()[0], width, height, image->width(), QImage::Format_Grayscale8);
}

}  // namespace

FormViewWidget::FormViewWidget(CQuillonView& view, QWidget* parent) : QAbstractScrollArea(parent), view_(view) {
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
}

void FormViewWidget::OnInitialUpdate() {
    const ScrollExtent extent = view_.initialScrollExtent();
    setScrollExtent(extent.width, extent.height);
}

void FormViewWidget::setScrollExtent(int width, int height) {
    extentWidth_ = width;
    extentHeight_ = height;
    const QSize page = viewport()->size();
    // The bar's value is the first visible pixel: a 1000 pixel page in a 600 pixel viewport
    // scrolls from 0 to 400, and a page that fits does not scroll.
    horizontalScrollBar()->setRange(0, std::max(0, width - page.width()));
    horizontalScrollBar()->setPageStep(page.width());
    horizontalScrollBar()->setSingleStep(std::max(1, page.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, height - page.height()));
    verticalScrollBar()->setPageStep(page.height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 10));
}

void FormViewWidget::resizeEvent(QResizeEvent* event) {
    const ScrollExtent extent = view_.resizedScrollExtent();
    setScrollExtent(extent.width, extent.height);
    QAbstractScrollArea::resizeEvent(event);
}

void FormViewWidget::scrollContentsBy(int, int) { viewport()->update(); }

void FormViewWidget::paintOnWindow(const WindowPaint& paint) {
    overlay_.push_back(paint);
    // repaint() paints before it returns, so the paint is seen even if the caller stays busy;
    // update() would wait for the event loop.
    viewport()->repaint();
}

void FormViewWidget::invalidate() {
    // A newly opened page is as tall as the scroll extent may have to be.
    const ScrollExtent extent = view_.resizedScrollExtent();
    setScrollExtent(extent.width, extent.height);
    viewport()->update();
}

const QImage& FormViewWidget::pictureImage() {
    const ViewPicture shown = view_.displayedPicture();
    if (!shown.image) {
        picture_ = QImage();
        pictureSource_ = nullptr;
    } else if (pictureSource_ != shown.image.get() || picture_.width() != shown.width || picture_.height() != shown.height) {
        // Wrapped again only when the rows or the size change. Pixels changed in place show
        // without that, but the view must keep these rows alive while picture_ refers to them.
        picture_ = wrap(shown.image, shown.width, shown.height);
        pictureSource_ = shown.image.get();
    }
    return picture_;
}

void FormViewWidget::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QImage& picture = pictureImage();
    if (!picture.isNull()) painter.drawImage(-horizontalScrollBar()->value(), -verticalScrollBar()->value(), picture);
    // Drawn straight onto the window: seen now, gone at the next repaint.
    for (const WindowPaint& paint : overlay_) {
        // Placed in viewport coordinates, so the scroll position does not move it.
        if (paint.image)
            painter.drawImage(paint.left, paint.top, wrap(paint.image, paint.width, paint.height));
        else
            painter.fillRect(paint.left, paint.top, paint.width, paint.height, QColor(paint.fill, paint.fill, paint.fill));
    }
    overlay_.clear();
}

// grab() renders the viewport anew through paintEvent, so it also draws and empties the queue of
// window paints.
QImage FormViewWidget::grabViewport() { return viewport()->grab().toImage(); }

}  // namespace quillon
