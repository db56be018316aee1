/*
 * Sends command identifiers to their handlers and brings pages into the view. A page read by
 * m_tiff and one decoded from a scanned file both end in acceptPage, which replaces the rows,
 * sizes, zoom level and threshold together. m_pageSource is held only for a scanned file, and page
 * turning depends on it. Loading does not repaint: turnToPage follows a successful load with
 * paintPage and invalidateView.
 */
#include "view/QuillonView.h"

#include <map>
#include <utility>

#include "extraction/Threshold.h"
#include "reading/PageReader.h"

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
        {kNextPageCommand, &CQuillonView::OnNextPage},
        {kPreviousPageCommand, &CQuillonView::OnPreviousPage},
    };
    const auto handler = handlers.find(commandId);
    if (handler == handlers.end()) return false;
    (this->*handler->second)();
    return true;
}

bool CQuillonView::loadPage(const std::string& path) {
    std::string problem;
    std::unique_ptr<PageSource> source = openPageSource(path, problem);
    // A file that openPageSource could not open also goes on to m_tiff, whose messages then tell
    // the operator why.
    if (source && !source->readsAsTheFormReaderAlwaysHas()) {
        // The page shown, and its file, stay when the new file's first page cannot be read.
        std::unique_ptr<PageSource> shown = std::exchange(m_pageSource, std::move(source));
        // The new path must be in place before loadScannedPage, which quotes m_pagePath in its
        // messages. Putting the source and path back is enough after a failure, because the page
        // and its index change only once a page has been decoded.
        std::string shownPath = std::exchange(m_pagePath, path);
        if (loadScannedPage(0)) return true;
        m_pageSource = std::move(shown);
        m_pagePath = std::move(shownPath);
        return false;
    }
    m_tiff.SetInputName(path);
    if (!m_tiff.Read()) {
        showMessages(m_platform, m_tiff.lastMessages());
        return false;
    }
    acceptPage(m_tiff.GetRows());
    // With no source, pageCount is 1 and turnToPage returns at once.
    m_pageSource.reset();
    m_pageIndex = 0;
    m_platform.showPageStatus({});
    return true;
}

bool CQuillonView::loadScannedPage(int index) {
    std::vector<Problem> problems;
    // Prepared as the batch prepares it for this data directory's form: a photo put square at its page.
    std::optional<ScannedPage> page = openScannedPage(*m_pageSource, index, problems, FormDefinition::load(m_dataDir).geometry());
    for (const Problem& problem : problems) {
        if (problem.kind == ProblemKind::Information)
            m_platform.diagnostics() << problem.message << "\n";
        else
            m_platform.messageBox("Cannot read \"" + m_pagePath + "\" (page " + std::to_string(index + 1) + "): " + problem.message);
    }
    if (!page) return false;
    acceptPage(page->rows);
    // Must follow acceptPage, which has just set the threshold by openedPageThreshold; a scanned
    // page uses this one instead.
    m_threshold = readingPageThreshold(*m_pageRows);
    m_pageIndex = index;
    m_platform.showPageStatus("Page " + std::to_string(index + 1) + " of " + std::to_string(m_pageSource->pageCount()));
    return true;
}

void CQuillonView::turnToPage(int index) {
    // In a file of three pages, Next Page at index 2 asks for 3 and Previous Page at index 0 asks
    // for -1; both stop here, before the reading notice appears.
    if (!m_pageSource || index < 0 || index >= m_pageSource->pageCount()) return;
    m_platform.showReadingNotice(true);
    if (loadScannedPage(index)) {
        paintPage();
        m_platform.invalidateView();
    }
    m_platform.showReadingNotice(false);
}

void CQuillonView::OnNextPage() { turnToPage(m_pageIndex + 1); }

void CQuillonView::OnPreviousPage() { turnToPage(m_pageIndex - 1); }

void CQuillonView::acceptPage(SharedRows rows) {
    m_pageRows = std::move(rows);
    m_markSearch.pageChanged();
    m_pageHeight = m_pageRows->height();
    m_pageWidth = m_pageRows->width();
    m_openHeight = m_pageHeight;
    m_openWidth = m_pageWidth;
    // Makes the next zoom out start from m_pageRows; at a higher level it would halve m_zoomRows,
    // still an image of the previous page.
    m_zoomLevel = 0;
    m_threshold = openedPageThreshold(*m_pageRows);
    m_bPageLoaded = true;
}

InkPage CQuillonView::inkPage() const { return {m_pageRows ? m_pageRows->rows() : nullptr, m_pageHeight, m_pageWidth, m_threshold}; }

void CQuillonView::locateMark() { m_markSearch.locate(inkPage()); }

}  // namespace quillon
