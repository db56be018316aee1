/*
 * Takes a page from its source to a finished reading. readPage() runs the stages in order: decode
 * the page and bring it to the form's geometry, find its threshold and straighten it, settle which
 * form it is, register it, extract the fields, then read ticks, recognise characters, weigh
 * context and calibrate. The stages share one PreparedPage and gather results and problems in one
 * PageReading, and an error there keeps the later stages from running. Recognition collects the
 * boxes that share a convolutional model, so that each model runs once over all of them.
 */
#include "reading/PageReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "common/TextLists.h"
#include "extraction/DefinitionFormats.h"
#include "extraction/Deskew.h"
#include "extraction/Threshold.h"
#include "form/FormIdentity.h"
#include "image/Tiff.h"
#include "reading/FieldContextStage.h"
#include "reading/FormExtraction.h"
#include "reading/RegistrationStage.h"
#include "reading/TickFieldStage.h"
#include "scan/PhotoPage.h"
#include "scan/ReferenceResolution.h"

namespace quillon {

namespace {

// A view of the page's own pixels with its present threshold. The page must have rows, as they are
// used without a check.
InkPage inkPageOf(const PreparedPage& page) { return {page.rows->rows(), page.rows->height(), page.rows->width(), page.threshold}; }

// Words the note about a photo: the corners in whole pixels of the photo, such as "12 40, 980 35",
// then the turn to two decimals and the size of the squared page.
std::string photoFound(const PhotoSheet& sheet, Size page) {
    std::string corners;
    for (const PhotoPoint& corner : sheet.corners)
        corners += (corners.empty() ? "" : ", ") + std::to_string(std::lround(corner.x)) + " " + std::to_string(std::lround(corner.y));
    char turn[32];
    std::snprintf(turn, sizeof turn, "%.2f", sheet.turnedBy.inDegrees());
    return "The page is a photo: its sheet was found with its corners at " + corners + " (of " + std::to_string(sheet.photoWidth) + " x " +
           std::to_string(sheet.photoHeight) + " pixels), turned by " + turn + " degrees, and put square at " + std::to_string(page.width) +
           " x " + std::to_string(page.height) + " pixels";
}

}  // namespace

// When no page comes back, the reason is the last problem added; the overload that takes a file
// name relies on this.
std::optional<ScannedPage> openScannedPage(PageSource& source, int index, std::vector<Problem>& problems,
                                           const ReferenceGeometry& geometry) {
    std::string problem;
    std::optional<ScannedPage> page = source.readPage(index, problem);
    if (!page) {
        problems.push_back({ProblemKind::UnreadablePage, problem, {}});
        return std::nullopt;
    }
    return prepareDecodedPage(source.format(), std::move(*page), problems, geometry);
}

// The photo check comes before the resolution, because a page found to be a photo must leave
// without being scaled by the resolution it states.
std::optional<ScannedPage> prepareDecodedPage(PageFormat format, ScannedPage page, std::vector<Problem>& problems,
                                              const ReferenceGeometry& geometry) {
    for (std::string& warning : page.warnings)
        problems.push_back({ProblemKind::Information, pageFormatName(format) + std::string(" decoder: ") + warning, {}});
    PhotoPreparation photo = preparePhoto(page, geometry.page);
    if (photo.outcome == PhotoPreparation::Outcome::NoPage) {
        problems.push_back({ProblemKind::NoPage, "No page can be read from this photo: " + photo.problem, {}});
        return std::nullopt;
    }
    if (photo.outcome == PhotoPreparation::Outcome::Photo) {
        problems.push_back({ProblemKind::Information, photoFound(*photo.sheet, geometry.page), {}});
        return page;  // a camera's stated resolution says nothing of the sheet
    }
    std::string said;
    // `said` serves both ways: the reason for refusing the page when this fails, and otherwise a
    // note on what was done, empty if there is nothing to tell.
    if (!bringToResolution(page, geometry.dotsPerInch, said)) {
        problems.push_back({ProblemKind::UnreadablePage, std::move(said), {}});
        return std::nullopt;
    }
    if (!said.empty()) problems.push_back({ProblemKind::Information, std::move(said), {}});
    return page;
}

// For callers that want one message in place of a list. Warnings and notes on a page that opens
// are dropped.
std::optional<ScannedPage> openScannedPage(const std::string& file, int index, std::string& problem, const ReferenceGeometry& geometry) {
    const std::unique_ptr<PageSource> source = openPageSource(file, problem);
    if (!source) return std::nullopt;
    std::vector<Problem> problems;
    std::optional<ScannedPage> page = openScannedPage(*source, index, problems, geometry);
    if (!page) problem = problems.back().message;  // the refusal comes after any warning
    return page;
}

std::optional<PreparedPage> preparePage(PageSource& source, int index, const FormDefinition& form, bool straighten, PageReading& reading) {
    std::optional<ScannedPage> scanned = openScannedPage(source, index, reading.problems, form.geometry());
    if (!scanned) return std::nullopt;
    return prepareOpenedPage(*scanned, straighten, reading);
}

// The rows are shared with `scanned`, not copied, so straightening the page here turns the pixels
// that `scanned` holds as well. The threshold is taken before the turn and kept after it.
PreparedPage prepareOpenedPage(const ScannedPage& scanned, bool straighten, PageReading& reading) {
    reading.photo = scanned.sheet;
    reading.xDotsPerInch = scanned.resolution.x;
    reading.yDotsPerInch = scanned.resolution.y;
    PreparedPage page;
    page.rows = scanned.rows;
    reading.width = page.rows->width();
    reading.height = page.rows->height();
    // The page is taken as the form reader opens it: its Otsu threshold, raised halfway to white
    // when high (and a bi-level page's black taken as ink).
    page.threshold = readingPageThreshold(*page.rows);
    if (straighten) {
        // Measured along the whole edge, turned without holes, and only when really tilted: a
        // straight page reads exactly as it would unstraightened.
        reading.straightenedBy = straightenIfTilted(*page.rows, page.threshold, locatePageMark(page));
        // Turned pixels make the mark just located out of date. A page left as it was keeps it,
        // and the next locate needs no new search.
        if (!reading.straightenedBy.isZero()) page.marks.pageChanged();
    }
    return page;
}

// The mark is held by the page's MarkSearch, so the reference shows the new mark after a later
// search.
const RegistrationMark& locatePageMark(PreparedPage& page) { return page.marks.locate(inkPageOf(page)); }

// `forms` must not be empty. The result is one of its entries, or null when the page's codes
// contradict each other or name a form that is not in the list.
const FormDefinition* identifyPage(PreparedPage& page, const std::vector<const FormDefinition*>& forms, PageReading& reading) {
    std::string codesDisagree;
    page.formCode = pageFormCode(*page.rows, codesDisagree);
    reading.pageCode = page.formCode;
    if (!codesDisagree.empty()) {
        reading.problems.push_back({ProblemKind::WrongFormType, codesDisagree, {}});
        return nullptr;
    }
    // Without a code the first form is only a starting point when several are given: readPage()
    // then lets registerAmong() choose.
    if (!page.formCode) return forms.front();
    for (const FormDefinition* form : forms)
        if (form->code() == *page.formCode) return form;
    std::string given;
    for (const FormDefinition* form : forms) given += (given.empty() ? "" : ", ") + form->code();
    reading.problems.push_back(
        {ProblemKind::WrongFormType,
         "The page's code says it is form " + printableText(*page.formCode) + ", which is not the form read (" + given + ")",
         {}});
    return nullptr;
}

void extractFields(PreparedPage& page, const FormDefinition& form, ExtractionMode mode, FieldImageSink* sink, PageReading& reading) {
    FormExtraction extraction(form, sink);
    extraction.useExtraction(mode);
    // The mark search is passed by reference, so its result carries over to the page, while the
    // threshold is a copy: one set by a line region does not come back. The levels are handed back
    // below, so that they need not be measured again.
    PageUnderExtraction underExtraction{page.rows, page.threshold, page.marks, page.formCode, page.levels, page.transform};
    extraction.run(underExtraction, reading);
    page.levels = underExtraction.levels;
}

// A page that fails on the way still returns a reading, with its problems and the time taken. Tick
// fields and the stages after them each check for an error first, so a failed extraction is not
// read any further.
PageReading readPage(PageSource& source, int index, const std::string& file, const ReadOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    PageReading reading;
    reading.file = file;
    reading.page = index + 1;
    reading.extraction = options.extraction;  // a page that fails before extraction says so too
    // A page registered on its print is straightened by what the fit finds, once registered.
    const bool straighten =
        (options.deskew || options.extraction == ExtractionMode::Adaptive) && options.form->registration() == Registration::Mark;
    std::optional<PreparedPage> page = preparePage(source, index, *options.form, straighten, reading);
    // The main form goes first, because identifyPage() takes the first one for a page without a
    // code.
    std::vector<const FormDefinition*> forms{options.form};
    forms.insert(forms.end(), options.otherForms.begin(), options.otherForms.end());
    const FormDefinition* form = page ? identifyPage(*page, forms, reading) : nullptr;
    // A page without a code, given several forms, is tried as each in turn.
    if (form && forms.size() > 1 && !page->formCode)
        form = registerAmong(*page, forms, reading, options.extraction);
    else if (form && !registerPage(*page, *form, reading, options.extraction))
        form = nullptr;
    if (form) {
        std::optional<FieldImageFolder> folder;
        // The folder keeps a reference to this writer, so both have to last until the extraction
        // is over.
        Tiff writer;
        if (options.fieldImageDir) folder.emplace(*options.fieldImageDir, writer, options.replaceEarlierImages);
        extractFields(*page, *form, options.extraction, folder ? &*folder : nullptr, reading);
        if (!reading.error()) readTickFields(*page, *form, reading);
        if (options.recognize && !reading.error()) recognizeBoxes(reading, form->networks());
        // Context needs the class probabilities that recognition leaves in the boxes, so it comes
        // after it. Calibration comes last and so works on the characters as context left them.
        if (options.recognize && options.context && !reading.error()) readFieldsInContext(reading, form->networks(), form->rules());
        if (options.recognize && options.calibrate && !reading.error()) calibrateConfidence(reading, form->networks());
    }
    reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reading;
}

// A file that cannot be opened still gives a reading that names the file and page, counted from
// one: index 0 is page 1.
PageReading readPage(const std::string& file, const ReadOptions& options, int index) {
    std::string problem;
    if (const std::unique_ptr<PageSource> source = openPageSource(file, problem)) return readPage(*source, index, file, options);
    PageReading reading;
    reading.file = file;
    reading.page = index + 1;
    reading.extraction = options.extraction;
    reading.problems.push_back({ProblemKind::UnreadablePage, problem, {}});
    return reading;
}

namespace {

// A recogniser's notices about a field image become the page's problems.
void reportNotices(PageReading& reading, Notices& notices) {
    // The texts are moved out, so the notices are of no use to the caller afterwards.
    for (Notice& notice : notices)
        reading.problems.push_back({ProblemKind::ThinInk, std::move(notice.message), std::move(notice.diagnostic)});
}

void setReading(BoxReading& box, FieldKind kind, const Classification& result) {
    CharacterReading character;
    character.character = classLabel(kind, result.index);
    character.confidence = result.confidence;
    // A negative runner-up means there is none; it must not be looked up as a class, and the
    // runner-up fields keep their defaults.
    if (result.runnerUp >= 0) {
        character.runnerUp = classLabel(kind, result.runnerUp);
        character.runnerUpConfidence = result.runnerUpConfidence;
    }
    box.reading = std::move(character);
    // Kept whole, not just the best two, for the context stage, which chooses a field's text from
    // them.
    box.probabilities = result.probabilities;
}

// The written boxes of every field read with one convolutional model, in box order.
struct ModelBatch {
    const ConvolutionalModel* model = nullptr;
    // These point into the reading's boxes and the form's networks, so neither may grow or move
    // until the batch has been run.
    std::vector<std::pair<BoxReading*, const FormNetworks::Field*>> boxes;
};

// A model's boxes through it in one run, whichever fields they belong to.
void recognizeBatch(const ModelBatch& batch, PageReading& reading) {
    // `inputs` and `inked` grow together, so that result i belongs to inked[i]. If the second of
    // three boxes gives no input, both hold two entries and results[1] is the third box's.
    std::vector<ConvolutionInput> inputs;
    std::vector<std::pair<BoxReading*, const FormNetworks::Field*>> inked;
    for (const auto& [box, field] : batch.boxes) {
        Notices notices;
        const RowArray& image = *box->picture;
        if (const auto input = convolutionInput(image.rows(), image.width(), image.height(), notices)) {
            inputs.push_back(*input);
            inked.push_back({box, field});
        }
        // Reported whether or not the picture gave an input, so that a box left out of the run can
        // still be explained.
        reportNotices(reading, notices);
    }
    std::vector<std::optional<Classification>> results;
    try {
        results = batch.model->classify(inputs);
    } catch (const ModelFailure& e) {  // its fields fail, never the page's others
        std::vector<std::string> failed;
        // Goes through the whole batch and not just the inked boxes, so a field whose pictures
        // gave no input is marked as failed too. Each field is named once, however many boxes it
        // has.
        for (const auto& [box, field] : batch.boxes) {
            if (std::find(failed.begin(), failed.end(), field->name) != failed.end()) continue;
            failed.push_back(field->name);
            reading.problems.push_back(
                {ProblemKind::FieldNotRecognised, "The field " + field->name + " cannot be recognised: " + e.what(), {}});
            reading.fieldErrors[field->name] = reading.problems.back().message;
        }
        return;
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& [box, field] = inked[i];
        // A missing answer costs this one box its reading; the others in the batch keep theirs.
        if (results[i])
            setReading(*box, field->kind, *results[i]);
        else
            reading.problems.push_back({ProblemKind::ThinInk, "The model of " + field->name + " gave no answer for " + box->image, {}});
    }
}

}  // namespace

// Fills in the reading of each written box that has a picture. Fields with a recogniser of their
// own are read during the walk, while those with a model wait for their batch at the end.
void recognizeBoxes(PageReading& reading, const FormNetworks& networks) {
    std::vector<std::string> unusable;
    std::vector<ModelBatch> batches;  // in the order their models are first needed
    for (BoxReading& box : reading.boxes) {
        if (box.status != BoxStatus::Written || !box.picture) continue;
        const FormNetworks::Field* field = networks.find(box.field);
        if (!field || !field->usable()) {
            // An unusable field is reported at its first box and passed over quietly for the rest.
            if (std::find(unusable.begin(), unusable.end(), box.field) == unusable.end()) {
                unusable.push_back(box.field);
                const std::string why = field ? field->problem : "the field is not among the form's box fields";
                // A convolutional field that cannot be used counts as a failure of that field and
                // is entered in fieldErrors; any other is reported as a problem of the form's
                // definitions.
                const ProblemKind kind = field && field->convolutional ? ProblemKind::FieldNotRecognised : ProblemKind::Definitions;
                reading.problems.push_back({kind, "The field " + box.field + " cannot be recognised: " + why, {}});
                if (kind == ProblemKind::FieldNotRecognised) reading.fieldErrors[box.field] = reading.problems.back().message;
            }
            continue;
        }
        if (field->model) {
            // Batches are matched by the model's address, so fields that share one model object
            // also share its run.
            auto batch = std::find_if(batches.begin(), batches.end(), [&](const ModelBatch& b) { return b.model == field->model; });
            if (batch == batches.end()) batch = batches.insert(batches.end(), ModelBatch{field->model, {}});
            batch->boxes.push_back({&box, field});
            continue;
        }
        Notices notices;
        const RowArray& image = *box.picture;
        const std::optional<Classification> result = field->recognizer->recognize(image.rows(), image.width(), image.height(), notices);
        reportNotices(reading, notices);
        if (result) setReading(box, field->kind, *result);
    }
    // Run after the walk, when each batch holds its boxes from every field.
    for (const ModelBatch& batch : batches) recognizeBatch(batch, reading);
}

}  // namespace quillon
