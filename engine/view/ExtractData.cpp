// Extract Data in the form reader: the run over the page, shown to the operator as it goes.
#include "form/FormIdentity.h"
#include "reading/PageReader.h"
#include "view/QuillonView.h"

namespace quillon {

namespace {

// Shows every problem as a message box the moment it is met, and every line-region picture
// straight on the window, over a white area two thirds of the screen each way.
class OperatorShowing : public ExtractionObserver {
public:
    explicit OperatorShowing(Platform& platform) : platform_(platform) {}

    void problemMet(const Problem& problem) override { showNotices(platform_, {{problem.message, problem.diagnostic}}); }

    void fieldImageShown(const SharedRows& image) override {
        const ScreenSize screen = platform_.screenSize();
        const auto areaWidth = static_cast<std::int32_t>(screen.width / 1.5);
        const auto areaHeight = static_cast<std::int32_t>(screen.height / 1.5);
        platform_.paintOnWindow({0, 0, areaWidth, areaHeight, 255, nullptr});
        platform_.paintOnWindow({areaWidth / 2 - 225, areaHeight / 2 - 25, image->width(), image->height(), 255, image});
    }

private:
    Platform& platform_;
};

}  // namespace

bool CQuillonView::registerForAdaptiveExtraction(const FormDefinition& form, const std::optional<std::string>& code,
                                                 std::optional<PageTransform>& placement) {
    if (form.registration() == Registration::Mark) {
        // Straightened by its mark as the batch does, and placed by it, or by the print where the
        // two disagree; a mark not found is said by the extraction as always.
        m_lastReading.straightenedBy = straightenForAdaptiveExtraction();
        const RegistrationMark& mark = m_markSearch.locate(inkPage());
        std::optional<PrintRegistration> fit;
        if (mark.found()) placement = markPlacement(*m_pageRows, form, mark, fit);
        return true;
    }
    PreparedPage prepared;
    prepared.rows = m_pageRows;
    prepared.threshold = m_threshold;
    prepared.formCode = code;
    if (!registerPage(prepared, form, m_lastReading, ExtractionMode::Adaptive)) {
        for (const Problem& problem : m_lastReading.problems) m_platform.messageBox(problem.message);
        return false;
    }
    if (!m_lastReading.straightenedBy.isZero()) showTurnedPage();
    placement = prepared.transform;
    return true;
}

void CQuillonView::OnExtractData() {
    if (!m_bPageLoaded) {
        m_platform.messageBox("No Image is openned");
        return;
    }
    // The definition files are read afresh at every run, so that a form edited beside the window
    // is read as it now stands; the field images go beside them, written at the page's depth.
    const FormDefinition form = FormDefinition::load(m_dataDir);
    std::string codesDisagree;
    const std::optional<std::string> code = pageFormCode(*m_pageRows, codesDisagree);
    if (!codesDisagree.empty()) {
        m_platform.messageBox(codesDisagree);
        return;
    }
    m_lastReading = PageReading{};
    std::optional<PageTransform> placement;
    if (m_extraction == ExtractionMode::Adaptive && !registerForAdaptiveExtraction(form, code, placement)) return;
    OperatorShowing showing(m_platform);
    FieldImageFolder folder(m_dataDir, m_tiff);
    FormExtraction extraction(form, &folder, &showing);
    extraction.useExtraction(m_extraction);
    // A page that names its form by a QR code is checked against the type list as that form.
    PageUnderExtraction page{m_pageRows, m_threshold, m_markSearch, code, {}, placement};
    extraction.run(page, m_lastReading, &m_trail);
    m_threshold = page.threshold;  // a line region puts its own in place of the page's
    countFieldImages(m_lastReading, m_fieldImageCounts);
}

}  // namespace quillon
