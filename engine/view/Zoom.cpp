// The zoom commands: the page shown halved a number of times, each halving passed through the
// zoom file.
#include "view/QuillonView.h"

namespace quillon {

SharedRows halveImage(const RowArray& image) {
    const std::int32_t h = image.height() / 2, w = image.width() / 2;
    auto half = std::make_shared<RowArray>(h, w);
    for (std::int32_t a = 0; a < h; ++a)
        for (std::int32_t b = 0; b < w; ++b) (*half)[a][b] = image[2 * a + 1][2 * b + 1];
    return half;
}

namespace {

// Halving stops before an image would have fewer than 2 rows or columns.
bool halvable(std::int32_t height, std::int32_t width) { return height / 2 >= 2 && width / 2 >= 2; }

}  // namespace

bool CQuillonView::zoomRoundTrip(const RowArray& image) {
    const std::string file = (m_dataDir / kZoomFile).string();
    const bool written = m_tiff.WriteImage(file, image.rows(), image.width(), image.height());
    if (written) m_tiff.SetInputName(file);
    if (!written || !m_tiff.Read()) {
        showMessages(m_platform, m_tiff.lastMessages());
        return false;
    }
    m_zoomRows = m_tiff.GetRows();
    m_zoomHeight = m_zoomRows->height();
    m_zoomWidth = m_zoomRows->width();
    return true;
}

void CQuillonView::OnZoomOut() {
    if (!m_bPageLoaded) return;
    const RowArray& current = m_zoomLevel == 0 ? *m_pageRows : *m_zoomRows;
    if (!halvable(current.height(), current.width())) return;
    if (!zoomRoundTrip(*halveImage(current))) return;  // the writer or reader has said why
    showZoomImage();
    ++m_zoomLevel;
}

void CQuillonView::OnZoomIn() {
    if (!m_bPageLoaded) return;
    m_zoomLevel = std::max(m_zoomLevel - 1, 0);
    if (m_zoomLevel == 0) {
        m_zoomRows = m_pageRows;
        m_zoomHeight = m_pageHeight;
        m_zoomWidth = m_pageWidth;
    } else {
        SharedRows image = m_pageRows;
        for (std::int32_t level = 0; level < m_zoomLevel; ++level) {
            if (!zoomRoundTrip(*halveImage(*image))) return;
            image = m_zoomRows;
        }
    }
    showZoomImage();
}

void CQuillonView::showZoomImage() {
    m_zoomBitmap = std::make_shared<RowArray>(copyOf(*m_zoomRows));
    m_bShowPage = 0;
    paintOnWindow(m_zoomRows, m_zoomWidth, m_zoomHeight);
}

}  // namespace quillon
