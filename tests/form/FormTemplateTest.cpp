// Templates: what a form designer writes, checked and turned into the definition files.
#include <gtest/gtest.h>

#include "LearntTemplate.h"
#include "ShippedKit.h"
#include "common/WholeFile.h"
#include "extraction/ReferenceGeometry.h"
#include "form/FormFiles.h"
#include "form/FormLearning.h"
#include "form/TickFields.h"
#include "scan/PageSource.h"

namespace quillon {
namespace {

// A file that cannot be read yields the text "(missing)", so the comparison or the template
// reading fails with something legible instead of an empty optional being dereferenced.
std::string kitFile(const char* name) { return readWholeFile((test::kKit / name).string()).value_or("(missing)"); }

// The kit's own template gives the kit's definition files, byte for byte.
TEST(FormTemplate, TheKitsTemplateMakesTheKitsDefinitionFiles) {
    // Collects what readTemplate finds wrong; printed by the assertion below, which also guards
    // each later use of *form.
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(kitFile("template.json"), problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    EXPECT_EQ(boxFileBytes(*form), kitFile("Boxes_0420.txt"));
    EXPECT_EQ(imageNameText(*form), kitFile("ImageFile.txt"));
    EXPECT_EQ(lineRegionText(*form), kitFile("Regions_0420.txt"));
    EXPECT_EQ(fieldRulesText(*form), kitFile("FieldRules.txt"));
    EXPECT_EQ(regionListText(*form), kitFile("roifile.txt")) << "nothing after the last record";
    // The mark comes as an optional, so it is asserted before the next line dereferences it.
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
    // Learning is given the pixels alone; the kit's template is read only afterwards, to compare
    // with.
    const std::optional<FormTemplate> learnt = learnTemplate(*page->rows, problem);
    ASSERT_TRUE(learnt) << problem;
    std::vector<std::string> problems;
    const FormTemplate kit = *readTemplate(kitFile("template.json"), problems);
    ASSERT_EQ(learnt->fields.size(), 3u) << "Name, Address and Pin; the signature line is no group of boxes";
    // Places learnt from pixels come in steps, about 0.085 mm at 300 dots per inch, and cannot
    // return the designer's millimetres exactly, so the comparison is given tolerances. The mark
    // below is compared exactly.
    test::expectLearntAsDesigned(*learnt, kit, 0.2, 0.2);
    EXPECT_EQ(learnt->markAt, kForm0420.mark);
}

// A scan that no form make would take is refused by learning, before its work grows with it: a
// grid of more rows than a field has, a grid of more boxes than a form has, a page far past A4.
TEST(FormTemplate, LearningRefusesWhatMakeWouldRefuse) {
    const auto grid = [](std::int32_t width, std::int32_t height, std::int32_t pitch) {
        RowArray page(height, width);
        std::fill(page.data(), page.data() + static_cast<std::size_t>(width) * height, Pixel{255});
        // Only boxes that fit whole before the far margin are drawn, so the thickness of the last
        // line never runs off the page.
        for (std::int32_t y = 200; y + pitch < height - 200; y += pitch)
            for (std::int32_t x = 200; x + pitch < width - 200; x += pitch) {
                // Draws the four sides at once: top, left, bottom and right. A box's right side
                // falls on the left side of its neighbour, and its bottom on the top of the box
                // below, so neighbours share one line instead of showing two.
                for (std::int32_t i = 0; i <= pitch; ++i)
                    for (std::int32_t t = 0; t < 3; ++t)
                        page[y + t][x + i] = page[y + i][x + t] = page[y + pitch + t][x + i] = page[y + i][x + pitch + t] = 0;
            }
        return page;
    };
    // Each page has to meet its own limit first. The first has some 2500 boxes, below 5000, so its
    // rows are what is refused. The second stays within 2805 x 3859 and holds 66 x 95 = 6270
    // boxes; it has too many rows as well, but the count of boxes must be named. The third must be
    // refused for its size, whatever its grid holds.
    const struct {
        const char* what;
        std::int32_t width, height, pitch;
        const char* said;
    } cases[] = {
        {"a field of 61 rows", 2480, 3508, 50, "make no form that can be made: field Field1: \"rows\""},
        {"more boxes than a form has", 2800, 3850, 36, "more than the 5000 a form may have"},
        {"a page far larger than A4", 3000, 4000, 50, "at most 2805 x 3859 pixels; this one is 3000 x 4000"},
    };
    for (const auto& c : cases) {
        RowArray page = grid(c.width, c.height, c.pitch);
        std::string problem;
        EXPECT_FALSE(learnTemplate(page, problem)) << c.what;
        // Looks for part of the message only, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(problem.find(c.said), std::string::npos) << c.what << ": " << problem;
    }
}

// Boxes sharing their sides (a comb, rows without a gap) meet exactly wherever their edges fall
// in pixels: a gap of one pixel prints two lines that the clean-up takes for writing.
TEST(FormTemplate, ACombsBoxesMeetWithoutAGap) {
    // A box of 5 mm is 59.06 pixels at 300 dots per inch, so the edges rarely fall on whole
    // pixels. Starting at 40 mm, the first three corners lie at 472.4, 531.5 and 590.6. Rounded to
    // 472, 531 and 591 they are 59 and then 60 apart: one fixed width of 59 beside rounded corners
    // would leave a gap of a pixel before the third box.
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(
        R"({"code": "0733", "fields": [{"name": "A", "kind": "digits", "x": 40, "y": 80, "boxes": 24, "rows": 3,
            "box": [5.0, 5.6], "gap": 0, "rowGap": 0}]})",
        problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    // The boxes come row by row from the left, which the index arithmetic below relies on: i + 1
    // is the neighbour to the right and i + 24 the box underneath.
    const std::vector<Rect> boxes = templateBoxes(form->fields.front());
    ASSERT_EQ(boxes.size(), 72u);
    for (std::size_t i = 0; i + 1 < boxes.size(); ++i) {
        // The last box of a row has no neighbour to its right: after box 23 comes box 24, which
        // starts the second row.
        if ((i + 1) % 24 != 0) {
            EXPECT_EQ(boxes[i].corner.x + boxes[i].size.width, boxes[i + 1].corner.x) << "box " << i;
        }
        // Only the first 48 boxes have a row beneath them.
        if (i + 24 < boxes.size()) {
            EXPECT_EQ(boxes[i].corner.y + boxes[i].size.height, boxes[i + 24].corner.y) << "box " << i;
        }
    }
}

// A field of codes is read by the alphanumeric recogniser, and the rules file says it holds codes.
TEST(FormTemplate, AFieldOfCodesIsAlphanumericAndSaysSoInTheRules) {
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(
        R"({"code": "0733", "fields": [{"name": "Ref", "kind": "code", "x": 40, "y": 80, "boxes": 8, "atLeast": 6},
            {"name": "Town", "kind": "alphanumeric", "x": 40, "y": 120, "boxes": 8}]})",
        problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    // The template keeps its own kind for codes; recognizerKind maps it to the recogniser's, and
    // it is this mapped kind that must be alphanumeric.
    EXPECT_EQ(recognizerKind(form->fields[0].kind), FieldKind::Alphanumeric);
    const std::string rules = fieldRulesText(*form);
    // The newline in front ties the match to the start of a line. The least count comes from
    // "atLeast", and the word code follows on a line of its own for the same field.
    EXPECT_NE(rules.find("\nRef 6\nRef code\n"), std::string::npos) << rules;
    // Town sets neither a least count nor a rule and holds no codes, so the rules have nothing to
    // say about it.
    EXPECT_EQ(rules.find("Town"), std::string::npos) << rules;
}

// Tick and choice fields stay out of the described definition files (no region, box or image-name
// record: Extract Data never cuts them) and go to the tick-box file, which reads back as written.
TEST(FormTemplate, TickAndChoiceFieldsGoToTheTickBoxFileAlone) {
    // One field of each sort: letters, which belong in the described files, a single tick, and a
    // choice of five. Whatever the last two left in a described file would show up in the exact
    // comparisons below.
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(R"({"code": "0733", "fields": [
        {"name": "Name", "kind": "letters", "x": 30, "y": 80, "boxes": 10},
        {"name": "Member", "kind": "tick", "label": "Already a member", "x": 22, "y": 200, "box": [5, 5], "cancel": false},
        {"name": "Visits", "kind": "choice", "select": "one", "label": "Visits a year", "x": 22, "y": 215, "box": [5, 5], "gap": 25,
         "options": [{"label": "None", "value": "0"}, {"label": "1-2", "value": "1"}, {"label": "3-5", "value": "3"},
                     {"label": "6-10", "value": "6"}, {"label": "More", "value": "11"}]}]})",
                                                          problems);
    ASSERT_TRUE(form) << ::testing::PrintToString(problems);
    EXPECT_EQ(regionListText(*form), "Name 3");
    EXPECT_EQ(imageNameText(*form), "Name 1 0\n");
    // A count of 4 bytes, then 16 bytes for each of the ten boxes: 164 in all. One tick box more
    // would make it longer.
    EXPECT_EQ(boxFileBytes(*form).size(), 4u + 10 * 16) << "the letters' boxes alone";
    // Reads back the text just produced, so the writer and the reader of the tick-box file are
    // tested against each other without touching the disk.
    const std::vector<TickField> ticks = readTickFields(tickBoxText(*form), "TickBoxes.json", problems);
    ASSERT_EQ(ticks.size(), 2u) << ::testing::PrintToString(problems);
    EXPECT_FALSE(ticks[0].choice);
    // "cancel": false in the template has to survive both the writing and the reading.
    EXPECT_FALSE(ticks[0].cancelling);
    ASSERT_EQ(ticks[0].boxes.size(), 1u);
    EXPECT_EQ(ticks[0].boxes[0].place, (Rect{{templatePixels(22), templatePixels(200)}, {templatePixels(5), templatePixels(5)}}));
    // A tick has no options, so the label of the field becomes that of its single box.
    EXPECT_EQ(ticks[0].boxes[0].label, "Already a member");
    EXPECT_TRUE(ticks[1].choice);
    EXPECT_FALSE(ticks[1].selectMany);
    ASSERT_EQ(ticks[1].boxes.size(), 5u);
    // Value and label are kept apart: the last option is shown as More and recorded as 11.
    EXPECT_EQ(ticks[1].boxes[4].value, "11");
    EXPECT_EQ(ticks[1].boxes[4].label, "More");
    // The second option starts at 22 + 5 + 25 = 52 mm: the first box's left edge, its width, then
    // the gap.
    EXPECT_EQ(ticks[1].boxes[1].place.corner.x, templatePixels(22 + 5 + 25)) << "the gap lies between one box and the next";
}

// One fault anywhere refuses the whole file: the reader returns no fields at all and explains
// itself through the problems.
TEST(FormTemplate, ATickBoxFileThatIsNotWholeIsRefusedNamingTheFieldAndKey) {
    // Each text is well-formed JSON, so it is the reader's own checks that must refuse it. 1e400
    // is correctly written too, but lies beyond the largest double, about 1.8e308.
    const struct {
        const char* text;
        const char* said;
    } cases[] = {
        {"[]", "holds no list of \"fields\""},
        {R"({"fields": [{"name": "T", "kind": "tick", "boxes": []}]})", "field 1: \"boxes\" must hold one box"},
        {R"({"fields": [{"name": "T", "kind": "tick", "boxes": [{"x": 1, "y": 2, "width": 0, "height": 5}]}]})", "whole-pixel"},
        {R"({"fields": [{"name": "V", "kind": "choice", "boxes": [{"x": 1, "y": 2, "width": 5, "height": 5, "value": "a"},
                                                                  {"x": 9, "y": 2, "width": 5, "height": 5, "value": "a"}]}]})",
         "each option needs a \"value\" of its own"},
        {R"({"fields": [{"name": "T", "kind": "box", "boxes": [{"x": 1, "y": 2, "width": 5, "height": 5}]}]})",
         "\"kind\" must be tick or choice"},
        {R"({"fields": [{"name": "T", "kind": "tick", "boxes": [{"x": 1e400, "y": 2, "width": 5, "height": 5}]}]})",
         "holds a number no double can hold"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> problems;
        // The path only labels the messages, since the text is handed over directly and no such
        // file need exist. It must come back with its directory, which tells one form's file from
        // another's.
        EXPECT_TRUE(readTickFields(c.text, "my-form/TickBoxes.json", problems).empty()) << c.text;
        // The problems are joined because a text may give rise to several, and the expected words
        // may stand in any of them.
        std::string all;
        for (const std::string& problem : problems) all += problem + "\n";
        EXPECT_NE(all.find(c.said), std::string::npos) << all;
        EXPECT_NE(all.find("my-form/TickBoxes.json"), std::string::npos) << all;
    }
}

// One faulty template and the words that must refuse it. The name becomes part of the test's name,
// so it has to be unique and made of letters, digits and underscores.
struct TemplateFault {
    const char* name;
    // Pasted in as it stands after "fields":, so a case may close the list and go on with keys of
    // the form itself, as those about "registration" do.
    const char* fields;  // the template's field list
    // Sought in what PrintToString makes of the problems, which escapes the quotes inside each
    // string. A key therefore has to be written here with a backslash before each of its quotes,
    // or the words are never found.
    const char* said;
};

class TemplateFaultTest : public ::testing::TestWithParam<TemplateFault> {};

// Puts the field list into a template that is otherwise in order, with a code that is accepted, so
// the refusal can only come from the case's own text.
TEST_P(TemplateFaultTest, IsRefusedNamingTheFieldAndKey) {
    std::vector<std::string> problems;
    const std::string json = std::string(R"({"code": "0733", "fields": )") + GetParam().fields + "}";
    EXPECT_FALSE(readTemplate(json, problems));
    const std::string all = ::testing::PrintToString(problems);
    EXPECT_NE(all.find(GetParam().said), std::string::npos) << all;
}

// Some cases break two rules at once, and the words fix which must be named. In
// an_option_of_no_value both values are empty and so also equal, yet the complaint must be that
// option 1 is empty. In a_grid_row_named_as_another_field the rows of Q get names of their own,
// and the second, Q2, meets a field already called that. In a_value_holding_the_separator the
// value 1;2 would read as two choices once several are joined with semicolons.
INSTANTIATE_TEST_SUITE_P(
    Faults, TemplateFaultTest,
    ::testing::Values(
        TemplateFault{"unknown_kind", R"([{"name": "A", "kind": "dates", "x": 20, "y": 80}])", R"(field A: \"kind\" must be)"},
        TemplateFault{"unknown_script", R"([{"name": "A", "kind": "digits", "script": "greek", "x": 20, "y": 80}])",
                      R"(field A: \"script\" must be)"},
        TemplateFault{"name_twice",
                      R"([{"name": "A", "kind": "digits", "x": 20, "y": 80}, {"name": "A", "kind": "digits", "x": 20, "y": 100}])",
                      R"(field A: \"name\" is given to two fields)"},
        TemplateFault{"name_with_a_path", R"([{"name": "../A", "kind": "digits", "x": 20, "y": 80}])",
                      R"(field ../A: \"name\" cannot name a field image)"},
        TemplateFault{
            "boxes_overlap_another_field",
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
        TemplateFault{"choice_without_options", R"([{"name": "V", "kind": "choice", "select": "one", "x": 20, "y": 80, "gap": 20}])",
                      R"(field V: \"options\" must be a list of 2 to 26 options)"},
        TemplateFault{
            "choice_without_select",
            R"([{"name": "V", "kind": "choice", "x": 20, "y": 80, "gap": 20, "options": [{"label": "a", "value": "1"}, {"label": "b", "value": "2"}]}])",
            R"(field V: \"select\" is missing)"},
        TemplateFault{
            "two_options_of_one_value",
            R"([{"name": "V", "kind": "choice", "select": "one", "x": 20, "y": 80, "gap": 20, "options": [{"label": "a", "value": "1"}, {"label": "b", "value": "1"}]}])",
            R"(field V option 2: \"value\" is given to two options)"},
        TemplateFault{
            "a_value_holding_the_separator",
            R"([{"name": "V", "kind": "choice", "select": "many", "x": 20, "y": 80, "gap": 20, "options": [{"label": "a", "value": "1;2"}, {"label": "b", "value": "3"}]}])",
            R"(holds the field's separator)"},
        TemplateFault{"options_on_a_character_field", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "options": []}])",
                      R"(field A: \"options\" is for tick and choice fields only)"},
        TemplateFault{"rows_on_a_tick", R"([{"name": "T", "kind": "tick", "x": 20, "y": 80, "rows": 2}])",
                      R"(field T: \"rows\" is for choice fields only)"},
        TemplateFault{"a_tick_neither_square_nor_round", R"([{"name": "T", "kind": "tick", "x": 20, "y": 80, "shape": "star"}])",
                      R"(field T: \"shape\" must be square or circle)"},
        TemplateFault{"a_round_character_box", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "shape": "circle"}])",
                      R"(field A: \"shape\" is for tick and choice fields only)"},
        TemplateFault{"a_grid_row_named_as_another_field",
                      R"([{"name": "Q", "kind": "choice", "select": "one", "x": 20, "y": 80, "gap": 10, "rows": 3,
                          "options": [{"label": "a", "value": "1"}, {"label": "b", "value": "2"}]},
                         {"name": "Q2", "kind": "digits", "x": 20, "y": 150}])",
                      "field Q: \\\"rows\\\" names its row 2 Q2, the name of another field"},
        TemplateFault{"a_name_with_a_space", R"([{"name": "First Name", "kind": "letters", "x": 20, "y": 80}])",
                      R"(field First Name: \"name\" cannot hold a space)"},
        TemplateFault{"an_empty_name", R"([{"name": "", "kind": "letters", "x": 20, "y": 80}])", R"(field 1: \"name\" must not be empty)"},
        TemplateFault{"a_name_the_rules_file_takes_for_a_comment",
                      R"([{"name": "#Pin", "kind": "digits", "x": 20, "y": 80, "rule": "[0-9]{6}"}])",
                      R"(field #Pin: \"name\" cannot start with #)"},
        TemplateFault{"a_rule_that_is_no_pattern", R"([{"name": "Pin", "kind": "digits", "x": 20, "y": 80, "rule": "[0-9M{6}"}])",
                      R"(field Pin: \"rule\" cannot be a rule: it is not a regular expression)"},
        TemplateFault{"a_rule_of_two_lines", R"([{"name": "Pin", "kind": "digits", "x": 20, "y": 80, "rule": "[0-9]\n{6}"}])",
                      "it runs over more than one line"},
        TemplateFault{
            "an_option_of_no_value",
            R"([{"name": "V", "kind": "choice", "select": "one", "x": 20, "y": 80, "gap": 20, "options": [{"label": "a", "value": ""}, {"label": "b", "value": ""}]}])",
            R"(field V option 1: \"value\" must not be empty)"},
        TemplateFault{"labels_neither_beside_nor_above", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80, "labels": "left"}])",
                      R"(field A: \"labels\" must be beside or above)"},
        TemplateFault{"a_number_beyond_a_double", R"([{"name": "A", "kind": "digits", "x": 1e400, "y": 80}])",
                      "the template holds a number no double can hold"},
        // Keys of the form itself, after its fields.
        TemplateFault{"registration_by_neither", R"([{"name": "A", "kind": "digits", "x": 20, "y": 80}], "registration": "scan")",
                      R"(\"registration\" must be mark or print)"},
        TemplateFault{"a_mark_on_a_form_registered_on_its_print",
                      R"([{"name": "A", "kind": "digits", "x": 20, "y": 80}], "registration": "print", "mark": [120, 10])",
                      "places a registration mark on a form registered on its print"},
        TemplateFault{"box_over_a_corner_square",
                      R"([{"name": "A", "kind": "digits", "x": 3, "y": 4, "boxes": 2}], "registration": "print")",
                      "field A: it covers a corner square of the form's print"},
        TemplateFault{
            "two_line_fields",
            R"([{"name": "A", "kind": "line", "x": 20, "y": 80, "width": 50, "height": 10}, {"name": "B", "kind": "line", "x": 20, "y": 100, "width": 50, "height": 10}])",
            "at most one line field"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four ways to miss the rule: eight characters, one too many; a letter outside ASCII, which takes
// two bytes in UTF-8 and leaves the code short enough at three; a space, which is ASCII and still
// refused; and no character at all.
TEST(FormTemplate, ACodeIsOneToSevenAsciiCharacters) {
    for (const char* code : {"12345678", "F\xC3\xA9", "a b", ""}) {
        std::vector<std::string> problems;
        // The field is in order, so the code alone can be at fault.
        EXPECT_FALSE(readTemplate(
            std::string(R"({"code": ")") + code + R"(", "fields": [{"name": "A", "kind": "digits", "x": 20, "y": 80}]})", problems))
            << code;
        // All four must give the same message. Its quotes carry backslashes because PrintToString
        // escapes them.
        EXPECT_NE(::testing::PrintToString(problems).find(R"(\"code\" must be 1 to 7 ASCII)"), std::string::npos)
            << ::testing::PrintToString(problems);
    }
}

}  // namespace
}  // namespace quillon
