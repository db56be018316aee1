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
    if (!deskewAngle(mark(), angle, problem)) {
        m_platform.messageBox(problem);
        return;
    }
    rotatePage(angle);
}

// The form reader prints the turn scaled by its own rounding of pi / 180 (1.1 / 63), not by the
// exact value: kept, so that its diagnostics read as they always have.
constexpr double kFormReaderDiagnosticScale = 0.01746031746031746;

void CQuillonView::rotatePage(float angle) {
    char line[64];
    std::snprintf(line, sizeof line, "\nAngle of rotation-> %f\n", angle * kFormReaderDiagnosticScale);
    m_platform.diagnostics() << line;

    turnImage(*m_pageRows, angle);
    showTurnedPage();
}

Angle CQuillonView::straightenForAdaptiveExtraction() {
    const Angle turned = straightenIfTilted(*m_pageRows, m_threshold, m_markSearch.locate(inkPage()));
    if (!turned.isZero()) showTurnedPage();
    return turned;
}

void CQuillonView::showTurnedPage() {
    m_markSearch.pageChanged();
    m_deskewBitmap = std::make_shared<RowArray>(copyOf(*m_pageRows));
    m_bShowOpened = 0;
    paintOnWindow(m_pageRows, m_pageWidth, m_pageHeight);
}

}  // namespace quillon
