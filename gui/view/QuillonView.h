#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extraction/Cutters.h"
#include "extraction/FieldCleanup.h"
#include "extraction/FormDefinitions.h"
#include "extraction/InkPage.h"
#include "extraction/RegistrationMark.h"
#include "browser/ViewImage.h"
#include "image/Tiff.h"
#include "layout/FileNameDlg.h"
#include "platform/Platform.h"

namespace quillon {

// Field images saved per record of the region list by the last Extract Data runs; read by View
// Extracted Data. An entry keeps its value until a later run reaches its record again.
extern std::vector<std::int32_t> g_nFieldImages;

// Command identifiers of the form view.
constexpr int kExtractDataCommand = 32771;
constexpr int kOpenFilledFormCommand = 32772;
constexpr int kViewExtractedDataCommand = 32773;
constexpr int kDeskewCommand = 32775;
constexpr int kZoomInCommand = 32782;
constexpr int kZoomOutCommand = 32783;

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

// What Extract Data did with one box or line region of a page, for reports and overlays.
struct FieldCut {
    std::string field;
    std::size_t record = 0;  // of the region list
    bool lineRegion = false;
    Point predicted;  // a box: where the mapping put its corner; a line region: the line's start
    Point corner;     // a box: where the corner search settled; a line region: the cut's top-left
    CutSize size;
    std::optional<std::string> image;  // the field image saved, or nothing for an empty box
};

// The zoom round trip's file, in the data directory.
constexpr std::string_view kZoomFile = "experiment.tif";

// The form view: the page, its threshold and everything the commands find on it, and the
// commands themselves. It reaches the operator only through the platform, so every command runs
// the same headless and on screen.
class CQuillonView {
public:
    // Captures the working directory as the data directory.
    explicit CQuillonView(Platform& platform);
    CQuillonView(Platform& platform, const std::filesystem::path& dataDir);
    virtual ~CQuillonView() = default;

    // Runs the handler of a command identifier; false if the view has none.
    bool OnCommand(int commandId);

    // Reads a page and sets the page threshold, as Open Filled Form does once the operator has
    // picked the file. A page that cannot be read leaves the previous one in place.
    bool loadPage(const std::string& path);
    // Takes an image as the page, with its threshold, as if it had just been read.
    void acceptPage(SharedRows rows);

    void OnOpenFilledForm();
    void OnExtractData();
    void OnViewExtractedData();
    void OnDeskew();
    void OnZoomOut();
    void OnZoomIn();
    void locateMark();

    // The picture the window copies on every repaint; no image before a page has been opened.
    ViewPicture displayedPicture() const;
    // The scroll extent set by the first update of the view, and by every resize.
    ScrollExtent initialScrollExtent() const { return {m_openHeight, m_openWidth}; }
    ScrollExtent resizedScrollExtent() const;

    // Turns the page in place by `angle` radians about its top-left pixel and shows it.
    void rotatePage(float angle);
    // Draws `rows` straight onto the window over a white screen-sized area, until the next repaint.
    void paintOnWindow(const SharedRows& rows, std::int32_t height, std::int32_t width);
    // The window is going away: an open box file is closed.
    void OnDestroy() { m_boxFile.reset(); }

    // Field images written by the last Extract Data run, in order.
    const std::vector<std::string>& savedFieldImages() const { return m_savedFieldImages; }
    // Every box and line region the last Extract Data run cut, in order.
    const std::vector<FieldCut>& fieldCuts() const { return m_fieldCuts; }

    // Page image.
    Tiff m_tiff;
    SharedRows m_pageRows;
    std::int32_t m_pageHeight = 0;
    std::int32_t m_pageWidth = 0;
    std::int32_t m_openHeight = 0;
    std::int32_t m_openWidth = 0;
    std::int32_t m_threshold = 0;
    bool m_bPageLoaded = false;

    // Display: gray images the window copies from; the window owns no other picture.
    SharedRows m_pageBitmap;
    SharedRows m_deskewBitmap;
    SharedRows m_zoomBitmap;
    int m_bShowPage = 1;
    int m_bShowOpened = 1;

    // Zoom state.
    std::int32_t m_zoomLevel = 0;
    SharedRows m_zoomRows;
    std::int32_t m_zoomHeight = 0;
    std::int32_t m_zoomWidth = 0;

    // Form-definition files.
    std::filesystem::path m_dataDir;
    // Where field images are written: the data directory unless a caller sends them elsewhere.
    std::filesystem::path m_fieldImageDir;
    std::filesystem::path m_boxFilePath;
    std::filesystem::path m_imageNamePath;
    std::filesystem::path m_regionListPath;
    std::optional<BoxFileReader> m_boxFile;
    std::optional<std::string> m_imageNameFile;
    std::optional<RegionListReader> m_regionFile;
    std::optional<std::string> m_typeFile;
    std::string m_formType;
    std::string m_fieldName;
    std::int32_t m_nBoxCount = 0;
    std::string m_nameToken;

    // Registration mark and box geometry.
    const std::int32_t m_refMarkX = kRefMarkX;
    const std::int32_t m_refMarkY = kRefMarkY;
    const std::int32_t m_refArmH = kRefArmH;
    const std::int32_t m_refArmV = kRefArmV;
    const std::int32_t m_boxWidth = kBoxSize.width;
    const std::int32_t m_boxHeight = kBoxSize.height;
    std::int32_t m_markX = 0;
    std::int32_t m_markY = 0;
    std::int32_t m_armH = 0;
    std::int32_t m_armV = 0;
    std::int32_t m_armEndX = 0;
    std::int32_t m_armEndY = 0;
    std::int32_t m_cutWidth = 0;
    std::int32_t m_cutHeight = 0;
    std::optional<LineRegionPoints> m_lineRegion;      // start, top-left, bottom-right
    std::optional<LineRegionPoints> m_longLineRegion;
    std::int32_t minRow = 0;
    std::int32_t maxRow = 0;
    std::int32_t minCol = 0;
    std::int32_t maxCol = 0;

    // Dialogs: the latest browser (every browser lives as long as the view), and the layout
    // dialog, which nothing shows.
    ViewImage* m_pViewImage = nullptr;
    FileNameDlg m_layoutDlg;

    // Where the counts of saved field images go: g_nFieldImages unless a caller gives its own.
    std::vector<std::int32_t>* m_fieldImageCounts = &g_nFieldImages;

protected:
    Platform& m_platform;

private:
    enum class RecordOutcome { Done, StopRun };

    // The mark found on the page as it was at a version and threshold; the page changes only
    // when another is accepted or a line region is erased from it, so a run locates it once.
    struct LocatedMark {
        std::uint64_t pageVersion = 0;
        std::int32_t threshold = 0;
        RegistrationMark mark;
    };
    std::uint64_t m_pageVersion = 0;
    std::optional<LocatedMark> m_locatedMark;

    InkPage inkPage() const;
    RegistrationMark mark() const;
    std::int32_t& fieldImageCount(std::size_t record);

    void loadLineRegions(std::string& problem);
    RecordOutcome extractRecord(std::size_t record, std::int32_t kind, const std::string& lineRegionProblem);
    RecordOutcome extractBoxGroup(std::size_t record);
    RecordOutcome extractLineRegion(std::size_t record, bool longLine, const std::string& lineRegionProblem);
    bool markFound();
    bool fieldNameUsable();

    RecordOutcome saveBox(std::size_t record, const BoxRecord& box);
    RecordOutcome saveLineRegion(std::size_t record, const LineRegionCut& cut, bool longLine);
    void showFieldImage(const SharedRows& image);
    std::filesystem::path fieldImagePath(std::int32_t number) const;
    void closeDefinitionFiles();
    void paintPage();
    void showZoomImage();
    // Writes `image` to the zoom file and reads it back as the zoom image; false if either failed.
    bool zoomRoundTrip(const RowArray& image);
    void listExtractedFields(ViewImage& browser);

    std::vector<std::string> m_savedFieldImages;
    std::vector<FieldCut> m_fieldCuts;
    std::vector<std::unique_ptr<ViewImage>> m_browsers;
};

}  // namespace quillon
