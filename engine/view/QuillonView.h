#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/ViewImage.h"
#include "common/Angle.h"
#include "extraction/Cutters.h"
#include "extraction/DefinitionFormats.h"
#include "extraction/InkPage.h"
#include "image/InkBox.h"
#include "image/Tiff.h"
#include "platform/Platform.h"
#include "reading/FormExtraction.h"
#include "reading/MarkSearch.h"
#include "reading/PageReading.h"
#include "scan/PageSource.h"
#include "view/FieldImageTable.h"

namespace quillon {

// Command identifiers of the form view.
constexpr int kExtractDataCommand = 32771;
constexpr int kOpenFilledFormCommand = 32772;
constexpr int kViewExtractedDataCommand = 32773;
constexpr int kDeskewCommand = 32775;
constexpr int kZoomInCommand = 32782;
constexpr int kZoomOutCommand = 32783;
// Page Down and Page Up: the next and the previous page of a file of several.
constexpr int kNextPageCommand = 32802;
constexpr int kPreviousPageCommand = 32803;

// What the view's window shows: an image and the part of it, from its top-left corner, to copy.
struct ViewPicture {
    SharedRows image;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The scrollable area of the view, in pixels.
struct ScrollExtent {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Half the image each way: row a, column b of the result is row 2a+1, column 2b+1 of the image.
SharedRows halveImage(const RowArray& image);

// The zoom round trip's file, in the data directory.
constexpr std::string_view kZoomFile = "experiment.tif";

// The form view: the page, its threshold and everything the commands find on it, and the
// commands themselves. It reaches the operator only through the platform, so every command runs
// the same headless and on screen.
class CQuillonView {
public:
    // Captures the working directory as the data directory. The view counts the field images it
    // saves in `fieldImageCounts`, which outlives it.
    CQuillonView(Platform& platform, FieldImageCounts& fieldImageCounts);
    CQuillonView(Platform& platform, FieldImageCounts& fieldImageCounts, const std::filesystem::path& dataDir);
    virtual ~CQuillonView() = default;

    // Runs the handler of a command identifier; false if the view has none.
    bool OnCommand(int commandId);

    // Reads a page and sets the page threshold, as Open Filled Form does once the operator has
    // picked the file. A page that cannot be read leaves the previous one in place and tells the
    // operator why. The form reader's own kind of page is read exactly as it always was; any
    // other scanned page (see openPageSource) is read from its first page, brought to the
    // reference resolution, and its black taken as ink on a bi-level page.
    bool loadPage(const std::string& path);
    // Which page of its file is shown (from 0), and of how many; 0 of 1 for the own kind of page.
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageSource ? m_pageSource->pageCount() : 1; }
    // Takes an image as the page, with its threshold, as if it had just been read.
    void acceptPage(SharedRows rows);

    void OnOpenFilledForm();
    void OnExtractData();
    void OnViewExtractedData();
    void OnDeskew();
    void OnZoomOut();
    void OnZoomIn();
    void OnNextPage();
    void OnPreviousPage();
    void locateMark();

    // The picture the window copies on every repaint; no image before a page has been opened.
    ViewPicture displayedPicture() const;
    // The scroll extent set by the first update of the view (the page height across and its width
    // down, as the form reader has always set it; the first resize replaces it), and by every resize.
    ScrollExtent initialScrollExtent() const { return {m_openHeight, m_openWidth}; }
    ScrollExtent resizedScrollExtent() const;

    // Turns the page in place by `angle` radians about its top-left pixel and shows it.
    void rotatePage(float angle);
    // How Extract Data cleans and judges boxes: classic until told. Adaptive extraction first
    // straightens a page tilted by more than a fifth of a degree, and shows it straightened.
    void useExtraction(ExtractionMode mode) { m_extraction = mode; }
    ExtractionMode extraction() const { return m_extraction; }
    // What the browsers View Extracted Data opens from now on recognise with: wavelet until told.
    void useRecognizer(RecognizerChoice recognizer);
    RecognizerChoice recognizer() const { return m_recognizer; }
    // Draws `rows` straight onto the window over a white screen-sized area, until the next repaint.
    void paintOnWindow(const SharedRows& rows, std::int32_t width, std::int32_t height);
    // The window is going away: an open box file is closed.
    void OnDestroy() { m_boxFile.reset(); }

    // What the last Extract Data run read from the page: every box, line region and problem.
    const PageReading& lastReading() const { return m_lastReading; }
    // Field images written by the last Extract Data run, in order.
    const std::vector<std::string>& savedFieldImages() const { return m_lastReading.fieldImages; }
    // The mark last located; all zero before any search and when none was found.
    const RegistrationMark& mark() const { return m_markSearch.mark(); }
    // The last cut-out and the ink box of the last crop of the last Extract Data run.
    Size cutSize() const { return m_trail.cut; }
    const InkBox& inkBox() const { return m_trail.ink; }
    // True while a definition file is held open, which happens only inside a command.
    bool definitionFilesOpen() const { return m_boxFile || m_imageNameFile; }
    const std::filesystem::path& dataDir() const { return m_dataDir; }

    // The page and what the window shows of it, as the commands leave them.
    SharedRows m_pageRows;
    std::int32_t m_pageHeight = 0;
    std::int32_t m_pageWidth = 0;
    std::int32_t m_threshold = 0;
    ExtractionMode m_extraction = ExtractionMode::Classic;
    RecognizerChoice m_recognizer = RecognizerChoice::Wavelet;
    bool m_bPageLoaded = false;
    int m_bShowPage = 1;
    int m_bShowOpened = 1;

    // Zoom state.
    std::int32_t m_zoomLevel = 0;
    SharedRows m_zoomRows;
    std::int32_t m_zoomHeight = 0;
    std::int32_t m_zoomWidth = 0;

    // The latest browser; every browser lives as long as the view.
    ViewImage* m_pViewImage = nullptr;

protected:
    Platform& m_platform;

private:
    InkPage inkPage() const;
    // The radians the page was turned by; 0 when it was straight enough.
    Angle straightenForAdaptiveExtraction();
    // The adaptive extraction's registration, as a batch reads the page: by the mark (straightened
    // by it, its placement refined on the print), or on the form's print; false, each problem shown,
    // when the page cannot be read as the form.
    bool registerForAdaptiveExtraction(const FormDefinition& form, const std::optional<std::string>& code,
                                       std::optional<PageTransform>& placement);
    // A turned page: its mark is searched anew, and it is shown as turned.
    void showTurnedPage();
    void paintPage();
    void showZoomImage();
    // Writes `image` to the zoom file and reads it back as the zoom image; false if either failed.
    bool zoomRoundTrip(const RowArray& image);
    void listExtractedFields(ViewImage& browser);
    void closeDefinitionFiles();
    // What each field holds by the image-name file, for a form of its own (one with a form file).
    std::map<std::string, ViewImage::FieldContent> ownFieldContents() const;
    // Shows page `index` of the scanned file open, and its number in the status bar; false,
    // having told the operator why, when it cannot be read.
    bool loadScannedPage(int index);
    void turnToPage(int index);

    // The reader of the page, the field images and the zoom file.
    Tiff m_tiff;
    // The scanned file whose page is shown, when it is not the own reader's kind, and the page.
    std::unique_ptr<PageSource> m_pageSource;
    std::string m_pagePath;
    int m_pageIndex = 0;
    std::int32_t m_openHeight = 0;
    std::int32_t m_openWidth = 0;
    // Display: gray images the window copies from; the window owns no other picture.
    SharedRows m_pageBitmap;
    SharedRows m_deskewBitmap;
    SharedRows m_zoomBitmap;

    // Form-definition files.
    std::filesystem::path m_dataDir;
    std::filesystem::path m_boxFilePath;
    std::filesystem::path m_imageNamePath;
    std::optional<BoxFileReader> m_boxFile;
    std::optional<std::string> m_imageNameFile;
    FieldImageCounts& m_fieldImageCounts;

    // Registration mark, what the last extraction left (the form type, the field name and box
    // count read last, the last cut-out and crop) and what it read.
    MarkSearch m_markSearch;
    ExtractionTrail m_trail;
    PageReading m_lastReading;

    std::vector<std::unique_ptr<ViewImage>> m_browsers;
};

}  // namespace quillon
