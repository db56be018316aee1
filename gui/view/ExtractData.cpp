// Extract Data: walks the region list record by record and cuts, cleans and saves every field.
#include "view/QuillonView.h"

namespace quillon {

namespace {

// A name as it can be shown to the operator: control characters spelled out.
std::string printable(const std::string& name) {
    std::string shown;
    for (char c : name) {
        // Plain char may be signed. Unsigned, bytes from 0x80 up are not taken for control
        // characters and pass through unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char* hex = "0123456789ABCDEF";
            shown += "\\x";
            // High half first, then low: a newline, 0x0A, becomes \x0A.
            shown += hex[u >> 4];
            shown += hex[u & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

// Grows the list as needed: with 3 entries, asking for record 5 makes it 6 long, the new ones
// zero. The reference points into the vector, so a later call that grows it makes the reference
// invalid.
std::int32_t& CQuillonView::fieldImageCount(std::size_t record) {
    if (m_fieldImageCounts->size() <= record) m_fieldImageCounts->resize(record + 1, 0);
    return (*m_fieldImageCounts)[record];
}

void CQuillonView::OnExtractData() {
    if (!m_bPageLoaded) {
        m_platform.messageBox("No Image is openned");
        return;
    }
    // Cleared only once a page is known to be loaded, so the command without a page leaves the
    // last run's results alone.
    m_savedFieldImages.clear();
    m_fieldCuts.clear();
    m_formType = kFormType;
    m_typeFile = readWholeFile((m_dataDir / kTypeListFile).string());
    // Decided once for the whole run. A type file that cannot be read counts as not accepted.
    const bool typeAccepted = m_typeFile && typeListAccepts(*m_typeFile, m_formType);
    m_typeFile.reset();

    std::optional<std::string> regionList = readWholeFile(m_regionListPath.string());
    if (!regionList) {
        m_platform.messageBox("Region list not found: " + m_regionListPath.string());
        return;
    }
    m_regionFile.emplace(std::move(*regionList));
    m_imageNameFile = readWholeFile(m_imageNamePath.string());
    // A missing box or image name file does not end the run here; the records that need it report
    // it.
    if (std::optional<std::string> boxes = readWholeFile(m_boxFilePath.string())) m_boxFile.emplace(std::move(*boxes));
    std::string lineRegionProblem;
    // The problem is kept, not shown, so the operator hears of it only if the region list holds a
    // line region.
    loadLineRegions(lineRegionProblem);

    std::int32_t kind = 0;
    bool anyRecord = false;
    // Skipped and failed records are counted too, which keeps each image count at its record's
    // position in the region list.
    for (std::size_t record = 0; !m_regionFile->atEnd(); ++record) {
        // Zeroed before the record is handled, so a record that saves nothing does not keep the
        // count of an earlier run.
        fieldImageCount(record) = 0;
        // A read that finds only white space repeats the last record.
        const int fieldsRead = m_regionFile->readRecord(m_fieldName, kind);
        // A list with nothing in it has no record to repeat, so the run ends without a message.
        if (fieldsRead == 0 && !anyRecord) break;
        anyRecord = true;
        if (!typeAccepted) {
            m_platform.messageBox("Form type not found");
            continue;
        }
        // StopRun means that the mark was not found or a field image could not be written. Other
        // failures skip one record and go on.
        if (extractRecord(record, kind, lineRegionProblem) == RecordOutcome::StopRun) {
            // The records not reached hold no images of this page.
            for (std::size_t later = record + 1; later < m_fieldImageCounts->size(); ++later)
                (*m_fieldImageCounts)[later] = 0;
            break;
        }
    }
    closeDefinitionFiles();
}

void CQuillonView::closeDefinitionFiles() {
    m_regionFile.reset();
    m_boxFile.reset();
    m_imageNameFile.reset();
    m_typeFile.reset();
}

// Both regions are cleared first so that positions from an earlier run cannot be used. A missing
// file leaves the problem text as it was, empty in OnExtractData, and that is how
// extractLineRegion tells missing positions from unreadable ones.
void CQuillonView::loadLineRegions(std::string& problem) {
    m_lineRegion.reset();
    m_longLineRegion.reset();
    const std::filesystem::path path = m_dataDir / kLineRegionFile;
    const std::optional<std::string> text = readWholeFile(path.string());
    if (!text) return;
    LineRegionDefinitions regions;
    if (!parseLineRegions(*text, regions, problem)) return;
    m_lineRegion = regions.line;
    m_longLineRegion = regions.longLine;
}

CQuillonView::RecordOutcome CQuillonView::extractRecord(std::size_t record, std::int32_t kind,
                                                        const std::string& lineRegionProblem) {
    if (kind == kLongLineRegion) {
        const std::optional<std::string> name = m_imageNameFile ? firstWord(*m_imageNameFile) : std::nullopt;
        if (!name) {
            m_platform.messageBox("File of Image names not found");
            return RecordOutcome::Done;
        }
        // A long line is saved under the first word of the image name file, not under its name in
        // the region list.
        m_fieldName = *name;
        return extractLineRegion(record, true, lineRegionProblem);
    }
    if (kind == kLineRegion) return extractLineRegion(record, false, lineRegionProblem);
    // Every other kind is treated as a group of boxes.
    return extractBoxGroup(record);
}

bool CQuillonView::fieldNameUsable() {
    if (const std::optional<std::string> problem = fieldNameProblem(m_fieldName)) {
        m_platform.messageBox("The field name \"" + printable(m_fieldName) +
                              "\" cannot name a field image: " + *problem + ". The field is skipped.");
        return false;
    }
    return true;
}

// Asked once per record, but the search is repeated only when the page or threshold has changed.
// Callers turn false into StopRun, because the mark belongs to the page and not to one field.
bool CQuillonView::markFound() {
    locateMark();
    if (m_armH > 0) return true;
    m_platform.messageBox("Registration mark not found: no field is extracted from this page");
    return false;
}

CQuillonView::RecordOutcome CQuillonView::extractBoxGroup(std::size_t record) {
    if (!m_boxFile || !m_imageNameFile) {
        if (!m_boxFile) m_platform.messageBox("File box co_ordinates not found");
        if (!m_imageNameFile) m_platform.messageBox("File of Image names not found");
        return RecordOutcome::Done;
    }
    if (!fieldNameUsable()) {
        // The box file is read forward group by group. Without the skip, the next box record would
        // get this record's boxes.
        m_boxFile->skipGroup();  // later records keep their own groups
        return RecordOutcome::Done;
    }
    m_boxFile->readCount(m_nBoxCount);
    if (!markFound()) return RecordOutcome::StopRun;
    std::vector<BoxRecord> boxes;
    // The whole group is read before its first box is cut, so a failed read saves none of it.
    if (!m_boxFile->readBoxes(m_nBoxCount, boxes)) {
        m_platform.messageBox("Data Extracted");
        return RecordOutcome::Done;
    }
    for (const BoxRecord& box : boxes)
        if (saveBox(record, box) == RecordOutcome::StopRun) return RecordOutcome::StopRun;
    if (m_nBoxCount < 0) m_platform.messageBox("No Image Extracted");
    return RecordOutcome::Done;
}

CQuillonView::RecordOutcome CQuillonView::extractLineRegion(std::size_t record, bool longLine,
                                                            const std::string& lineRegionProblem) {
    if (!fieldNameUsable()) return RecordOutcome::Done;
    if (!markFound()) return RecordOutcome::StopRun;
    // Checked only after the name and the mark, so a page without a mark stops the run even when
    // the positions are missing.
    const std::optional<LineRegionPoints>& points = longLine ? m_longLineRegion : m_lineRegion;
    if (!points) {
        const char* kindWord = longLine ? "longline" : "line";
        m_platform.messageBox(
            !lineRegionProblem.empty()
                ? "Line region positions cannot be read: " + lineRegionProblem
                : std::string("Line region positions are missing: add a \"") + kindWord + " Sx Sy Ax Ay Bx By\" line to " +
                      (m_dataDir / kLineRegionFile).string());
        return RecordOutcome::Done;
    }
    // The size by the definition, such as 900 - 100 = 800 wide, until the cut's own size replaces
    // it below.
    m_cutWidth = points->bottomRight.x - points->topLeft.x;
    m_cutHeight = points->bottomRight.y - points->topLeft.y;
    // The struct is a copy, but its rows are those of the page itself, so what the cut erases is
    // gone for later records too.
    InkPage page = inkPage();
    const LineRegionCut cut = cutLineRegion(page, mark(), *points, longLine);
    ++m_pageVersion;  // the printed line is gone from the page
    // Copied back because a threshold changed in the local struct would otherwise be lost to later
    // records.
    m_threshold = page.threshold;
    m_cutWidth = cut.size.width;
    m_cutHeight = cut.size.height;
    if (!cut.image) return RecordOutcome::Done;  // scaled down to nothing
    return saveLineRegion(record, cut, longLine);
}

}  // namespace quillon
