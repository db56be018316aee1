#include "reading/PageReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "extraction/Deskew.h"
#include "extraction/FormDefinitions.h"
#include "extraction/Threshold.h"
#include "image/Tiff.h"
#include "form/FormIdentity.h"
#include "registration/PrintRegistration.h"
#include "reading/FieldContextStage.h"
#include "reading/FormExtraction.h"
#include "reading/TickFieldStage.h"
#include "scan/PhotoPage.h"
#include "scan/ReferenceResolution.h"

namespace quillon {

namespace {

InkPage inkPageOf(const PreparedPage& page) {
    return {page.rows->rows(), page.rows->height(), page.rows->width(), page.threshold};
}

// On a photo put square, a corner this near the page's edge is the sheet's own edge or a sliver
// of the table, never a printed mark: printers leave a margin.
constexpr double kPhotoEdgeShare = 0.02;

bool atThePhotosEdge(const RegistrationMark& mark, const RowArray& page) {
    const double margin = kPhotoEdgeShare * std::min(page.width(), page.height());
    return mark.x < margin || mark.y < margin || mark.x > page.width() - margin || mark.y > page.height() - margin;
}

std::string photoFound(const PhotoSheet& sheet, Size page) {
    std::string corners;
    for (const PhotoPoint& corner : sheet.corners)
        corners += (corners.empty() ? "" : ", ") + std::to_string(std::lround(corner.x)) + " " + std::to_string(std::lround(corner.y));
    char turn[32];
    std::snprintf(turn, sizeof turn, "%.2f", sheet.turnedBy.inDegrees());
    return "The page is a photo: its sheet was found with its corners at " + corners + " (of " + std::to_string(sheet.photoWidth) +
           " x " + std::to_string(sheet.photoHeight) + " pixels), turned by " + turn + " degrees, and put square at " +
           std::to_string(page.width) + " x " + std::to_string(page.height) + " pixels";
}

}  // namespace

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
    if (!bringToResolution(page, geometry.dotsPerInch, said)) {
        problems.push_back({ProblemKind::UnreadablePage, std::move(said), {}});
        return std::nullopt;
    }
    if (!said.empty()) problems.push_back({ProblemKind::Information, std::move(said), {}});
    return page;
}

std::optional<ScannedPage> openScannedPage(const std::string& file, int index, std::string& problem, const ReferenceGeometry& geometry) {
    const std::unique_ptr<PageSource> source = openPageSource(file, problem);
    if (!source) return std::nullopt;
    std::vector<Problem> problems;
    std::optional<ScannedPage> page = openScannedPage(*source, index, problems, geometry);
    if (!page) problem = problems.back().message;  // the refusal comes after any warning
    return page;
}

std::optional<PreparedPage> preparePage(PageSource& source, int index, const FormDefinition& form, bool straighten,
                                        PageReading& reading) {
    std::optional<ScannedPage> scanned = openScannedPage(source, index, reading.problems, form.geometry());
    if (!scanned) return std::nullopt;
    return prepareOpenedPage(*scanned, straighten, reading);
}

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
        if (!reading.straightenedBy.isZero()) page.marks.pageChanged();
    }
    return page;
}

const RegistrationMark& locatePageMark(PreparedPage& page) { return page.marks.locate(inkPageOf(page)); }

const FormDefinition* identifyPage(PreparedPage& page, const std::vector<const FormDefinition*>& forms, PageReading& reading) {
    page.formCode = pageFormCode(*page.rows);
    reading.pageCode = page.formCode;
    if (!page.formCode) return forms.front();
    for (const FormDefinition* form : forms)
        if (form->code() == *page.formCode) return form;
    std::string given;
    for (const FormDefinition* form : forms) given += (given.empty() ? "" : ", ") + form->code();
    reading.problems.push_back({ProblemKind::WrongFormType,
                                "The page's code says it is form " + *page.formCode + ", which is not the form read (" + given + ")",
                                {}});
    return nullptr;
}

namespace {

// A mark found where the form prints it, allowing for a scanner's shift and for the scale its arms
// measure: a page whose code names a form but whose mark lies elsewhere is another form's.
constexpr double kFarthestMarkMillimetres = 10.0;

// The fit to the print replaces a mark's placement only where it moves some anchor by more than
// this share of a box: the two agree within a few pixels on a page the mark measures right, which
// the frame search corrects anyway, and such a page reads exactly as its mark places it.
constexpr double kSmallestRefinementShare = 1.0 / 6;
// Of the anchors, those a mark that measures the page right leaves within the refinement's reach.
constexpr double kMostAnchorsNearTheMark = 0.75;

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool markWhereFormPrintsIt(const RegistrationMark& mark, const FormDefinition& form, PageReading& reading) {
    const ReferenceGeometry& geometry = form.geometry();
    const PageTransform scaled = PageTransform::ofMark(mark, geometry);
    // Where the mark's own scale puts the form's mark if the page lay at the scanner's corner.
    const double sx = scaled.scaleX({0, 0}), sy = scaled.scaleY({0, 0});
    const double dx = mark.x - geometry.mark.x * sx, dy = mark.y - geometry.mark.y * sy;
    const double off = std::hypot(dx, dy) * 25.4 / geometry.dotsPerInch;
    if (off <= kFarthestMarkMillimetres) return true;
    reading.problems.push_back({ProblemKind::NotThisForm,
                                "The page's code says it is form " + form.code() + ", but its registration mark lies " +
                                    formatted("%.0f", off) + " mm from where form " + form.code() +
                                    " prints it: the page is another form, or its code was pasted on",
                                {}});
    return false;
}

double largestMove(const PageTransform& from, const PageTransform& to, const std::vector<Point>& anchors) {
    double largest = 0;
    for (const Point& anchor : anchors) {
        const PagePoint a = from.map(anchor), b = to.map(anchor);
        largest = std::max(largest, std::hypot(a.x - b.x, a.y - b.y));
    }
    return largest;
}

void keepRegistration(PreparedPage& page, PageReading& reading, Registration by, const PageTransform& transform,
                      const PrintRegistration* fit) {
    PageRegistration registration{by, transform, fit != nullptr, 0, 0, 0, 0.0, {}};
    if (fit) {
        registration.features = fit->features;
        registration.anchors = fit->anchors;
        registration.anchorsFound = fit->anchorsFound;
        registration.residualMillimetres = fit->residualMillimetres;
        registration.anchorsFoundAt = fit->found;
    }
    reading.registration = registration;
    page.transform = transform;
}

// A form that registers on its print: the fit, the page straightened by its turn when it is
// tilted, and the fit refined again on the straightened page.
bool registerOnItsPrint(PreparedPage& page, const FormDefinition& form, PageReading& reading) {
    const ReferencePrint* print = form.referencePrint();
    if (!print) {
        reading.problems.push_back({ProblemKind::Definitions,
                                    "Form " + form.code() + " is registered on its print, but " + form.referencePrintProblem(), {}});
        return false;
    }
    PrintRegistration fit = registerOnPrint(*print, *page.rows);
    // A photo's sheet was put square at the reference page by its edges: where the print gives too
    // little to match, those edges are the anchor the refinement starts from.
    if (!fit.transform && reading.photo)
        if (PrintRegistration bySheet = refineOnPrint(*print, *page.rows, PageTransform()); bySheet.transform) fit = std::move(bySheet);
    if (fit.transform) {
        const Size reference = print->page();
        const Angle tilt = fit.transform->rotation({reference.width / 2.0, reference.height / 2.0});
        if (std::abs(tilt.inDegrees()) > kSmallestTiltWorthTurning.inDegrees()) {
            const Angle level = Angle::radians(-tilt.inRadians());
            straightenImage(*page.rows, level);
            page.marks.pageChanged();
            reading.straightenedBy = level;
            const int features = fit.features;
            fit = refineOnPrint(*print, *page.rows, fit.transform->turned(level));
            fit.features = features;
        }
    }
    if (!fit.transform) {
        reading.problems.push_back({ProblemKind::NotThisForm,
                                    "The page does not carry the print of form " + form.code() + ": " + fit.problem +
                                        "; read it with the form it is, or learn that form first",
                                    {}});
        return false;
    }
    keepRegistration(page, reading, Registration::Print, *fit.transform, &fit);
    return true;
}

}  // namespace

bool registerPage(PreparedPage& page, const FormDefinition& form, PageReading& reading, ExtractionMode mode) {
    if (form.registration() == Registration::Print) return registerOnItsPrint(page, form, reading);
    // The mark every box is mapped with; a line region later in the run may move the threshold.
    const RegistrationMark& mark = locatePageMark(page);
    const Size arms = form.geometry().markArms;
    if (mark.found() && reading.photo && atThePhotosEdge(mark, *page.rows)) {
        reading.problems.push_back({ProblemKind::NoMark,
                                    "The corner found at " + std::to_string(mark.x) + ", " + std::to_string(mark.y) +
                                        " lies at the edge of the photographed sheet, where no form prints its mark: the "
                                        "sheet's edge or the table was taken for it; photograph the whole sheet against a "
                                        "darker background",
                                    {}});
        return false;
    }
    if (mark.found() && !hasReferenceShape(mark, form.geometry())) {
        reading.problems.push_back({ProblemKind::NoMark,
                                    "The registration mark found measures " + std::to_string(mark.armH) + " x " +
                                        std::to_string(mark.armV) + " pixels, not in the shape of the form's " +
                                        std::to_string(arms.width) + " x " + std::to_string(arms.height) +
                                        ": this page is not the form",
                                    {}});
        return false;
    }
    if (!mark.found()) return true;  // extraction says so at the first record that needs it
    if (page.formCode && !markWhereFormPrintsIt(mark, form, reading)) return false;
    reading.mark = mark;
    if (mode != ExtractionMode::Adaptive) {
        keepRegistration(page, reading, Registration::Mark, PageTransform::ofMark(mark, form.geometry()), nullptr);
        return true;
    }
    std::optional<PrintRegistration> fit;
    const PageTransform placement = markPlacement(*page.rows, form, mark, fit);
    keepRegistration(page, reading, Registration::Mark, placement, fit ? &*fit : nullptr);
    return true;
}

PageTransform markPlacement(const RowArray& page, const FormDefinition& form, const RegistrationMark& mark,
                            std::optional<PrintRegistration>& fit) {
    const PageTransform byMark = PageTransform::ofMark(mark, form.geometry());
    // The mark's two arms carry a stretch of a few per cent one way as no stretch at all; the print
    // measures it across the whole page.
    const ReferencePrint* print = form.referencePrint();
    if (!print) return byMark;
    const double smallest = kSmallestRefinementShare * form.geometry().box.height;
    // First the print around where the mark puts it, which costs a tenth of matching the whole
    // page: where most anchors are found there, the two agree or the refinement says by how much. A
    // stretch the mark cannot tell hides the anchors far from it (half of form 0420's at 2.5 %); a
    // stroke across a corner hides one or two.
    PrintRegistration registered = refineOnPrint(*print, page, byMark);
    if (!registered.transform || registered.anchorsFound < kMostAnchorsNearTheMark * registered.anchors)
        registered = registerOnPrint(*print, page);
    if (!registered.transform || largestMove(byMark, *registered.transform, print->anchors()) <= smallest) return byMark;
    fit = std::move(registered);
    return *fit->transform;
}

void extractFields(PreparedPage& page, const FormDefinition& form, ExtractionMode mode, FieldImageSink* sink,
                   PageReading& reading) {
    FormExtraction extraction(form, sink);
    extraction.useExtraction(mode);
    PageUnderExtraction underExtraction{page.rows, page.threshold, page.marks, page.formCode, page.levels, page.transform};
    extraction.run(underExtraction, reading);
    page.levels = underExtraction.levels;
}

namespace {

// A page without a code is read with the first of the forms whose mark or print it carries: each is
// tried on a copy of the page, and what a form that does not fit said is forgotten. Nothing, with a
// NotThisForm problem naming them all, when none fits.
const FormDefinition* registerAmong(PreparedPage& page, const std::vector<const FormDefinition*>& forms, PageReading& reading,
                                    ExtractionMode mode) {
    const std::size_t said = reading.problems.size();
    const Angle straightenedBy = reading.straightenedBy;
    std::string why;
    for (const FormDefinition* form : forms) {
        PreparedPage attempt = page;
        attempt.rows = std::make_shared<RowArray>(copyOf(*page.rows));
        attempt.marks = MarkSearch{};
        if (registerPage(attempt, *form, reading, mode) && reading.registration) {
            page = std::move(attempt);
            return form;
        }
        why += (why.empty() ? "" : "; ") + form->code() + ": " +
               (reading.problems.size() > said ? reading.problems.back().message : std::string("no registration mark is found"));
        reading.problems.resize(said);
        reading.mark.reset();
        reading.registration.reset();
        reading.straightenedBy = straightenedBy;
    }
    std::string codes;
    for (const FormDefinition* form : forms) codes += (codes.empty() ? "" : ", ") + form->code();
    reading.problems.push_back({ProblemKind::NotThisForm, "The page is none of the forms read (" + codes + ") and carries no code naming one: " + why, {}});
    return nullptr;
}

}  // namespace

PageReading readPage(PageSource& source, int index, const std::string& file, const ReadOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    PageReading reading;
    reading.file = file;
    reading.page = index + 1;
    reading.extraction = options.extraction;  // a page that fails before extraction says so too
    // A page registered on its print is straightened by what the fit finds, once registered.
    const bool straighten = (options.deskew || options.extraction == ExtractionMode::Adaptive) &&
                            options.form->registration() == Registration::Mark;
    std::optional<PreparedPage> page = preparePage(source, index, *options.form, straighten, reading);
    std::vector<const FormDefinition*> forms{options.form};
    forms.insert(forms.end(), options.otherForms.begin(), options.otherForms.end());
    const FormDefinition* form = page ? identifyPage(*page, forms, reading) : nullptr;
    const bool registered = form && (forms.size() > 1 && !page->formCode ? (form = registerAmong(*page, forms, reading, options.extraction)) != nullptr
                                                                         : registerPage(*page, *form, reading, options.extraction));
    if (registered) {
        std::optional<FieldImageFolder> folder;
        Tiff writer;
        if (options.fieldImageDir) folder.emplace(*options.fieldImageDir, writer, options.replaceEarlierImages);
        extractFields(*page, *form, options.extraction, folder ? &*folder : nullptr, reading);
        if (!reading.error()) readTickFields(*page, *form, reading);
        if (options.recognize && !reading.error()) recognizeBoxes(reading, form->networks());
        if (options.recognize && options.context && !reading.error()) readFieldsInContext(reading, form->networks(), form->rules());
    }
    reading.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return reading;
}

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
    for (Notice& notice : notices)
        reading.problems.push_back({ProblemKind::ThinInk, std::move(notice.message), std::move(notice.diagnostic)});
}

void setReading(BoxReading& box, FieldKind kind, const Classification& result) {
    CharacterReading character;
    character.character = classLabel(kind, result.index);
    character.confidence = result.confidence;
    if (result.runnerUp >= 0) {
        character.runnerUp = classLabel(kind, result.runnerUp);
        character.runnerUpConfidence = result.runnerUpConfidence;
    }
    box.reading = std::move(character);
    box.probabilities = result.probabilities;
}

// The written boxes of every field read with one convolutional model, in box order.
struct ModelBatch {
    const ConvolutionalModel* model = nullptr;
    std::vector<std::pair<BoxReading*, const FormNetworks::Field*>> boxes;
};

// A model's boxes through it in one run, whichever fields they belong to.
void recognizeBatch(const ModelBatch& batch, PageReading& reading) {
    std::vector<ConvolutionInput> inputs;
    std::vector<std::pair<BoxReading*, const FormNetworks::Field*>> inked;
    for (const auto& [box, field] : batch.boxes) {
        Notices notices;
        const RowArray& image = *box->picture;
        if (const auto input = convolutionInput(image.rows(), image.width(), image.height(), notices)) {
            inputs.push_back(*input);
            inked.push_back({box, field});
        }
        reportNotices(reading, notices);
    }
    std::vector<std::optional<Classification>> results;
    try {
        results = batch.model->classify(inputs);
    } catch (const ModelFailure& e) {  // its fields fail, never the page's others
        std::vector<std::string> failed;
        for (const auto& [box, field] : batch.boxes) {
            if (std::find(failed.begin(), failed.end(), field->name) != failed.end()) continue;
            failed.push_back(field->name);
            reading.problems.push_back({ProblemKind::FieldNotRecognised, "The field " + field->name + " cannot be recognised: " + e.what(), {}});
            reading.fieldErrors[field->name] = reading.problems.back().message;
        }
        return;
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        const auto& [box, field] = inked[i];
        if (results[i]) setReading(*box, field->kind, *results[i]);
        else reading.problems.push_back({ProblemKind::ThinInk, "The model of " + field->name + " gave no answer for " + box->image, {}});
    }
}

}  // namespace

void recognizeBoxes(PageReading& reading, const FormNetworks& networks) {
    std::vector<std::string> unusable;
    std::vector<ModelBatch> batches;  // in the order their models are first needed
    for (BoxReading& box : reading.boxes) {
        if (box.status != BoxStatus::Written || !box.picture) continue;
        const FormNetworks::Field* field = networks.find(box.field);
        if (!field || !field->usable()) {
            if (std::find(unusable.begin(), unusable.end(), box.field) == unusable.end()) {
                unusable.push_back(box.field);
                const std::string why = field ? field->problem : "the field is not among the form's box fields";
                const ProblemKind kind = field && field->convolutional ? ProblemKind::FieldNotRecognised : ProblemKind::Definitions;
                reading.problems.push_back({kind, "The field " + box.field + " cannot be recognised: " + why, {}});
                if (kind == ProblemKind::FieldNotRecognised) reading.fieldErrors[box.field] = reading.problems.back().message;
            }
            continue;
        }
        if (field->model) {
            auto batch = std::find_if(batches.begin(), batches.end(), [&](const ModelBatch& b) { return b.model == field->model; });
            if (batch == batches.end()) batch = batches.insert(batches.end(), ModelBatch{field->model, {}});
            batch->boxes.push_back({&box, field});
            continue;
        }
        Notices notices;
        const RowArray& image = *box.picture;
        const std::optional<Classification> result =
            field->recognizer->recognize(image.rows(), image.width(), image.height(), notices);
        reportNotices(reading, notices);
        if (result) setReading(box, field->kind, *result);
    }
    for (const ModelBatch& batch : batches) recognizeBatch(batch, reading);
}

}  // namespace quillon
