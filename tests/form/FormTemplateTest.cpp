// Templates: what a form designer writes, checked and turned into the definition files.
#include <gtest/gtest.h>

#include "LearntTemplate.h"
#include "ShippedKit.h"
#include "common/WholeFile.h"
#include "extraction/ReferenceGeometry.h"
#include "form/FormFiles.h"
#include "form/FormLearning.h"
#include "scan/PageSource.h"

namespace quillon {
namespace {

std::string kitFile(const char* name) { return readWholeFile((test::kKit / name).string()).value_or("(missing)"); }

// The kit's own template gives the kit's definition files, byte for byte.
TEST(FormTemplate, TheKitsTemplateMakesTheKitsDefinitionFiles) {
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(kitFile("template.json"), problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    EXPECT_EQ(boxFileBytes(*form), kitFile("Boxes_0420.txt"));
    EXPECT_EQ(imageNameText(*form), kitFile("ImageFile.txt"));
    EXPECT_EQ(lineRegionText(*form), kitFile("Regions_0420.txt"));
    EXPECT_EQ(fieldRulesText(*form), kitFile("FieldRules.txt"));
    EXPECT_EQ(regionListText(*form), kitFile("roifile.txt")) << "nothing after the last record";
    ASSERT_TRUE(templateMark(*form));
    EXPECT_EQ(*templateMark(*form), kForm0420.mark);
}

// The sample form's blank page, printed by the kit's own printer rather than by form make, is
// learnt as its template describes it: every group, its boxes and rows, its place and box size.
TEST(FormTemplate, TheSampleFormsBlankPageIsLearntAsItsTemplateSays) {
    std::string problem;
    const auto source = openPageSource((test::kKit / "reference-page.tif").string(), problem);
    ASSERT_TRUE(source) << problem;
    std::optional<ScannedPage> page = source->readPage(0, problem);
    ASSERT_TRUE(page) << problem;
    const std::optional<FormTemplate> learnt = learnTemplate(*page->rows, problem);
    ASSERT_TRUE(learnt) << problem;
    std::vector<std::string> problems;
    const FormTemplate kit = *readTemplate(kitFile("template.json"), problems);
    ASSERT_EQ(learnt->fields.size(), 3u) << "Name, Address and Pin; the signature line is no group of boxes";
    test::expectLearntAsDesigned(*learnt, kit, 0.2, 0.2);
    EXPECT_EQ(learnt->markAt, kForm0420.mark);
}

// Boxes sharing their sides (a comb, rows without a gap) meet exactly wherever their edges fall
// in pixels: a gap of one pixel prints two lines that the clean-up takes for writing.
TEST(FormTemplate, ACombsBoxesMeetWithoutAGap) {
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(
        R"({"code": "0733", "fields": [{"name": "A", "kind": "digits", "x": 40, "y": 80, "boxes": 24, "rows": 3,
            "box": [5.0, 5.6], "gap": 0, "rowGap": 0}]})",
        problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    const std::vector<Rect> boxes = templateBoxes(form->fields.front());
    ASSERT_EQ(boxes.size(), 72u);
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        if ((i + 1) % 24 != 0) {
            EXPECT_EQ(boxes[i].corner.x + boxes[i].size.width, boxes[i + 1].corner.x) << "box " << i;
        }
        if (i + 24 < boxes.size()) {
            EXPECT_EQ(boxes[i].corner.y + boxes[i].size.height, boxes[i + 24].corner.y) << "box " << i;
        }
    }
}

struct TemplateFault {
    const char* name;
    const char* fields;  // the template's field list
    const char* said;
};

class TemplateFaultTest : public ::testing::TestWithParam<TemplateFault> {};

TEST_P(TemplateFaultTest, IsRefusedNamingTheFieldAndKey) {
    std::vector<std::string> problems;
    const std::string json = std::string(R"({"code": "0733", "fields": )") + GetParam().fields + "}";
    EXPECT_FALSE(readTemplate(json, problems));
    const std::string all = ::testing::PrintToString(problems);
    EXPECT_NE(all.find(GetParam().said), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TemplateFaultTest,
    ::testing::Values(
        TemplateFault{"unknown_kind", R"([{"name": "A", "kind": "dates", "x": 20, "y": 80}])", R"(field A: \"kind\" must be)"},
        TemplateFault{"unknown_script", R"([{"name": "A", "kind": "digits", "script": "greek", "x": 20, "y": 80}])",
                      R"(field A: \"script\" must be)"},
        TemplateFault{"name_twice", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80}, {"name": "A", "kind": "digits", "x": 20, "y": 100}])",
                      R"(field A: \"name\" is given to two fields)"},
        TemplateFault{"name_with_a_path", R"([{"name": "../A", "kind": "digits", "x": 20, "y": 80}])",
                      R"(field ../A: \"name\" cannot name a field image)"},
        TemplateFault{"boxes_overlap_another_field",
                      R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "boxes": 5}, {"name": "B", "kind": "digits", "x": 30, "y": 82}])",
                      "field B: it overlaps the field A"},
        TemplateFault{"negative_gap", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "boxes": 3, "gap": -1}])",
                      R"(field A: \"gap\" must be a number of millimetres)"},
        TemplateFault{"boxes_off_the_paper", R"([{"name": "A", "kind": "letters", "x": 150, "y": 80, "boxes": 20}])",
                      "field A: its boxes run off the paper"},
        TemplateFault{"box_over_the_mark", R"([{"name": "A", "kind": "letters", "x": 100, "y": 5, "boxes": 15, "rows": 12}])",
                      "the registration mark finds no place"},
        TemplateFault{"unknown_key", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "colour": "red"}])",
                      R"(field A: \"colour\" is not a key)"},
        TemplateFault{"two_line_fields", R"([{"name": "A", "kind": "line", "x": 20, "y": 80, "width": 50, "height": 10}, {"name": "B", "kind": "line", "x": 20, "y": 100, "width": 50, "height": 10}])",
                      "at most one line field"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormTemplate, ACodeLongerThanSevenCharactersIsRefused) {
    std::vector<std::string> problems;
    EXPECT_FALSE(readTemplate(R"({"code": "12345678", "fields": [{"name": "A", "kind": "digits", "x": 20, "y": 80}]})", problems));
    EXPECT_NE(::testing::PrintToString(problems).find(R"(\"code\" must be 1 to 7 characters)"), std::string::npos)
        << ::testing::PrintToString(problems);
}

}  // namespace
}  // namespace quillon
