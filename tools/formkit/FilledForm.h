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

// What was written in each box of a field, in box order; "" for a box left empty.
struct FieldTruth {
    std::string name;
    std::vector<std::string> characters;
};

struct FilledForm {
    RowArray page;  // the printed form with the handwriting, before scanning
    std::vector<FieldTruth> fields;
    std::string signature;
};

// Fills the blank form as one person would: a name, a two-line address and a pin code in capital
// letters and digits, left-aligned in their boxes, and a signature on the line.
FilledForm fillForm(const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources,
                    std::mt19937& random);

}  // namespace quillon::formkit
