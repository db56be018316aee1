#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/Angle.h"
#include "context/FieldText.h"
#include "extraction/PageTransform.h"
#include "extraction/ReferenceMapping.h"
#include "extraction/RegistrationMark.h"
#include "form/FormDefinition.h"
#include "image/RowArray.h"
#include "reading/BoxJudgement.h"
#include "reading/Problem.h"
#include "reading/TickFieldReading.h"
#include "scan/PhotoSheet.h"

namespace quillon {

// What the adaptive clean-up did to the area around a box: a CleanupMark a pixel.
struct BoxCleanup {
    Point origin;  // the area's top-left on the page
    SharedRows marks;
};

// One box of a box group of the form.
struct BoxReading {
    std::string field;
    std::size_t record = 0;  // of the region list
    std::int32_t index = 0;  // its place in its group, from 0
    Point reference;         // its corner on the reference page
    Size referenceSize;      // its size on the reference page
    Point predicted;         // where the mapping put its corner on the straightened page
    Point corner;            // where the corner search settled, on the straightened page
    Size size;               // the box as cut, scaled with the page
    BoxStatus status = BoxStatus::NotReached;
    std::string image;                        // the field image saved (its path; its name alone without a sink); empty when none was
    SharedRows picture;                       // the saved image's pixels
    Point pictureAt;                          // where the saved image's top-left lies on the straightened page
    std::optional<BoxCleanup> cleanup;        // adaptive extraction only
    std::optional<CharacterReading> reading;  // nothing when not recognised
    std::vector<float> probabilities;         // of each class of its field, as the recogniser gave them
};

// A line or long-line region, cut whole and saved without an ink test.
struct LineRegionReading {
    std::string field;
    std::size_t record = 0;
    bool longLine = false;
    Point start;    // the printed line's start on the straightened page, after the corner search
    Point topLeft;  // the rectangle cut, on the straightened page
    Size size;
    std::string image;  // the field image saved; empty when none was
};

// How a page was registered, and how well: every box of the form is placed on it by `transform`.
struct PageRegistration {
    Registration by = Registration::Mark;
    PageTransform transform;  // reference page to straightened page
    bool onPrint = false;     // fitted to the form's print (always, registered by print; a mark's refined)
    int features = 0;         // features of the print matched where the fit puts them
    int anchors = 0;          // box corners and marks it was refined at
    int anchorsFound = 0;
    double residualMillimetres = 0.0;       // of the anchors found from the fit
    std::vector<PagePoint> anchorsFoundAt;  // on the straightened page
};

// Everything read from one page.
struct PageReading {
    std::string file;
    int page = 1;            // of the file, counting from 1
    std::int32_t width = 0;  // as read, after any resampling
    std::int32_t height = 0;
    double xDotsPerInch = 0.0;  // as the file states it; 0 when it states none
    double yDotsPerInch = 0.0;
    std::optional<RegistrationMark> mark;          // nothing when it was not found
    std::optional<PageRegistration> registration;  // nothing when the page was not registered
    std::optional<std::string> formType;           // the form type the type list accepted
    std::optional<std::string> pageCode;           // the form code the page's QR code names, if it has one
    ExtractionMode extraction = ExtractionMode::Classic;
    std::optional<PhotoSheet> photo;  // for a photo: where its sheet was found before it was put square
    Angle straightenedBy;             // the page was turned by (straightenImage) before extraction
    std::vector<BoxReading> boxes;    // in box-file order
    std::size_t recordsWalked = 0;    // records of the region list the run read, a repeated last one included
    bool stoppedShort = false;        // a failure ended the walk before the region list's end
    std::vector<LineRegionReading> lineRegions;
    std::vector<TickFieldReading> tickFields;        // in the tick-box file's order; none on a page not registered
    std::vector<std::string> fieldImages;            // every field image saved, in the order saved
    std::vector<Problem> problems;                   // in the order the form reader shows them
    std::map<std::string, std::string> fieldErrors;  // fields whose model cannot be read, and why
    double seconds = 0.0;                            // the time the reading took

    // The problem that kept the page from being read, if any. A mark that is found and later lost
    // (after a line region) is no such problem.
    const Problem* error() const;
    // The box fields in the order their boxes came.
    std::vector<std::string> boxFields() const;
    // A field's written characters, with an empty box between written ones as a space and each
    // new row of boxes on a new line; blanks at the end of a line and empty last lines dropped.
    // An image the recogniser could not read is "?".
    std::string fieldText(const std::string& field) const;
    // The row of its field each of the field's boxes lies in, from 0, in box-file order.
    std::vector<int> fieldRows(const std::string& field) const;
    // The probability that a field's text is right: its written characters' confidences
    // multiplied (0 for one not read); 0 when nothing is written.
    float fieldConfidence(const std::string& field) const;
};

}  // namespace quillon
