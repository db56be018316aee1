// View Extracted Data: the fields that have images, with their counts, in a new browser.
#include <algorithm>
#include <cstdlib>

#include "common/WholeFile.h"
#include "extraction/DefinitionFormats.h"
#include "form/FormNetworks.h"
#include "view/QuillonView.h"

namespace quillon {

void CQuillonView::OnViewExtractedData() {
    if (!m_bPageLoaded) {
        m_platform.messageBox("No Image is openned");
        return;
    }
    if (std::optional<std::string> boxes = readWholeFile(m_boxFilePath.string(), kLargestDefinitionFile))
        m_boxFile.emplace(std::move(*boxes));
    m_imageNameFile = readWholeFile(m_imageNamePath.string(), kLargestDefinitionFile);
    if (!m_boxFile || !m_imageNameFile) {
        if (!m_boxFile) m_platform.messageBox("Box co_ordinates not found");
        if (!m_imageNameFile) m_platform.messageBox("Image names not found");
        closeDefinitionFiles();
        return;
    }

    auto browser = std::make_unique<ViewImage>(m_platform);
    browser->useRecognizer(m_recognizer);
    browser->useFieldContents(ownFieldContents());
    if (!browser->Create()) {
        closeDefinitionFiles();
        return;
    }
    m_pViewImage = browser.get();
    m_browsers.push_back(std::move(browser));
    listExtractedFields(*m_pViewImage);
    closeDefinitionFiles();
}

// Needs m_imageNameFile to be set. Without a form file the map stays empty; when a name occurs
// twice, the later entry wins.
std::map<std::string, ViewImage::FieldContent> CQuillonView::ownFieldContents() const {
    std::map<std::string, ViewImage::FieldContent> contents;
    std::error_code error;
    if (!std::filesystem::exists(m_dataDir / kFormFile, error)) return contents;  // form 0420, read as ever
    for (const ImageNameEntry& entry : readImageNames(*m_imageNameFile))
        contents[entry.name] = {fieldKindOfCode(entry.first), scriptOfCode(entry.second)};
    return contents;
}

void CQuillonView::useRecognizer(RecognizerChoice recognizer) {
    m_recognizer = recognizer;
    for (const auto& browser : m_browsers) browser->useRecognizer(recognizer);  // the open ones too
}

void CQuillonView::closeDefinitionFiles() {
    m_boxFile.reset();
    m_imageNameFile.reset();
}

void CQuillonView::listExtractedFields(ViewImage& browser) {
    browser.m_strDir = m_dataDir.string();
    std::vector<std::string> names;
    for (const ImageNameEntry& entry : readImageNames(*m_imageNameFile)) names.push_back(entry.name);
    // A listed field takes the images the last run saved under its name; a name that run did not
    // walk, the count of the record at its place, as the table has always paired them.
    const std::map<std::string, std::int32_t> byName = fieldImagesByName(m_lastReading);
    const auto imagesOf = [&](std::size_t k) {
        if (k < names.size())
            if (const auto found = byName.find(names[k]); found != byName.end()) return found->second;
        return k < m_fieldImageCounts.size() ? m_fieldImageCounts[k] : 0;
    };

    browser.m_nFieldCount = 0;
    bool tooMany = false;
    for (std::int32_t k = 0; m_boxFile->readCount(m_trail.boxCount);) {
        m_boxFile->skipRecords(m_trail.boxCount);
        if (m_trail.boxCount <= 0) continue;
        if (k == ViewImage::kMaxFields) {
            tooMany = true;
            continue;
        }
        browser.m_nImagesPerField[static_cast<std::size_t>(k)] = imagesOf(static_cast<std::size_t>(k));
        ++k;
        ++browser.m_nFieldCount;
    }
    if (tooMany)
        m_platform.messageBox("The box file has more than " + std::to_string(ViewImage::kMaxFields) +
                              " fields with boxes: the browser lists the first " + std::to_string(ViewImage::kMaxFields));

    // A field without a line of its own in the image-name file gets an empty name.
    if (names.size() < static_cast<std::size_t>(browser.m_nFieldCount)) names.resize(static_cast<std::size_t>(browser.m_nFieldCount));
    browser.SetFieldList(names, browser.m_nFieldCount);
}

}  // namespace quillon
