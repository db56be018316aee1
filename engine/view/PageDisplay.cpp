// Open Filled Form and what the view's window shows.
#include <algorithm>

#include "view/QuillonView.h"

namespace quillon {

namespace {

// The scrollable area every resize sets: at least this, and never less than the page.
constexpr ScrollExtent kResizedScrollExtent{11000, 2600};

// The form reader's own filter first, then every kind of scanned page.
const std::vector<FileFilter> kOpenFilters = {
    {"Tiff Image (*.tif)", "*.tif"},
    {"Scanned Page or Photo (*.tif *.tiff *.png *.jpg *.jpeg *.heic *.heif *.pdf)", "*.tif *.tiff *.png *.jpg *.jpeg *.heic *.heif *.pdf"},
    {"TIFF Image (*.tif *.tiff)", "*.tif *.tiff"},
    {"PNG Image (*.png)", "*.png"},
    {"JPEG Image (*.jpg *.jpeg)", "*.jpg *.jpeg"},
    {"HEIF Image (*.heic *.heif)", "*.heic *.heif"},
    {"PDF Document (*.pdf)", "*.pdf"},
};

}  // namespace

void CQuillonView::OnOpenFilledForm() {
    const std::optional<std::string> path = m_platform.openFileDialog(kOpenFilters);
    if (!path) return;
    m_platform.showReadingNotice(true);
    // A file that cannot be read leaves the previous page, its threshold and its display.
    const bool read = loadPage(*path);
    if (read) {
        paintPage();
        m_platform.invalidateView();
    }
    m_platform.showReadingNotice(false);
}

void CQuillonView::paintPage() {
    m_bShowPage = 1;
    m_bShowOpened = 1;
    m_pageBitmap = std::make_shared<RowArray>(copyOf(*m_pageRows));
}

ViewPicture CQuillonView::displayedPicture() const {
    if (!m_bPageLoaded) return {};
    if (m_bShowPage == 0) return {m_zoomBitmap, m_zoomWidth, m_zoomHeight};
    return {m_bShowOpened ? m_pageBitmap : m_deskewBitmap, m_pageWidth, m_pageHeight};
}

ScrollExtent CQuillonView::resizedScrollExtent() const {
    // Wide enough for the page too, so that the whole of a tall page can be scrolled to.
    return {std::max(kResizedScrollExtent.width, m_openWidth), std::max(kResizedScrollExtent.height, m_openHeight)};
}

void CQuillonView::paintOnWindow(const SharedRows& rows, std::int32_t width, std::int32_t height) {
    const ScreenSize screen = m_platform.screenSize();
    m_platform.paintOnWindow({0, 0, screen.width, screen.height, 255, nullptr});
    m_platform.paintOnWindow({0, 0, width, height, 255, rows});
}

}  // namespace quillon
