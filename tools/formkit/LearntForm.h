#pragma once

#include <iosfwd>
#include <string>

#include "ScanSimulation.h"
#include "form/FormTemplate.h"

namespace quillon::formkit {

// How far a template learnt from a blank scan lies from the one the form was drawn from, as the
// scan carried it: whether every group was found with its boxes and rows, and the worst first
// box's place and box size in millimetres.
struct LearntError {
    bool groupsExact = true;
    double place = 0, size = 0;
};

// Each group found wrong is named on `out`.
LearntError compareLearnt(const FormTemplate& learnt, const FormTemplate& designed, const train::ScanSettings& scan, std::ostream& out);

// What a designer does with a learnt template: names its fields, gives them kinds and the form its
// code, as the form was drawn, in the order learnt. The template's JSON.
std::string namedAsDesigned(const FormTemplate& learnt, const FormTemplate& designed);

}  // namespace quillon::formkit
