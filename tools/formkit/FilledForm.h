#pragma once

#include <random>
#include <string>
#include <vector>

#include "FormLayout.h"
#include "MnistDigits.h"
#include "Samples.h"
#include "image/RowArray.h"

namespace quillon::formkit {

// Where the handwriting of filled forms comes from: real digits that the numeral network never
// trained on, and the letters of each handwriting font.
struct HandwritingSources {
    std::vector<train::MnistDigit> heldOutDigits;
    std::vector<std::string> letterFonts;
    std::string signatureFont;
};

// The sources as shipped: the held-out digits kept in `dataDir` and the fonts Debian installs.
HandwritingSources shippedHandwriting(const std::filesystem::path& dataDir);

// What a page is written with. The kit's first pages are in a black ball-point, each writer's
// digits in the strokes they wrote them with; the other pens write characters 3 to 5 mm high, some
// high or low in their box, some touching or crossing its frame.
enum class Pen {
    BlackBallPoint,
    FineLiner,      // black, 0.3 mm: strokes 2-3 pixels
    FeltPen,        // black, broad
    BlueBallPoint,  // scanned gray 60-120
    Pencil,         // gray 90-160, grainy
};
constexpr Pen kKitPens[] = {Pen::FineLiner, Pen::FeltPen, Pen::BlueBallPoint, Pen::Pencil};
// The black ball-point and every kit pen, in the reports' order.
constexpr Pen kEveryPen[] = {Pen::BlackBallPoint, Pen::FineLiner, Pen::FeltPen, Pen::BlueBallPoint, Pen::Pencil};
// "black-ball-point", "fine-liner", "felt-pen", "blue-ball-point", "pencil".
const char* penName(Pen pen);

// What was written in each box of a field, in box order; "" for a box left empty.
struct FieldTruth {
    std::string name;
    std::vector<std::string> characters;
};

struct FilledForm {
    RowArray page;     // the printed form with the handwriting, before scanning
    RowArray writing;  // the boxes' handwriting alone, dark on white, where it lies on the page
    std::vector<FieldTruth> fields;
    std::string signature;
};

// What the boxes are filled with: a person's name and address, or codes (references, registrations)
// of letters and digits in any mix, in words of 2 to 7, and random letters where only letters go.
enum class Content { People, Codes };

// Fills the blank form as one person would: a name, a two-line address and a pin code in capital
// letters and digits, left-aligned in their boxes, and a signature on the line.
FilledForm fillForm(const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources, std::mt19937& random,
                    Pen pen = Pen::BlackBallPoint, Content content = Content::People);

}  // namespace quillon::formkit
