/*
 * Builds the description of a form that the printer, the filler and the reader share, either from
 * fixed measurements for form 0420 or from a template, and writes it out as definition files. Both
 * ways end in the same FormLayout, so one set of box corners serves for drawing and for cutting.
 * The file writer gathers the text of the fields in a single walk over boxFields before it opens a
 * file, which keeps the files in the same field order.
 */
#include "FormLayout.h"

#include <fstream>
#include <stdexcept>

#include "extraction/DefinitionFormats.h"
#include "form/FieldRules.h"

namespace quillon::formkit {

namespace {

constexpr std::int32_t kFirstBoxX = 420;
constexpr std::int32_t kBoxPitch = 60;  // 11 pixels of paper between neighbouring frames

// Corners run left to right, then down, which is the writing order that BoxField asks for.
// boxRows(1040, 2, 22, 80) gives 44 corners: the first 22 at y 1040 with x from 420 to 1680, then
// index 22 at (420, 1120).
std::vector<Point> boxRows(std::int32_t top, std::int32_t rows, std::int32_t perRow, std::int32_t rowPitch) {
    std::vector<Point> boxes;
    for (std::int32_t row = 0; row < rows; ++row)
        for (std::int32_t i = 0; i < perRow; ++i) boxes.push_back({kFirstBoxX + i * kBoxPitch, top + row * rowPitch});
    return boxes;
}

// A failed open ends in the same throw, because a stream that did not open stays in its failed
// state. The directory must exist already; it is not created here.
void writeText(const std::filesystem::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

FormLayout form0420() {
    FormLayout layout;
    // Every field lies below the top fifth of the page (row 701), where the mark is searched.
    layout.boxFields = {
        {"Name", "Name", FieldKind::Letters, Script::English, boxRows(880, 1, 22, 0), 22},
        {"Address", "Address", FieldKind::Alphanumeric, Script::English, boxRows(1040, 2, 22, 80), 22},
        {"Pin", "Pin code", FieldKind::Numerals, Script::English, boxRows(1280, 1, 6, 0), 6},
    };
    layout.lineField = {"Signature", "Signature", {{420, 1500}, {400, 1380}, {1520, 1512}}};
    return layout;
}

FormLayout layoutOfTemplate(const FormTemplate& form) {
    FormLayout layout;
    // A template without a mark still gets a corner, that of form 0420, so the printer has a place
    // to draw one.
    layout.mark = templateMark(form).value_or(kForm0420.mark);
    for (const TemplateField& field : form.fields) {
        if (field.isLine()) {
            // The layout has room for one line field: a later one in the template replaces an
            // earlier one.
            layout.lineField = {field.name, field.label, templateLinePoints(field)};
            continue;
        }
        if (field.isTick()) continue;  // marked by TickMarking, not written
        BoxField boxes;
        boxes.name = field.name;
        boxes.label = field.label;
        boxes.kind = recognizerKind(field.kind);
        boxes.script = field.script;
        const std::vector<Rect> rects = templateBoxes(field);
        for (const Rect& r : rects) boxes.boxes.push_back(r.corner);
        boxes.boxesPerRow = field.boxes;
        // The first box's size stands for the whole field, so a field that gets here needs at
        // least one box, and its boxes must share one size.
        boxes.box = rects.front().size;
        layout.boxFields.push_back(std::move(boxes));
    }
    return layout;
}

std::int32_t fieldTypeCode(FieldKind kind) {
    switch (kind) {
        case FieldKind::Numerals:
            return 0;
        case FieldKind::Letters:
            return 1;
        case FieldKind::Alphanumeric:
            break;
    }
    return 2;
}

void writeDefinitionFiles(const FormLayout& layout, const std::filesystem::path& directory) {
    std::string regions, names, boxes;
    for (const BoxField& field : layout.boxFields) {
        regions += field.name + " 3\n";
        names += field.name + " " + std::to_string(fieldTypeCode(field.kind)) + " " + std::to_string(static_cast<int>(field.script)) + "\n";
        // Only a count and that many records go in, without the field's name, so the order must
        // stay that of the region list. Right and bottom are corner plus size, one past the
        // frame's last pixel.
        appendBoxCount(boxes, static_cast<std::int32_t>(field.boxes.size()));
        for (const Point& box : field.boxes) appendBoxRecord(boxes, {box.x, box.y, box.x + field.box.width, box.y + field.box.height});
    }
    // The line region comes last: its cutter replaces the page threshold for every later field.
    regions += layout.lineField.name + " 2";  // nothing after the last record: the reader would read it twice
    const LineRegionPoints& p = layout.lineField.points;
    const std::string line = "line " + std::to_string(p.start.x) + " " + std::to_string(p.start.y) + " " + std::to_string(p.topLeft.x) +
                             " " + std::to_string(p.topLeft.y) + " " + std::to_string(p.bottomRight.x) + " " +
                             std::to_string(p.bottomRight.y) + "\n";
    writeText(directory / kTypeListFile, "0420\n");
    writeText(directory / kRegionListFile, regions);
    writeText(directory / kBoxFile, boxes);
    writeText(directory / kImageNameFile, names);
    writeText(directory / kLineRegionFile, line);
    // What a reviewer checks beyond the uncertain characters: a name of capital words, an address,
    // and a pin code of six digits.
    writeText(directory / FieldRules::kFileName,
              "# FIELD  AT-LEAST-SO-MANY-WRITTEN-BOXES  [PATTERN OVER THE WHOLE TEXT]\n"
              "Name 2 [A-Z]+( [A-Z]+)*\n"
              "Address 1\n"
              "Pin 6 [0-9]{6}\n");
}

}  // namespace quillon::formkit
