#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/Angle.h"
#include "common/Geometry.h"
#include "extraction/Cutters.h"
#include "form/TickFields.h"
#include "recognition/NetworkFiles.h"
#include "registration/RegistrationKind.h"

namespace quillon {

// A form as its designer describes it: JSON, lengths in millimetres from the paper's top-left
// corner. `form make` turns it into a printable page and the data directory that reads it.
// Where a field's label is printed: left of its first box, or above it.
enum class LabelPlace { Beside, Above };

struct TemplateField {
    // Tick: one box, ticked or not. Choice: a row of boxes, one an option.
    // Code: letters and digits in any mix (a reference, a registration), read as an alphanumeric
    // field with no word read as all letters or all digits.
    enum class Kind { Digits, Letters, Alphanumeric, Code, Line, LongLine, Tick, Choice };
    struct Option {
        std::string label;  // printed after its box
        std::string value;  // what choosing it records
    };

    std::string name;
    Kind kind = Kind::Alphanumeric;
    Script script = Script::English;       // of digits; letters and alphanumerics are English
    std::string label;                     // printed beside or above the field; the name when not given
    std::string hint;                      // printed small under the boxes ("DD MM YYYY"): a letter under each box, when it has one each
    std::optional<LabelPlace> labelPlace;  // where the label goes; nothing: as the form says
    double x = 0.0, y = 0.0;               // the first box's (or the line region's) top-left corner
    int boxes = 1;                         // a row's boxes
    int rows = 1;
    double boxWidth = 0.0, boxHeight = 0.0;  // 5 x 6 mm unless given
    double gap = 0.0;                        // between boxes of a row; 0: a comb, boxes sharing their sides
    double rowGap = 0.0;                     // between rows
    double width = 0.0, height = 0.0;        // a line region's rectangle
    std::string rule;                        // an RE2 pattern the field's text must match; empty: any
    int atLeast = 0;                         // written boxes the field must have
    std::vector<Option> options;             // a choice's, one box each, in the order printed
    bool selectMany = false;                 // a choice of all that apply, rather than one
    bool cancelling = true;                  // a tick box filled in completely takes its mark back (not a bubble's, unless told)
    TickShape shape = TickShape::Square;     // a tick or choice's boxes: square, or round bubbles
    // A choice of `rows` rows is a grid, as answer sheets have: each row a question of its own, with
    // the same options, named the field's name and the row's number from 1 (Answer1, Answer2, ...).
    std::string separator = ";";  // between the values of a choice of many, where one text holds them

    bool isLine() const { return kind == Kind::Line || kind == Kind::LongLine; }
    bool isTick() const { return kind == Kind::Tick || kind == Kind::Choice; }
    // Boxes that hold a written character each, recognised.
    bool hasCharacterBoxes() const { return !isLine() && !isTick(); }
};

struct FormTemplate {
    enum class Style { Full, Corner };  // a closed frame a box, or only its top and left sides

    std::string code;
    std::string title;
    std::string instructions;  // printed under the title, across the page
    // Where labels go unless a field says: beside each field where every label of the form has room
    // there, else above every field (a label never jumps above its boxes alone).
    std::optional<LabelPlace> labelPlace;
    Size page{2480, 3508};  // the paper at 300 dpi: A4 unless "paper" is "Letter"
    Style style = Style::Full;
    Registration registration = Registration::Mark;  // by the printed mark, or on everything the form prints
    Angle straightenedBy;                            // learnt from a blank scan turned by this first (straightenImage's turn)
    std::vector<Point> anchors;                    // registered on its print: corners its print shows best beside its boxes (its squares')
    std::optional<Point> markAt;                   // the mark's corner in pixels at 300 dpi, when the template places it
    Size markArms = kForm0420.markArms;            // the mark's arms: as printed, or as measured on a reference scan
    std::int32_t frameLine = kForm0420.frameLine;  // a box frame's lines: likewise
    bool printsCode = true;                        // the form's code is printed as a QR code (not on a form printed elsewhere)
    std::vector<TemplateField> fields;
};

// Pixels at the reference resolution of a length in millimetres.
std::int32_t templatePixels(double millimetres);
// Where a field's boxes lie on the reference page, row by row; a choice's in one row, an option a box.
std::vector<Rect> templateBoxes(const TemplateField& field);
// A tick or choice field as the tick-box file holds it: one, or one a row of a grid.
std::vector<TickField> templateTickFields(const TemplateField& field);
// A line region's rectangle on the reference page, and where its printed line starts: as on
// form 0420, 20 pixels in from the left and 12 up from the bottom.
Rect templateLineRegion(const TemplateField& field);
LineRegionPoints templateLinePoints(const TemplateField& field);
// The recogniser's kind of a box field.
FieldKind recognizerKind(TemplateField::Kind kind);
// The registration mark's corner: where the template puts it, or the rightmost place in the
// page's top fifth that clears every field.
std::optional<Point> templateMark(const FormTemplate& form);
// A form registered on its print prints four black squares at its corners, as optical mark forms
// do, for registration to hold on to whatever the fields leave of the page: where they lie.
std::vector<Rect> templateCornerSquares(const FormTemplate& form);

// The most boxes a form may have, of all its fields.
constexpr std::size_t kMostTemplateBoxes = 5000;

// A blank scan of a form printed elsewhere, which a template's positions are measured on.
struct TemplatePage {
    Size size;                  // at 300 dpi
    std::optional<Point> mark;  // the registration mark found on it; nothing: it is registered on its print
    Size markArms;              // and its arms as measured there
};

// Reads a template; nothing, with each problem naming the field and key, when it is not one:
// a key missing or of the wrong type, an unknown kind, script, paper or style, a code longer
// than 7 characters, a name twice or unusable as a file name, boxes overlapping each other or
// the mark, or running off the paper. With `page`, the template describes that scan: its size and
// mark are the scan's (a scan without one is registered on its print), and no code is printed.
std::optional<FormTemplate> readTemplate(const std::string& json, std::vector<std::string>& problems, const TemplatePage* page = nullptr);

}  // namespace quillon
