#include "view/QuillonView.h"

#include <map>

#include "extraction/Threshold.h"

namespace quillon {

CQuillonView::CQuillonView(Platform& platform, FieldImageCounts& fieldImageCounts)
    : CQuillonView(platform, fieldImageCounts, std::filesystem::current_path()) {}

CQuillonView::CQuillonView(Platform& platform, FieldImageCounts& fieldImageCounts, const std::filesystem::path& dataDir)
    : m_platform(platform),
      m_dataDir(dataDir),
      m_boxFilePath(dataDir / kBoxFile),
      m_imageNamePath(dataDir / kImageNameFile),
      m_fieldImageCounts(fieldImageCounts) {}

bool CQuillonView::OnCommand(int commandId) {
    static const std::map<int, void (CQuillonView::*)()> handlers = {
        {kExtractDataCommand, &CQuillonView::OnExtractData},
        {kOpenFilledFormCommand, &CQuillonView::OnOpenFilledForm},
        {kViewExtractedDataCommand, &CQuillonView::OnViewExtractedData},
        {kDeskewCommand, &CQuillonView::OnDeskew},
        {kZoomInCommand, &CQuillonView::OnZoomIn},
        {kZoomOutCommand, &CQuillonView::OnZoomOut},
    };
    const auto handler = handlers.find(commandId);
    if (handler == handlers.end()) return false;
    (this->*handler->second)();
    return true;
}

bool CQuillonView::loadPage(const std::string& path) {
    m_tiff.SetInputName(path);
    if (!m_tiff.Read()) {
        showMessages(m_platform, m_tiff.lastMessages());
        return false;
    }
    acceptPage(m_tiff.GetRows());
    return true;
}

void CQuillonView::acceptPage(SharedRows rows) {
    m_pageRows = std::move(rows);
    m_markSearch.pageChanged();
    m_pageHeight = m_pageRows->height();
    m_pageWidth = m_pageRows->width();
    m_openHeight = m_pageHeight;
    m_openWidth = m_pageWidth;
    m_zoomLevel = 0;
    m_threshold = openedPageThreshold(*m_pageRows);
    m_bPageLoaded = true;
}

InkPage CQuillonView::inkPage() const {
    return {m_pageRows ? m_pageRows->rows() : nullptr, m_pageHeight, m_pageWidth, m_threshold};
}

void CQuillonView::locateMark() { m_markSearch.locate(inkPage()); }

}  // namespace quillon
