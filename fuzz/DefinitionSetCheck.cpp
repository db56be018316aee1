// A whole definition set (region list, box file, image names, line regions) with a small page,
// all from the fuzzer's bytes, read through the reading facade with either extraction and checked
// as a batch checks it.
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "FuzzChecks.h"
#include "FuzzPage.h"
#include "extraction/DefinitionFormats.h"
#include "image/Tiff.h"
#include "reading/PageReader.h"

namespace quillon {

namespace {

// The parts of the input, in this order, separated by this line.
constexpr std::string_view kSeparator = "\n==\n";

// Cuts at the first four separators at most, so any later one stays in the page bytes. The result
// is padded to five parts: "a\n==\nb" gives "a", "b" and three empty views, and the caller can
// index 0 to 4 without checking.
std::vector<std::string_view> sections(std::string_view bytes) {
    std::vector<std::string_view> parts;
    while (parts.size() < 4) {
        const std::size_t at = bytes.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(bytes.substr(0, at));
        bytes.remove_prefix(at + kSeparator.size());
    }
    parts.push_back(bytes);
    parts.resize(5);
    return parts;
}

}  // namespace

// Writes the set to a folder, reads one page with classic and then adaptive extraction, and
// compares the two readings with each other and with the files on disk. It then adds a form file
// and a reference page and reads again in both modes. The first broken rule ends the check with
// its text; an empty string means all held.
std::string checkDefinitionSet(std::string_view bytes) {
    namespace fs = std::filesystem;
    static const fs::path dir = fuzzFolder("definition-set");
    const fs::path images = dir / "images";
    std::error_code error;
    // The folder is reused from input to input, so leftovers must go: an old form file or image
    // would change this reading or fail the checks on the folder.
    fs::remove_all(dir, error);
    fs::create_directories(images);

    const std::vector<std::string_view> parts = sections(bytes);
    writeFuzzFile(dir / kTypeListFile, "0420\n");
    writeFuzzFile(dir / kRegionListFile, parts[0]);
    writeFuzzFile(dir / kBoxFile, parts[1]);
    writeFuzzFile(dir / kImageNameFile, parts[2]);
    writeFuzzFile(dir / kLineRegionFile, parts[3]);
    const SharedRows page = drawFuzzPage(reinterpret_cast<const std::uint8_t*>(parts[4].data()), parts[4].size());
    Tiff writer;
    if (!writer.WriteImage((dir / "page.tif").string(), page->rows(), page->width(), page->height()))
        return "the page could not be written";
    // Every name placed in the folder so far. The listing taken after both readings must equal
    // this set, so a file that disappeared fails the check as well as one that was added.
    const std::set<std::string> before{"Boxes_0420.txt", "ImageFile.txt", "Regions_0420.txt", "Type.txt",
                                       "images",         "page.tif",      "roifile.txt"};

    const FormDefinition form = FormDefinition::load(dir, {RecognizerChoice::Wavelet, {}, false});
    (void)definitionProblems(form);
    ReadOptions options;
    options.form = &form;
    options.fieldImageDir = images;
    // Both extractions write to the same image folder, so the adaptive run replaces a field's
    // classic images before writing its own.
    options.replaceEarlierImages = true;
    const PageReading classic = readPage((dir / "page.tif").string(), options);
    options.extraction = ExtractionMode::Adaptive;
    const PageReading adaptive = readPage((dir / "page.tif").string(), options);

    std::set<std::string> after;
    for (const auto& entry : fs::directory_iterator(dir)) after.insert(entry.path().filename().string());
    if (after != before) return "a file was written beside the definitions, outside the image folder";
    for (const auto& entry : fs::recursive_directory_iterator(images))
        if (entry.path().parent_path() != images) return "an image was written below the image folder: " + entry.path().string();
    // Field names are looked up in the raw bytes of the list, so this test does not depend on how
    // the region list was parsed.
    const std::string regionList(parts[0]);
    for (const PageReading* reading : {&classic, &adaptive}) {
        for (const BoxReading& box : reading->boxes)
            if (regionList.find(box.field) == std::string::npos) return "a box of a field the region list does not name: " + box.field;
        for (const std::string& image : reading->fieldImages)
            if (fs::path(image).parent_path() != images) return "an image outside the image folder: " + image;
    }
    // The mode may change how a box is cleaned and judged, but not how many boxes are listed.
    if (classic.boxes.size() != adaptive.boxes.size()) return "the two extractions list different boxes";

    // The same definitions registered on their print, the page its own reference page: whatever
    // the page, registering it never throws, and what is read stays where the mark's reading keeps it.
    writeFuzzFile(dir / kFormFile, "code 0420\nregistration print\n");
    if (!writer.WriteImage((dir / std::string(kReferencePageFile)).string(), page->rows(), page->width(), page->height()))
        return "the reference page could not be written";
    // Loaded anew, and only after the form file and reference page are written, because the first
    // definition was loaded before either existed.
    const FormDefinition onPrint = FormDefinition::load(dir, {RecognizerChoice::Wavelet, {}, false});
    // The copy keeps the image folder and the replacing of earlier images; only the form and, in
    // the loop, the mode differ.
    ReadOptions printOptions = options;
    printOptions.form = &onPrint;
    for (const ExtractionMode mode : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
        printOptions.extraction = mode;
        const PageReading reading = readPage((dir / "page.tif").string(), printOptions);
        for (const BoxReading& box : reading.boxes)
            if (regionList.find(box.field) == std::string::npos)
                return "on the print, a box of a field the region list does not name: " + box.field;
        for (const std::string& image : reading.fieldImages)
            if (fs::path(image).parent_path() != images) return "on the print, an image outside the image folder: " + image;
        // A page may be refused with an error, but one read without an error must say how it was
        // registered.
        if (!reading.error() && !reading.registration) return "on the print, a page read without being registered";
    }
    return {};
}

}  // namespace quillon
