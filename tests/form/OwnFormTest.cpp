// A form of the user's own: its code, reference page, mark and box sizes given by its form file,
// read by the same stages as form 0420.
#include <gtest/gtest.h>

#include <fstream>

#include "PageDrawing.h"
#include "TempDir.h"
#include "image/Tiff.h"
#include "platform/HeadlessPlatform.h"
#include "reading/PageReader.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

// Form 0733 on a small page: its mark further left and higher than form 0420's, and boxes of
// 70 x 80 pixels, the first of Surname left empty.
class OwnFormTest : public ::testing::Test {
protected:
    static constexpr Size kBox{70, 80};
    static constexpr Point kMark{900, 150};

    // The files are written before each test body runs, and gtest makes a new fixture for every
    // test, so a test may rewrite or remove them without touching the others.
    OwnFormTest() {
        RowArray page = test::scanLikePage(1300, 1850);
        // The corner starts 3 pixels left of the mark and is 3 wider, so its right end stays at
        // 900 plus the arm width.
        test::drawCorner(page, kMark.x - 3, kMark.y, kForm0420.markArms.width + 3, kForm0420.markArms.height, 3);
        std::string boxes;
        const auto put = [&](std::int32_t value) {
            // Four bytes a value, lowest first: 500 is 0x1F4 and goes out as F4 01 00 00.
            for (int shift = 0; shift < 32; shift += 8) boxes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
        };
        put(3);
        // After the count each box gives left, top, right and bottom, so the first is 200, 500,
        // 270, 580. It gets no ink, which is why the tests expect it Empty.
        for (const std::int32_t x : {200, 290, 380}) {
            test::drawBox(page, x, 500, kBox.width, kBox.height);
            if (x != 200) test::drawInk(page, x + 20, 520, 28, 40);
            put(x), put(500), put(x + kBox.width), put(500 + kBox.height);
        }
        write("Boxes_0420.txt", boxes);
        write("roifile.txt", "Surname 3");
        write("ImageFile.txt", "Surname 1 0\n");
        write("Type.txt", "0733\n");
        // The mark here must agree with kMark, where the constructor drew the corner.
        write("Form.txt", "code 0733\npage 1850 1300 300\nmark 900 150\nboxes own\n");
        Tiff writer;
        writer.WriteImage(dir.file("page.tif"), page.rows(), page.width(), page.height());
    }

    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before anything reads it. Writing a name again replaces its contents.
    void write(const std::string& name, const std::string& contents) const { std::ofstream(dir.file(name), std::ios::binary) << contents; }

    // The form is loaded on each call, so a change a test makes to Form.txt takes effect. The
    // options only point to the local form, which lives until readPage has returned.
    PageReading read(ExtractionMode extraction) const {
        const FormDefinition form = FormDefinition::load(dir.path());
        ReadOptions options;
        options.form = &form;
        options.extraction = extraction;
        return readPage(dir.file("page.tif"), options);
    }

    test::TempDir dir;
};

TEST_F(OwnFormTest, ItsBoxesAreFoundAndCutAtTheirOwnSizeByEitherExtraction) {
    for (const ExtractionMode extraction : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
        const PageReading reading = read(extraction);
        ASSERT_EQ(reading.error(), nullptr) << reading.error()->message;
        EXPECT_EQ(reading.formType, "0733");
        ASSERT_EQ(reading.boxes.size(), 3u);
        const std::vector<BoxStatus> statuses{BoxStatus::Empty, BoxStatus::Written, BoxStatus::Written};
        for (std::size_t i = 0; i < 3; ++i) {
            const BoxReading& box = reading.boxes[i];
            EXPECT_EQ(box.status, statuses[i]) << extractionModeName(extraction) << " box " << i;
            EXPECT_EQ(box.referenceSize, kBox);
            // The two deviations share one allowance of 2 pixels: 71 x 79 passes, 72 x 79 does
            // not.
            EXPECT_LE(std::abs(box.size.width - kBox.width) + std::abs(box.size.height - kBox.height), 2)
                << extractionModeName(extraction) << " box " << i;
        }
        EXPECT_EQ(reading.fieldRows("Surname"), (std::vector<int>{0, 0, 0}));
    }
}

// The window reads the form as the command line does: Extract Data saves its written boxes, cut
// at their own size.
TEST_F(OwnFormTest, ExtractDataInTheWindowSavesItsBoxesAtTheirOwnSize) {
    HeadlessPlatform platform;
    FieldImageCounts counts;
    CQuillonView view(platform, counts, dir.path());
    ASSERT_TRUE(view.loadPage(dir.file("page.tif")));
    view.OnExtractData();
    for (const std::string& message : platform.messages()) EXPECT_NE(message, "Form type not found");
    // The numbers count saved boxes, not positions on the form: the second and third boxes become
    // 0 and 1, and the empty one uses up no number.
    EXPECT_TRUE(std::filesystem::exists(dir.file("Surname_0.tif")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Surname_1.tif")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("Surname_2.tif"))) << "the first box is empty";
    ASSERT_EQ(view.lastReading().boxes.size(), 3u);
    EXPECT_EQ(view.lastReading().boxes[1].referenceSize, kBox);
}

TEST_F(OwnFormTest, WithoutItsFormFileThePageIsNotReadAsForm0420) {
    std::filesystem::remove(dir.file("Form.txt"));
    const PageReading reading = read(ExtractionMode::Classic);
    ASSERT_NE(reading.error(), nullptr);
    EXPECT_EQ(reading.error()->kind, ProblemKind::WrongFormType) << "0733 is no word of form 0420";
}

TEST_F(OwnFormTest, AFormFileThatCannotBeReadKeepsEveryPageFromBeingRead) {
    // This replaces the constructor's form file. A mark at x 2100 must end in a Definitions error,
    // not in a quiet return to form 0420.
    write("Form.txt", "code 0733\nmark 2100 150\n");
    const PageReading reading = read(ExtractionMode::Adaptive);
    ASSERT_NE(reading.error(), nullptr);
    EXPECT_EQ(reading.error()->kind, ProblemKind::Definitions);
    EXPECT_NE(reading.error()->message.find("does not lie wholly on the reference page"), std::string::npos) << reading.error()->message;
}

}  // namespace
}  // namespace quillon
