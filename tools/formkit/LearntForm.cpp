/*
 * Measures a template learnt from a blank scan against the one the form was drawn from, and gives
 * the learnt one the designed names, kinds and code. Both functions pair fields by position alone:
 * the designed fields that are not lines, in template order, with the learnt fields in theirs.
 */
#include "LearntForm.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>
#include <tuple>

#include "form/FormLearning.h"

namespace quillon::formkit {

namespace {

// Templates measure in millimetres and the scan in pixels at 300 dpi: 25.4 mm is 300 pixels.
constexpr double kPixelsPerMillimetre = 300 / 25.4;

// The pointers reach into `form.fields`, so the form must outlive the list.
std::vector<const TemplateField*> boxFields(const FormTemplate& form) {
    std::vector<const TemplateField*> fields;
    for (const TemplateField& field : form.fields)
        if (!field.isLine()) fields.push_back(&field);
    return fields;
}

}  // namespace

LearntError compareLearnt(const FormTemplate& learnt, const FormTemplate& designed, const train::ScanSettings& scan, std::ostream& out) {
    const train::ScanGeometry geometry(scan, designed.page.width, designed.page.height);
    const std::vector<const TemplateField*> want = boxFields(designed);
    LearntError error;
    if (learnt.fields.size() != want.size()) {
        out << "    " << learnt.fields.size() << " groups found of " << want.size() << "\n";
        error.groupsExact = false;
    }
    // A group missed early shifts those after it, which are then measured against the wrong
    // neighbour.
    for (std::size_t i = 0; i < std::min(want.size(), learnt.fields.size()); ++i) {
        const TemplateField &w = *want[i], &got = learnt.fields[i];
        if (got.boxes != w.boxes || got.rows != w.rows) {
            out << "    " << w.name << ": " << got.boxes << " x " << got.rows << " boxes learnt, " << w.boxes << " x " << w.rows
                << " printed\n";
            error.groupsExact = false;
        }
        float sx = 0, sy = 0;
        geometry.toScan(static_cast<float>(w.x * kPixelsPerMillimetre), static_cast<float>(w.y * kPixelsPerMillimetre), sx, sy);
        // And where the learning's own turn of the scan took it.
        const float c = static_cast<float>(std::cos(learnt.straightenedBy.inRadians())),
                    s = static_cast<float>(std::sin(learnt.straightenedBy.inRadians()));
        // A turn about the origin. The pair is built from the old sx and sy before either is
        // assigned; two separate assignments would feed the new sx into sy.
        std::tie(sx, sy) = std::pair{sx * c - sy * s, sx * s + sy * c};
        error.place = std::max({error.place, std::abs(got.x - sx / kPixelsPerMillimetre), std::abs(got.y - sy / kPixelsPerMillimetre)});
        // The scan scales the boxes too: one designed 5 mm wide and scanned at 0.96 is expected at
        // 4.8 mm.
        error.size =
            std::max({error.size, std::abs(got.boxWidth - w.boxWidth * scan.scale), std::abs(got.boxHeight - w.boxHeight * scan.scale)});
    }
    return error;
}

std::string namedAsDesigned(const FormTemplate& learnt, const FormTemplate& designed) {
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(templateJson(learnt));
    json["code"] = designed.code;
    const std::vector<const TemplateField*> want = boxFields(designed);
    static const char* const kKinds[] = {"digits", "letters", "alphanumeric"};
    // Groups learnt beyond the designed ones keep their learnt names and kinds.
    for (std::size_t i = 0; i < want.size() && i < json["fields"].size(); ++i) {
        nlohmann::ordered_json& field = json["fields"][i];
        field["name"] = want[i]->name;
        if (!want[i]->isTick()) {
            // The kind's number is the index, so the table must follow the enum's order.
            field["kind"] = kKinds[static_cast<int>(want[i]->kind)];
            continue;
        }
        // A choice's options as designed, where as many were learnt.
        if (field.contains("options") && field["options"].size() == want[i]->options.size())
            for (std::size_t o = 0; o < want[i]->options.size(); ++o)
                field["options"][o] = {{"label", want[i]->options[o].label}, {"value", want[i]->options[o].value}};
    }
    return json.dump(2);
}

}  // namespace quillon::formkit
