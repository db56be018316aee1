#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "form/FormDefinition.h"
#include "reading/ConfidenceStage.h"
#include "reading/FieldImageSink.h"
#include "reading/MarkSearch.h"
#include "reading/PageReading.h"
#include "registration/PrintRegistration.h"
#include "scan/PageSource.h"

namespace quillon {

// A page is read in five stages, each adding to its PageReading:
//
//   prepare    decoded, gray, at the reference resolution, straightened when asked
//   identify   the form its QR code names, among those given
//   register   on its mark (its shape and place checked), or on the form's print; placed by a transform
//   extract    every box and line region by the form's definition: statuses, images in memory,
//              and saved to a sink when one is given; every tick and choice box weighed
//   recognise  the written boxes read with their fields' networks or models, each field's text
//              chosen as a whole (FieldContextStage.h), a model's confidences calibrated
//              (ConfidenceStage.h)
//
// A stage that finds the page cannot go on adds the problem why and returns nothing (false).

// A page ready for extraction.
struct PreparedPage {
    SharedRows rows;  // the straightened page
    std::int32_t threshold = 0;
    MarkSearch marks;
    std::optional<std::string> formCode;     // what its QR code says it is
    std::optional<PageLevels> levels;        // its paper and print, once measured
    std::optional<PageTransform> transform;  // where registration places the form's boxes
};

std::optional<PreparedPage> preparePage(PageSource& source, int index, const FormDefinition& form, bool straighten, PageReading& reading);
// The same for a page opened by openScannedPage: its threshold chosen, and straightened when asked.
PreparedPage prepareOpenedPage(const ScannedPage& scanned, bool straighten, PageReading& reading);
// The registration mark of the page as it now stands, searched with its threshold.
const RegistrationMark& locatePageMark(PreparedPage& page);
// Which of `forms` the page is: the one its QR code names, or the first when it has none; nothing,
// with a WrongFormType problem, when the code names none of them.
const FormDefinition* identifyPage(PreparedPage& page, const std::vector<const FormDefinition*>& forms, PageReading& reading);
// Registers the page: by its mark (found, in the form's shape and, when the page's code chose the
// form, where the form prints it), or on the form's print for a form that says so. An adaptive
// reading of a mark's form is refined on the print too, where the form has a reference page. False,
// with the problem why (NoMark, NotThisForm, Definitions), when the page cannot be read as the form.
bool registerPage(PreparedPage& page, const FormDefinition& form, PageReading& reading, ExtractionMode mode = ExtractionMode::Adaptive);
// Where a located mark places the form's boxes for the adaptive extraction: as the mark measures, or
// where the form's print shows that off by a sixth of a box somewhere (a feeder's stretch, which the
// mark's arms cannot tell), where the print places them, with that fit in `fit`. `printFound`, if
// given, says whether the form's print was found on the page at all (true for a form without a
// reference page).
PageTransform markPlacement(const RowArray& page, const FormDefinition& form, const RegistrationMark& mark,
                            std::optional<PrintRegistration>& fit, bool* printFound = nullptr);
void extractFields(PreparedPage& page, const FormDefinition& form, ExtractionMode mode, FieldImageSink* sink, PageReading& reading);
// Every written box through its field's network, or its model: the boxes of all the fields read with
// one model in one run. A field without a usable network adds a Definitions problem (a
// FieldNotRecognised one for a model that cannot be run), an image without ink a ThinInk one.
void recognizeBoxes(PageReading& reading, const FormNetworks& networks);

struct ReadOptions {
    const FormDefinition* form = nullptr;  // the form the page is read as; it must be given
    // Forms a page's QR code may name instead; a page without a code is read with the first of
    // `form` and these whose mark or print it carries, and fails as NotThisForm when it is none.
    std::vector<const FormDefinition*> otherForms;
    std::optional<std::filesystem::path> fieldImageDir;  // where field images are saved (it must exist); nothing: nowhere
    bool deskew = false;                                 // straighten the page first (adaptive extraction always does)
    bool replaceEarlierImages = false;                   // remove a field's earlier images before writing its first
    ExtractionMode extraction = ExtractionMode::Classic;
    bool recognize = false;  // the written boxes with the networks or models loaded with their form
    bool context = false;    // and each field's text chosen as a whole (the form's rules loaded)
    bool calibrate = true;   // a model's confidence made the probability that its character is right
};

// Reads page `index` (from 0) of a file (TIFF, PNG, JPEG, HEIF or PDF) through the five stages. Never
// throws for a bad page or definition: the reading's problems say what went wrong. Safe to run
// for several pages at once with one form, each with a field-image folder of its own.
PageReading readPage(const std::string& file, const ReadOptions& options, int index = 0);
// The same for page `index` of an opened file, named `file` in the reading.
PageReading readPage(PageSource& source, int index, const std::string& file, const ReadOptions& options);

// Page `index` of an opened file as a reading sees it before anything is extracted: gray, brought
// to the reference page's resolution (its stated resolution kept), or for a photo its sheet put
// square at the reference page's size and evenly lit (`sheet` says where it was found). Nothing
// when it cannot be read, with the reason in `problems` (NoPage for a photo without a whole
// sheet), where the decoder's warnings, any resampling and the photo's sheet also go.
std::optional<ScannedPage> openScannedPage(PageSource& source, int index, std::vector<Problem>& problems,
                                           const ReferenceGeometry& geometry);
// The same for a page already decoded from a file of `format`.
std::optional<ScannedPage> prepareDecodedPage(PageFormat format, ScannedPage page, std::vector<Problem>& problems,
                                              const ReferenceGeometry& geometry);
// The same for page `index` of a file; nothing, with `problem` saying why, when the file or the
// page cannot be read.
std::optional<ScannedPage> openScannedPage(const std::string& file, int index, std::string& problem, const ReferenceGeometry& geometry);

}  // namespace quillon
