// A form's definition set, loaded once and checked whole: each fault is found before any page,
// naming its file and the record at fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "PageDrawing.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "form/FormDefinition.h"
#include "image/Tiff.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// One way to spoil a copy of the kit, and the words that must report it.
struct DefinitionFault {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    // Gets the directory of the copy and changes it in place, before anything is loaded from it.
    std::function<void(const fs::path& data)> cause;
    const char* named;                                        // what the message must name
    RecognizerChoice recognizer = RecognizerChoice::Wavelet;  // whose network files the kit includes
};

class DefinitionFaultTest : public ::testing::TestWithParam<DefinitionFault> {};

// Replaces the file with 32-bit words, lowest byte first whatever the machine's own order: -3
// becomes FD FF FF FF. Going through unsigned keeps the shift free of the sign.
void writeBytes(const fs::path& file, const std::vector<std::int32_t>& words) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (const std::int32_t word : words)
        for (int shift = 0; shift < 32; shift += 8) out.put(static_cast<char>((static_cast<std::uint32_t>(word) >> shift) & 0xFF));
}

// Copies the kit, spoils the copy, loads it and only then asks for the problems. Loading must
// therefore return a form even from a spoiled directory, as the faults are read from that form.
TEST_P(DefinitionFaultTest, IsFoundNamingItsFileOnce) {
    test::TempDir data;
    test::copyDataFiles(test::kKit, data.path());
    GetParam().cause(data.path());
    const FormDefinition form = FormDefinition::load(data.path(), {GetParam().recognizer, {}, true});
    const std::vector<std::string> problems = definitionProblems(form);
    const auto naming =
        std::count_if(problems.begin(), problems.end(), [](const std::string& p) { return p.find(GetParam().named) != std::string::npos; });
    // Exactly one: none means the fault was missed, two that it was reported twice. Other problems
    // may stand beside it, since only those holding the expected words are counted.
    EXPECT_EQ(naming, 1) << ::testing::PrintToString(problems);
}

// A stream opened with std::ios::app adds to the kit's own text; one opened without it replaces
// the whole file. So in the form_file cases Form.txt holds just the lines written here, and the
// line numbers in the messages count from those.
INSTANTIATE_TEST_SUITE_P(
    Faults, DefinitionFaultTest,
    ::testing::Values(
        DefinitionFault{"box_file_missing", [](const fs::path& d) { fs::remove(d / "Boxes_0420.txt"); }, "Boxes_0420.txt is missing"},
        DefinitionFault{"box_file_truncated", [](const fs::path& d) { fs::resize_file(d / "Boxes_0420.txt", 700); },
                        "but the file ends before they do"},
        DefinitionFault{"box_file_with_trailing_bytes",
                        [](const fs::path& d) { std::ofstream(d / "Boxes_0420.txt", std::ios::app | std::ios::binary) << "junk"; },
                        "4 bytes follow the last group"},
        DefinitionFault{"negative_group_count", [](const fs::path& d) { writeBytes(d / "Boxes_0420.txt", {-3}); },
                        "group 1 (Name): it counts -3 boxes"},
        DefinitionFault{"huge_group_count", [](const fs::path& d) { writeBytes(d / "Boxes_0420.txt", {2000000000}); },
                        "it counts 2000000000 boxes, but the file ends"},
        DefinitionFault{"box_outside_the_reference_page",
                        [](const fs::path& d) {
                            // Three groups of one box each: a count, then four words for the box,
                            // the first two its corner. Only the first is at fault, as x = 5000
                            // lies beyond a page 2480 wide; the groups at 400, 400 and 400, 500
                            // keep the file complete, so no message about its length gets in the
                            // way.
                            writeBytes(d / "Boxes_0420.txt", {1, 5000, 400, 0, 0, 1, 400, 400, 0, 0, 1, 400, 500, 0, 0});
                        },
                        "box 1: its corner 5000, 400 puts it outside the reference page"},
        DefinitionFault{"duplicate_field_name",
                        [](const fs::path& d) { std::ofstream(d / "roifile.txt") << "Name 3\nName 3\nPin 3\nSignature 2\n"; },
                        "the field Name is listed twice"},
        DefinitionFault{"long_line_name_collides_with_a_field",
                        [](const fs::path& d) { std::ofstream(d / "roifile.txt") << "Name 3\nAddress 3\nPin 3\nSignature 1\n"; },
                        "which the field Name uses too"},
        DefinitionFault{"rule_pattern_not_a_regular_expression",
                        [](const fs::path& d) { std::ofstream(d / "FieldRules.txt") << "Pin 6 [0-9\n"; },
                        "FieldRules.txt, line 1: the pattern [0-9 is not a regular expression"},
        DefinitionFault{"rule_pattern_that_needs_backtracking",
                        [](const fs::path& d) { std::ofstream(d / "FieldRules.txt") << "Pin 6 ([0-9])\\1+\n"; },
                        "FieldRules.txt, line 1: the pattern ([0-9])\\1+ is not a regular expression"},
        DefinitionFault{"rule_for_a_field_the_form_lacks",
                        [](const fs::path& d) { std::ofstream(d / "FieldRules.txt") << "Pin 6\nSurname 1\n"; },
                        "FieldRules.txt, line 2: the field Surname is not a box field"},
        DefinitionFault{"network_divisor_zero",
                        [](const fs::path& d) {
                            std::ofstream(d / "TrainingOnly32x32_English_Num_v.dat") << "30 10 1024 0.05 0.5 1 0 0\n1024 300 10\n";
                        },
                        "input divisor"},
        DefinitionFault{"form_file_line_not_understood", [](const fs::path& d) { std::ofstream(d / "Form.txt") << "code 0420\nbox 49\n"; },
                        "Form.txt, line 2: expected"},
        DefinitionFault{"word_list_missing",
                        [](const fs::path& d) { std::ofstream(d / "FieldRules.txt", std::ios::app) << "Address list towns.txt\n"; },
                        "towns.txt cannot be read"},
        DefinitionFault{"word_list_outside_the_data_directory",
                        [](const fs::path& d) { std::ofstream(d / "FieldRules.txt", std::ios::app) << "Address list ../towns.txt\n"; },
                        "FILE a file beside the definitions"},
        DefinitionFault{"form_file_frame_line_of_no_width",
                        [](const fs::path& d) { std::ofstream(d / "Form.txt") << "code 0420\narms 441 286\nline 0\n"; },
                        "Form.txt, line 3: expected"},
        DefinitionFault{"model_a_link_to_nothing",
                        [](const fs::path& d) {
                            // The model must go first: create_symlink fails when the name is
                            // already taken.
                            fs::remove(d / "English_Abh.onnx");
                            // Nothing creates gone.onnx, so the link dangles. A plain existence
                            // check follows links and would call the model missing; the message
                            // has to tell the two apart.
                            fs::create_symlink(d / "gone.onnx", d / "English_Abh.onnx");
                        },
                        "English_Abh.onnx is a link to nothing (the model of Name)", RecognizerChoice::Convolutional}),
    [](const auto& info) { return std::string(info.param.name); });

// Form 0420 reads as it always has when its data directory says nothing else.
TEST(FormDefinition, TheKitIsForm0420WithItsFixedGeometry) {
    // Loads the kit in place rather than a copy, so nothing in this test may write to the
    // directory.
    const FormDefinition form = FormDefinition::load(test::kKit);
    EXPECT_EQ(form.code(), "0420");
    EXPECT_TRUE(form.typeAccepted());
    EXPECT_EQ(form.geometry().mark, (Point{1376, 256}));
    EXPECT_EQ(form.geometry().markArms, (Size{441, 286}));
    EXPECT_EQ(form.geometry().box, (Size{49, 53}));
    // A4 at 300 dots per inch: 210 mm make 2480 pixels and 297 mm make 3508.
    EXPECT_EQ(form.geometry().page, (Size{2480, 3508}));
    EXPECT_EQ(form.boxFieldNames(), (std::vector<std::string>{"Name", "Address", "Pin"}));
    EXPECT_TRUE(form.networks().fields().empty()) << "no network is loaded unless asked";
    // Compared with an empty list rather than tested for emptiness, so a failure prints the
    // problems themselves.
    EXPECT_EQ(definitionProblems(form), std::vector<std::string>{});
}

// A tick box's print inside it (a blank scan's speck, a letter printed dark) is what the box shows
// unmarked: measured once on the reference page, box by box, and nothing without one.
TEST(FormDefinition, EachTickBoxsInkOnTheReferencePageIsWhatItShowsUnmarked) {
    test::TempDir dir;
    TickField field{"Agree", "Agree", true, false, true, ";", {}};
    field.boxes = {{{{100, 100}, {59, 59}}, "Yes", "yes", TickShape::Square}, {{{200, 100}, {59, 59}}, "No", "no", TickShape::Square}};
    // The stream is a temporary that closes at the end of this statement, so the whole record is
    // on disk before the load below reads it.
    std::ofstream(dir.path() / kTickBoxFile) << nlohmann::ordered_json{{"fields", {tickFieldRecord(field)}}}.dump();
    // Has to run before the reference page is written into the same directory. The result still
    // has one list per field and one number per box, with 0 standing for nothing known.
    EXPECT_EQ(FormDefinition::load(dir.path()).blankTickFills(), (std::vector<std::vector<float>>{{0.0f, 0.0f}}))
        << "no reference page: nothing printed inside a box is known";

    RowArray page(400, 400);
    test::fillRect(page, 0, 0, 400, 400, test::kPaper);
    for (const TickBox& box : field.boxes) {
        test::fillRect(page, box.place.corner.x, box.place.corner.y, 59, 59, 20);
        // Paper over all but a rim of the dark square leaves a frame 2 pixels wide around an
        // inside of 55 x 55.
        test::fillRect(page, box.place.corner.x + 2, box.place.corner.y + 2, 55, 55, test::kPaper);
    }
    // Covers x 220 to 239 and y 120 to 139, well clear of the second box's frame. Its 400 pixels
    // are about 0.13 of the 3025 inside, hence the bound of 0.1 below.
    test::fillRect(page, 220, 120, 20, 20, 20);  // a square printed in the second box
    Tiff writer;
    // Without the page on disk the fills would stay 0 as before, and the failure would seem to lie
    // in the measuring.
    ASSERT_TRUE(writer.WriteImage((dir.path() / kReferencePageFile).string(), page.rows(), page.width(), page.height()));
    // The same directory is loaded afresh, now with a reference page to measure.
    const std::vector<std::vector<float>> fills = FormDefinition::load(dir.path()).blankTickFills();
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].size(), 2u);
    // The first box shows bare paper inside a dark frame: the frame itself must not count as ink.
    EXPECT_FLOAT_EQ(fills[0][0], 0.0f);
    EXPECT_GT(fills[0][1], 0.1f) << "the printed square, a seventh of the inside";
}

}  // namespace
}  // namespace quillon
