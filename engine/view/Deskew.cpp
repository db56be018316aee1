// The deskew command: the page turned so that the registration mark's top edge lies level.
#include <cstdio>

#include "extraction/Deskew.h"
#include "view/QuillonView.h"

namespace quillon {

void CQuillonView::OnDeskew() {
    if (!m_bPageLoaded) return;
    locateMark();
    float angle = 0.0f;
    std::string problem;
    // Without a usable angle the page is left unturned and only the problem is shown.
    if (!deskewAngle(mark(), angle, problem)) {
        m_platform.messageBox(problem);
        return;
    }
    rotatePage(angle);
}

void CQuillonView::rotatePage(float angle) {
    char line[64];
    // Only the printed figure is scaled: an angle of 2 prints as 0.034921, while turnImage gets 2.
    std::snprintf(line, sizeof line, "\nAngle of rotation-> %f\n", angle * 0.01746031746031746);
    m_platform.diagnostics() << line;

    turnImage(*m_pageRows, angle);
    showTurnedPage();
}

float CQuillonView::straightenForAdaptiveExtraction() {
    // Zero means the page was not turned, so the window needs no repainting.
    const float turned = straightenIfTilted(*m_pageRows, m_threshold, m_markSearch.locate(inkPage()));
    if (turned != 0.0f) showTurnedPage();
    return turned;
}

void CQuillonView::showTurnedPage() {
    // A mark located before the turn no longer matches the pixels, so the search is told first.
    m_markSearch.pageChanged();
    m_deskewBitmap = std::make_shared<RowArray>(copyOf(*m_pageRows));
    m_bShowOpened = 0;
    paintOnWindow(m_pageRows, m_pageWidth, m_pageHeight);
}

}  // namespace quillon
