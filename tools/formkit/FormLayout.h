#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "FieldImageSynth.h"
#include "extraction/Cutters.h"
#include "form/FormTemplate.h"
#include "recognition/NetworkFiles.h"

namespace quillon::formkit {

// Form 0420 as printed: an A4 page at 300 dpi, in the reference frame that the definition files
// are measured in.
constexpr std::int32_t kPageWidth = 2480;
constexpr std::int32_t kPageHeight = 3508;
// Printed lines (box frames, the mark, the signature line), as thick as the trainer's box frames.
constexpr std::int32_t kLineThickness = train::kFrameThickness;

// A field of boxes, one character each, and what the recogniser reads it with.
struct BoxField {
    std::string name;
    std::string label;
    FieldKind kind;
    Script script;
    std::vector<Point> boxes;  // top-left corners of the frames, in writing order
    std::int32_t boxesPerRow = 0;
    Size box = kForm0420.box;  // every box's frame
};

// A field written on a printed line, cut as a line region.
struct LineField {
    std::string name;  // empty: the form has none
    std::string label;
    LineRegionPoints points;
};

struct FormLayout {
    std::vector<BoxField> boxFields;
    LineField lineField;
    Point mark = kForm0420.mark;  // the registration mark's corner
};

FormLayout form0420();
// A form made from a template, as `quillon form make` lays it out.
FormLayout layoutOfTemplate(const FormTemplate& form);

// The field-type code of the layout dialog: 0 numeric, 1 alphabetic, 2 anything else.
std::int32_t fieldTypeCode(FieldKind kind);

// Writes Type.txt, roifile.txt, Boxes_0420.txt, ImageFile.txt and Regions_0420.txt for the
// layout into `directory`. Throws with the path when a file cannot be written.
void writeDefinitionFiles(const FormLayout& layout, const std::filesystem::path& directory);

}  // namespace quillon::formkit
