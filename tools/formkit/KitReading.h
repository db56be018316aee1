#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FormLayout.h"
#include "KitPages.h"
#include "common/Angle.h"
#include "extraction/RegistrationMark.h"
#include "form/FieldRules.h"
#include "form/FormNetworks.h"
#include "reading/PageReading.h"

namespace quillon::formkit {

// How one field of a page was read, against what was written in it.
struct FieldReading {
    std::string name;
    int written = 0;                                      // boxes with a character
    int saved = 0;                                        // field images Extract Data saved
    int readRight = 0;                                    // characters recognised as written
    int missed = 0;                                       // written boxes with no field image
    int savedEmpty = 0;                                   // field images of boxes left empty
    std::string read;                                     // what the recogniser made of the saved images, in order
    std::string truth;                                    // the written characters, in order
    FieldReading& operator+=(const FieldReading& other);  // the counts summed
};

// A kit page's boxes, one by one against what was written in each.
struct BoxTally {
    int written = 0;     // boxes with a character
    int saved = 0;       // of those, the ones saved as field images
    int missed = 0;      // of those, the ones not saved
    int savedEmpty = 0;  // boxes left empty that were saved
    int remnants = 0;    // saved images that keep a piece of their box's printed frame
    int readRight = 0;   // written boxes whose character was read as written
    BoxTally& operator+=(const BoxTally& other);
};

// A kit page read, field by field against its truth.
struct ScoredPage {
    std::vector<FieldReading> fields;
    BoxTally boxes;                     // counted only by readKitPage
    RegistrationMark mark;              // all zero when it was not found
    std::vector<std::string> messages;  // what the form reader showed
};

// Reads kit pages as an operator would: Extract Data in a data directory of the form's own, then
// every field image recognised with its field's network or model.
class KitReader {
public:
    // Throws when a network (or model) of the layout's fields cannot be read from `networksDir`.
    KitReader(const FormLayout& layout, const std::filesystem::path& networksDir, RecognizerChoice recognizer = RecognizerChoice::Wavelet);
    // Reads with the data directory `quillon form make` made for the layout's template, rather
    // than with definition files written from the layout.
    void useMadeForm(const std::filesystem::path& formDir) { formDir_ = formDir; }
    // Chooses each field's text as a whole, with the field rules of `dataDir`, as `quillon read` does.
    void useContext(const std::filesystem::path& dataDir);

    // `workDir` becomes the data directory: the definition files are written there and the field
    // images land there.
    ScoredPage read(const std::filesystem::path& pageFile, const std::vector<FieldTruth>& truth, const std::filesystem::path& workDir,
                    ExtractionMode extraction = ExtractionMode::Classic) const;
    // As read, and box by box: `page` (written to `pageFile`) tells what each box holds and where
    // its frame was printed on the scan.
    ScoredPage readKitPage(const KitPage& page, const std::filesystem::path& pageFile, const std::filesystem::path& workDir,
                           ExtractionMode extraction) const;

    // readKitPage in two steps, so that readers of other recognisers can score one extraction:
    // Extract Data alone, then its boxes recognised and scored.
    PageReading extract(const std::filesystem::path& pageFile, const std::filesystem::path& workDir, ExtractionMode extraction) const;
    ScoredPage scoreKitPage(const KitPage& page, const PageReading& extracted) const;

private:
    PageReading recognised(PageReading reading) const;
    ScoredPage score(const PageReading& reading, const std::vector<FieldTruth>& truth) const;

    FormLayout layout_;
    FormNetworks networks_;
    std::optional<FieldRules> contextRules_;
    std::filesystem::path formDir_;
};

// Aligns what was read with what was written (fewest insertions, deletions and substitutions)
// and counts the characters read right, the written ones without an image, and the images of
// nothing written.
void scoreField(FieldReading& field);

// Whether a saved box image keeps a piece of its printed frame: a run of dark pixels (a quarter of
// the way from the scan's paper to its black) at least 12 reference pixels long lying on one of
// the frame's lines where the scan put them and where nothing was written over the line.
// `straightenedBy` is the turn the page was read after.
bool keepsFrameRemnant(const BoxReading& box, const KitPage& page, Angle straightenedBy);

}  // namespace quillon::formkit
