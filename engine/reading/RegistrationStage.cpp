#include "reading/RegistrationStage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "extraction/Deskew.h"
#include "registration/PrintRegistration.h"

namespace quillon {

namespace {

// On a photo put square, a corner this near the page's edge is the sheet's own edge or a sliver
// of the table, never a printed mark: printers leave a margin.
constexpr double kPhotoEdgeShare = 0.02;

bool atThePhotosEdge(const RegistrationMark& mark, const RowArray& page) {
    const double margin = kPhotoEdgeShare * std::min(page.width(), page.height());
    return mark.x < margin || mark.y < margin || mark.x > page.width() - margin || mark.y > page.height() - margin;
}

// A mark found where the form prints it, allowing for a scanner's shift and for the scale its arms
// measure: a page whose code names a form but whose mark lies elsewhere is another form's.
constexpr double kFarthestMarkMillimetres = 10.0;

// The fit to the print replaces a mark's placement only where it moves some anchor by more than
// this share of a box: the two agree within a few pixels on a page the mark measures right, which
// the frame search corrects anyway, and such a page reads exactly as its mark places it.
constexpr double kSmallestRefinementShare = 1.0 / 6;

std::string formatted(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool markWhereFormPrintsIt(const RegistrationMark& mark, const FormDefinition& form, PageReading& reading) {
    const ReferenceGeometry& geometry = form.geometry();
    // The shift the mark's transform needs beyond its own scale: how far the page lies from the
    // scanner's corner, were the mark the form's.
    const PageTransform byMark = PageTransform::ofMark(mark, geometry);
    const PageTransform::Matrix& h = byMark.matrix();
    const double off = std::hypot(h[2], h[5]) * 25.4 / geometry.dotsPerInch;
    if (off <= kFarthestMarkMillimetres) return true;
    reading.problems.push_back({ProblemKind::NotThisForm,
                                "The page's code says it is form " + form.code() + ", but its registration mark lies " +
                                    formatted("%.0f", off) + " mm from where form " + form.code() +
                                    " prints it: the page is another form, or its code was pasted on",
                                {}});
    return false;
}

// Whether the form's print is on the page, found around where its mark puts it or anywhere; true
// for a form without a reference page to look for.
bool printOnPage(const RowArray& page, const FormDefinition& form, const RegistrationMark& mark) {
    const ReferencePrint* print = form.referencePrint();
    return !print || refineOnPrint(*print, page, PageTransform::ofMark(mark, form.geometry())).transform ||
           registerOnPrint(*print, page).transform;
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
        reading.problems.push_back(
            {ProblemKind::Definitions, "Form " + form.code() + " is registered on its print, but " + form.referencePrintProblem(), {}});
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
                                        std::to_string(arms.width) + " x " + std::to_string(arms.height) + ": this page is not the form",
                                    {}});
        return false;
    }
    if (!mark.found()) return true;  // extraction says so at the first record that needs it
    if (page.formCode && !markWhereFormPrintsIt(mark, form, reading)) return false;
    // The classic extraction places boxes by the mark alone, as the form reader always has; the
    // adaptive one looks for the form's print around it.
    std::optional<PrintRegistration> fit;
    bool printFound = true;
    const PageTransform placement = mode == ExtractionMode::Adaptive ? markPlacement(*page.rows, form, mark, fit, &printFound)
                                                                     : PageTransform::ofMark(mark, form.geometry());
    // A code is believed only where the form's print is there too: a code pasted on another form,
    // or another form whose mark lies near, is not read as the form the code names.
    if (page.formCode && mode == ExtractionMode::Classic) printFound = printOnPage(*page.rows, form, mark);
    if (page.formCode && !printFound) {
        reading.problems.push_back({ProblemKind::NotThisForm,
                                    "The page's code says it is form " + form.code() + ", but the page does not carry form " + form.code() +
                                        "'s print: the page is another form, or its code was pasted on",
                                    {}});
        return false;
    }
    reading.mark = mark;
    keepRegistration(page, reading, Registration::Mark, placement, fit ? &*fit : nullptr);
    return true;
}

PageTransform markPlacement(const RowArray& page, const FormDefinition& form, const RegistrationMark& mark,
                            std::optional<PrintRegistration>& fit, bool* printFound) {
    const PageTransform byMark = PageTransform::ofMark(mark, form.geometry());
    // The mark's two arms carry a stretch of a few per cent one way as no stretch at all; the print
    // measures it across the whole page.
    const ReferencePrint* print = form.referencePrint();
    if (printFound) *printFound = true;
    if (!print) return byMark;
    const double smallest = kSmallestRefinementShare * form.geometry().box.height;
    // First the print around where the mark puts it, which costs a tenth of matching the whole
    // page: the two agree, or the refinement says by how much. Only where a stretch the mark cannot
    // tell hides too many anchors from it is the whole page matched.
    PrintRegistration registered = refineOnPrint(*print, page, byMark);
    if (!registered.transform) registered = registerOnPrint(*print, page);
    if (printFound) *printFound = registered.transform.has_value();
    if (!registered.transform || largestMove(byMark, *registered.transform, print->anchors()) <= smallest) return byMark;
    fit = std::move(registered);
    return *fit->transform;
}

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
    reading.problems.push_back(
        {ProblemKind::NotThisForm, "The page is none of the forms read (" + codes + ") and carries no code naming one: " + why, {}});
    return nullptr;
}

}  // namespace quillon
