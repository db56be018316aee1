/*
 * Holds the loaded page with its threshold and registration mark, and sends command identifiers to
 * the handlers that work on them. A page that has been read goes through acceptPage, which resets
 * sizes and zoom, picks the threshold and raises the page version. The mark is searched for again
 * only when version or threshold differs from the last search. Code that changes the page's pixels
 * must therefore raise the version, or the old mark stays in use.
 */
#include "view/QuillonView.h"

#include <map>

#include "extraction/Threshold.h"

namespace quillon {

std::vector<std::int32_t> g_nFieldImages;

CQuillonView::CQuillonView(Platform& platform) : CQuillonView(platform, std::filesystem::current_path()) {}

CQuillonView::CQuillonView(Platform& platform, const std::filesystem::path& dataDir)
    : m_tiff(platform),
      m_dataDir(dataDir),
      m_fieldImageDir(dataDir),
      m_boxFilePath(dataDir / kBoxFile),
      m_imageNamePath(dataDir / kImageNameFile),
      m_regionListPath(dataDir / kRegionListFile),
      m_platform(platform) {}

bool CQuillonView::OnCommand(int commandId) {
    // Built once, on the first command; a new command needs an entry here to be reached.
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
    if (!m_tiff.Read()) return false;
    acceptPage(m_tiff.GetRows());
    return true;
}

void CQuillonView::acceptPage(SharedRows rows) {
    m_pageRows = std::move(rows);
    ++m_pageVersion;
    m_pageHeight = m_pageRows->height();
    m_pageWidth = m_pageRows->width();
    m_openHeight = m_pageHeight;
    m_openWidth = m_pageWidth;
    m_zoomLevel = 0;
    // Comes after the rows and sizes are set, since it is computed from them.
    m_threshold = adjustPageThreshold(selectThreshold(m_pageRows->rows(), m_pageHeight, m_pageWidth));
    m_bPageLoaded = true;
}

InkPage CQuillonView::inkPage() const {
    // The rows are borrowed from m_pageRows and are null before the first page.
    return {m_pageRows ? m_pageRows->rows() : nullptr, m_pageHeight, m_pageWidth, m_threshold};
}

RegistrationMark CQuillonView::mark() const {
    return {m_markX, m_markY, m_armH, m_armV, m_armEndX, m_armEndY};
}

void CQuillonView::locateMark() {
    const bool known = m_locatedMark && m_locatedMark->pageVersion == m_pageVersion &&
                       m_locatedMark->threshold == m_threshold;
    // The present mark is passed in because the search starts from its arm end, which stays if no
    // trace is made.
    if (!known) m_locatedMark = LocatedMark{m_pageVersion, m_threshold, quillon::locateMark(inkPage(), mark())};
    const RegistrationMark& found = m_locatedMark->mark;
    m_markX = found.x;
    m_markY = found.y;
    m_armH = found.armH;
    m_armV = found.armV;
    m_armEndX = found.armEndX;
    m_armEndY = found.armEndY;
}

}  // namespace quillon
