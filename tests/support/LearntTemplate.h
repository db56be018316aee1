#pragma once

#include <gtest/gtest.h>

#include "form/FormTemplate.h"

namespace quillon::test {

// A template learnt from a blank page against the one the page was made from, field by field over
// the learnt fields: box counts and rows exact, the first box's corner within `placeWithin` and the
// box within `sizeWithin` millimetres.
inline void expectLearntAsDesigned(const FormTemplate& learnt, const FormTemplate& designed, double placeWithin, double sizeWithin) {
    for (std::size_t i = 0; i < learnt.fields.size() && i < designed.fields.size(); ++i) {
        const TemplateField &want = designed.fields[i], &got = learnt.fields[i];
        EXPECT_EQ(got.boxes, want.boxes) << want.name;
        EXPECT_EQ(got.rows, want.rows) << want.name;
        EXPECT_NEAR(got.x, want.x, placeWithin) << want.name;
        EXPECT_NEAR(got.y, want.y, placeWithin) << want.name;
        EXPECT_NEAR(got.boxWidth, want.boxWidth, sizeWithin) << want.name;
        EXPECT_NEAR(got.boxHeight, want.boxHeight, sizeWithin) << want.name;
    }
}

}  // namespace quillon::test
