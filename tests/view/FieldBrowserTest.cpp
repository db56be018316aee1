// View Extracted Data and the extracted field browser: which fields are listed with which counts,
// the index rules of the image buttons, the picture frame, recognition, and the layout dialog's
// codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "FormFixture.h"
#include "TempDir.h"
#include "image/Tiff.h"
#include "layout/FileNameDlg.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Messages = std::vector<std::string>;
// The refusal the image buttons give for an index outside the field's images. The tests compare
// whole message lists, so the wording has to match to the letter.
constexpr const char* kInvalid = "Index is not valid";

// Writes a field image of `height` x `width` pixels of one gray.
void writeFieldImage(const fs::path& path, std::int32_t height, std::int32_t width, Pixel gray) {
    // RowArray takes height before width while WriteImage takes width before height, so swapped
    // arguments would still compile. The fill treats the pixels as one unbroken block of height
    // times width.
    RowArray image(height, width);
    std::fill_n(image.data(), static_cast<std::size_t>(height) * static_cast<std::size_t>(width), gray);
    // A failed ASSERT leaves only this helper, not the test that called it. The test then runs on
    // without the file.
    ASSERT_TRUE(Tiff().WriteImage(path.string(), image.rows(), width, height));
}

// A browser on two fields: Name with three images (10, 20 and 30 rows high) and Pin with none.
class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The height tells the images apart: Name_0.tif has 10 rows, Name_1.tif 20 and Name_2.tif
        // 30. Width 8 and gray 40 are the numbers the picture frame test relies on.
        for (int i = 0; i < 3; ++i) writeFieldImage(dir.path() / ("Name_" + std::to_string(i) + ".tif"), 10 * (i + 1), 8, 40);
        ASSERT_TRUE(browser.Create());
        // Create has to come first, since it is what adds the window; the newest one is last in
        // the platform's list.
        window = platform.browserWindows().back();
        // Counts and folder are filled in before SetFieldList, after which the first test already
        // expects m_nImageCount to be 3.
        browser.m_nFieldCount = 2;
        browser.m_nImagesPerField[0] = 3;
        browser.m_nImagesPerField[1] = 0;
        browser.m_strDir = dir.path().string();
        browser.SetFieldList({"Name", "Pin"}, 2);
    }
    // Presses a button and says what happened: the messages, and the height of the image shown.
    std::pair<Messages, std::int32_t> press(void (ViewImage::*button)()) {
        // Messages of earlier presses are dropped, so the returned list belongs to this press
        // alone.
        platform.clear();
        (browser.*button)();
        // The height stands for the image: 20 means Name_1.tif, and 0 means no image is shown.
        // After a refusal it is still the height of the image shown before.
        return {platform.messages(), browser.imageShown() ? browser.m_nHeight : 0};
    }
    // Changes the selection in the headless window and then calls the handler by hand, so the
    // browser learns of the new field.
    void choose(int entry) {
        window->selectFieldEntry(entry);
        browser.OnSelchangeFieldList();
    }

    // The order of these members matters: browser is built from platform, so platform is declared
    // before it and destroyed after it. The window pointer owns nothing and is null until SetUp
    // has run.
    test::TempDir dir;
    HeadlessPlatform platform;
    ViewImage browser{platform};
    HeadlessBrowserWindow* window = nullptr;
};

TEST_F(BrowserTest, OpensWithTheFirstFieldSelectedAndIndexZero) {
    EXPECT_TRUE(window->shown);
    EXPECT_EQ(window->title, "Extracted Images and their Recognition");
    EXPECT_EQ(window->entries, (Messages{"Name", "Pin"}));
    EXPECT_EQ(window->selected, 0);
    EXPECT_EQ(window->index, "0");
    EXPECT_EQ(browser.m_nImageCount, 3);
}

// Steps through indexes 0, 1 and 2 and back. The press beyond either end is refused and leaves
// both the index text and the picture as they were, so the text reads "2" after the refused step,
// not "3" or "0".
TEST_F(BrowserTest, NextAndPreviousStepWithoutWrapping) {
    EXPECT_EQ(press(&ViewImage::OnViewImage), std::make_pair(Messages{}, 10));
    EXPECT_EQ(press(&ViewImage::OnNextImage), std::make_pair(Messages{}, 20));
    EXPECT_EQ(press(&ViewImage::OnNextImage), std::make_pair(Messages{}, 30));
    EXPECT_EQ(press(&ViewImage::OnNextImage), std::make_pair(Messages{kInvalid}, 30));
    EXPECT_EQ(window->index, "2");
    EXPECT_EQ(press(&ViewImage::OnPreviousImage), std::make_pair(Messages{}, 20));
    EXPECT_EQ(press(&ViewImage::OnPreviousImage), std::make_pair(Messages{}, 10));
    EXPECT_EQ(press(&ViewImage::OnPreviousImage), std::make_pair(Messages{kInvalid}, 10));
    EXPECT_EQ(window->index, "0");
}

// The rows form one sequence and cannot be reordered: each starts from the picture and index left
// by the row before. The refused "-1", for example, still shows height 20 because " 1 " loaded
// that image.
TEST_F(BrowserTest, TypedIndexesAreCheckedBeforeAnImageIsLoaded) {
    const struct {
        const char* typed;
        void (ViewImage::*button)();
        Messages said;
        std::int32_t shownHeight;
    } cases[] = {
        {"2", &ViewImage::OnViewImage, {}, 30},
        {" 1 ", &ViewImage::OnViewImage, {}, 20},
        {"-1", &ViewImage::OnViewImage, {kInvalid}, 20},
        {"3", &ViewImage::OnViewImage, {kInvalid}, 20},
        {"abc", &ViewImage::OnViewImage, {"Please enter an integer.", kInvalid}, 20},  // keeps the refused 3
        {"0", &ViewImage::OnViewImage, {}, 10},
        {"7", &ViewImage::OnNextImage, {kInvalid}, 10},  // would step to 8
        {"-5", &ViewImage::OnPreviousImage, {kInvalid}, 10},
        {"1", &ViewImage::OnNextImage, {}, 30},
        {"99999999999", &ViewImage::OnPreviousImage, {"Please enter an integer."}, 20},  // steps from the last index shown
    };
    // In the last row the number is too large for a 32-bit integer, so the text is rejected and
    // the index stays at 2, reached by typing 1 and pressing Next. Previous then goes to 1, which
    // is 20 rows high, and no index refusal follows.
    for (const auto& c : cases) {
        window->index = c.typed;
        EXPECT_EQ(press(c.button), std::make_pair(c.said, c.shownHeight)) << "typed " << c.typed;
    }
}

// With a count of 0 no index is valid, not even the 0 that the index box shows after the field is
// chosen.
TEST_F(BrowserTest, AFieldWithoutImagesRefusesEveryIndex) {
    // A picture of the first field is loaded beforehand, so that the unchanged picture count below
    // says something about choosing a field.
    press(&ViewImage::OnViewImage);
    const int picturesBefore = window->pictures;
    choose(1);
    EXPECT_EQ(window->index, "0");
    EXPECT_EQ(window->pictures, picturesBefore) << "the old picture stays until a button loads one";
    // Only the messages are compared here, because press would still report the height of the old
    // picture.
    for (auto button : {&ViewImage::OnViewImage, &ViewImage::OnNextImage, &ViewImage::OnPreviousImage})
        EXPECT_EQ(press(button).first, Messages{kInvalid});
}

TEST_F(BrowserTest, ThePictureIsCentredOnWhiteAndClippedToTheFrame) {
    const int W = HeadlessBrowserWindow::kPictureWidth, H = HeadlessBrowserWindow::kPictureHeight;
    // Larger than the frame by 41 rows and 61 columns. The odd differences make the rounding of
    // the centring visible.
    RowArray big(H + 41, W + 61);
    // Values stay between 0 and 199, so no image pixel can pass for the white 255 of the
    // background. One step across changes the value by 1 and one step down by 2, so a shift by a
    // single pixel shows.
    for (std::int32_t y = 0; y < big.height(); ++y)
        for (std::int32_t x = 0; x < big.width(); ++x) big[y][x] = static_cast<Pixel>((x + 2 * y) % 200);
    // Replaces the 20-row file SetUp wrote for index 1, which is the image the Next button loads
    // below.
    ASSERT_TRUE(Tiff().WriteImage((dir.path() / "Name_1.tif").string(), big.rows(), big.width(), big.height()));

    press(&ViewImage::OnViewImage);  // 10 x 8, gray 40
    const RowArray& small = *window->picture;
    // The margins are rounded down by integer division. The checks take two opposite corners of
    // the 8 x 10 image, then the pixel just above it and the one just right of it, which must be
    // white.
    const int x0 = (W - 8) / 2, y0 = (H - 10) / 2;
    EXPECT_EQ(small[y0][x0], 40);
    EXPECT_EQ(small[y0 + 9][x0 + 7], 40);
    EXPECT_EQ(small[y0 - 1][x0], 255);
    EXPECT_EQ(small[y0][x0 + 8], 255);

    press(&ViewImage::OnNextImage);
    const RowArray& clipped = *window->picture;
    // Division rounds toward zero: -61 / 2 is -30 and -41 / 2 is -20. The frame's first pixel is
    // therefore big[20][30], with 30 columns cut off at the left and 31 at the right, 20 rows at
    // the top and 21 at the bottom.
    const int bx = (W - big.width()) / 2, by = (H - big.height()) / 2;  // negative: cut off on every side
    EXPECT_EQ(clipped[0][0], big[-by][-bx]);
    EXPECT_EQ(clipped[H - 1][W - 1], big[H - 1 - by][W - 1 - bx]);
}

// Takes away one precondition at a time: first a field is selected but no image is shown, then an
// image is shown but the selection is -1.
TEST_F(BrowserTest, RecognizeNeedsAnImageShownAndAFieldSelected) {
    EXPECT_EQ(press(&ViewImage::OnRecognize).first, Messages{"No field image is shown yet: press View Image, then Recognize"});
    press(&ViewImage::OnViewImage);
    window->selected = -1;
    EXPECT_EQ(press(&ViewImage::OnRecognize).first, Messages{"No field is selected: choose a field in the list, then press Recognize"});
}

// An empty field list leaves nothing selected, and the buttons must still answer with a message
// instead of reading a count or a name that is not there.
TEST(EmptyBrowserTest, EveryButtonAnswersWithoutAField) {
    HeadlessPlatform platform;
    ViewImage browser(platform);
    ASSERT_TRUE(browser.Create());
    browser.SetFieldList({}, 0);
    for (auto button : {&ViewImage::OnViewImage, &ViewImage::OnNextImage, &ViewImage::OnPreviousImage}) {
        platform.clear();
        (browser.*button)();
        EXPECT_EQ(platform.messages(), Messages{kInvalid});
    }
    platform.clear();
    browser.OnRecognize();
    // Neither a field nor an image is there, and the message about the field is the one expected,
    // so the field is checked before the image.
    EXPECT_EQ(platform.messages(), Messages{"No field is selected: choose a field in the list, then press Recognize"});
}

// Runs the whole menu command instead of a browser set up by hand. The form fixture supplies the
// page and the definition files, and the view reads them from the fixture's folder.
class ViewExtractedDataTest : public ::testing::Test {
protected:
    Messages run() {
        platform.clear();
        view.OnCommand(kViewExtractedDataCommand);
        return platform.messages();
    }
    // Loads the page directly, without the file dialog, so no file choice has to be queued.
    void openPage() { ASSERT_TRUE(view.loadPage(form.savePage())); }

    test::FormFixture form;
    HeadlessPlatform platform;
    // Image counts as an extraction would leave them. The view is built from them and from the
    // platform and form, so it is declared last.
    std::vector<std::int32_t> counts{4, 7, 2};
    CQuillonView view{platform, counts, form.dir().path()};
};

// Two missing files give two messages in one run, so the command does not stop at the first. After
// each refusal there must be neither a window nor a browser pointer.
TEST_F(ViewExtractedDataTest, NeedsAPageAndBothDefinitionFiles) {
    EXPECT_EQ(run(), Messages{"No Image is openned"});
    openPage();
    EXPECT_EQ(run(), (Messages{"Box co_ordinates not found", "Image names not found"}));
    form.writeFile("ImageFile.txt", "Name 1 0\n");
    EXPECT_EQ(run(), Messages{"Box co_ordinates not found"});
    EXPECT_TRUE(platform.browserWindows().empty());
    EXPECT_EQ(view.m_pViewImage, nullptr);
}

TEST_F(ViewExtractedDataTest, ListsTheGroupsWithBoxesUnderTheNamesInOrder) {
    openPage();
    // Four groups, given the numbers 3, 0, -2 and 5. Only those with 3 and 5 are listed, so
    // neither zero nor a negative number makes a field.
    form.writeBoxFile({{{1, 1}, {2, 2}, {3, 3}}, {}, {{4, 4}, {5, 5}}, {{6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}}, {3, 0, -2, 5});
    form.writeFile("ImageFile.txt", "Name 1 0\nPin 0 0\nAddress 2 0\n");
    EXPECT_EQ(run(), Messages{});
    ASSERT_NE(view.m_pViewImage, nullptr);
    const ViewImage& browser = *view.m_pViewImage;
    EXPECT_EQ(browser.m_nFieldCount, 2);
    EXPECT_EQ(browser.m_nImagesPerField[0], 4);
    // Names and image counts go by place in the list, not by group number: the fourth group is
    // listed second, so it gets the second name, Pin, and the second count, 7.
    EXPECT_EQ(browser.m_nImagesPerField[1], 7);
    EXPECT_EQ(platform.browserWindows().back()->entries, (Messages{"Name", "Pin"}));
    EXPECT_EQ(browser.m_strDir, form.dir().path().string());

    // A second run opens another browser beside the first. The first must still exist for the
    // pointer comparison to mean anything, and the window count of 2 shows that it was not
    // replaced.
    ViewImage* first = view.m_pViewImage;
    run();
    EXPECT_EQ(platform.browserWindows().size(), 2u);
    EXPECT_NE(view.m_pViewImage, first) << "the view refers to the newest browser";
}

TEST_F(ViewExtractedDataTest, MoreFieldsThanTheBrowserHoldsAreCutAtTen) {
    openPage();
    // Twelve groups of one box each, two more than the list takes. The names file has a single
    // line, so entries from the second on are listed with empty names.
    form.writeBoxFile(std::vector<std::vector<test::FormFixture::Box>>(12, {{1, 1}}));
    form.writeFile("ImageFile.txt", "A 0 0\n");
    EXPECT_EQ(run(), Messages{"The box file has more than 10 fields with boxes: the browser lists the first 10"});
    EXPECT_EQ(view.m_pViewImage->m_nFieldCount, 10);
    EXPECT_EQ(platform.browserWindows().back()->entries.size(), 10u);
    EXPECT_EQ(platform.browserWindows().back()->entries[1], "") << "a field without a name line";
}

TEST(KitBrowserTest, ExtractsAKitPageThenRecognisesItsFieldsAsTheBrowserDoes) {
    const fs::path kit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";
    test::TempDir dir;
    // The view works on a copy in a temporary folder, so the shipped data stays as it is. Only the
    // page itself is opened from the kit.
    test::copyDataFiles(kit, dir.path());
    HeadlessPlatform platform;
    std::vector<std::int32_t> counts;
    CQuillonView view(platform, counts, dir.path());
    // The choice is queued before the open command asks for it. The three commands depend on each
    // other in turn: extraction needs the open page, and the browser shows the images extraction
    // made.
    platform.queueFileChoice((kit / "pages" / "filled-01.tif").string());
    view.OnCommand(kOpenFilledFormCommand);
    view.OnCommand(kExtractDataCommand);
    view.OnCommand(kViewExtractedDataCommand);
    ASSERT_NE(view.m_pViewImage, nullptr);
    ViewImage& browser = *view.m_pViewImage;
    HeadlessBrowserWindow& window = *platform.browserWindows().back();
    EXPECT_EQ(window.entries, (Messages{"Name", "Address", "Pin"}));

    platform.clear();
    browser.OnViewImage();
    browser.OnRecognize();
    EXPECT_EQ(platform.messages(), Messages{"Recognized character is :S"});  // S of SOFIA WONG
    // Entry 2 is Pin, after Name and Address. Choosing it loads no picture, so View Image has to
    // be pressed before Recognize. A numeral field is also reported in other words than a letter
    // field.
    window.selectFieldEntry(2);
    browser.OnSelchangeFieldList();
    platform.clear();
    browser.OnViewImage();
    browser.OnRecognize();
    browser.OnNextImage();
    browser.OnRecognize();
    EXPECT_EQ(platform.messages(), (Messages{"Recognized numeral is :6", "Recognized numeral is :1"}));  // Pin 613307
}

TEST(LayoutDialogTest, TheCodesFollowTheTextsWithoutRegardToCase) {
    // English is 0 and Bengali 1; both Devnagari and an empty text give 2. For the region type and
    // the field type an empty text likewise ends at 2, the code of the third choice.
    const struct {
        const char *script, *roi, *fieldType;
        std::int32_t scriptCode, roiCode, fieldTypeCode;
    } cases[] = {
        {"English", "Frame", "Numeric", 0, 0, 0},
        {"eNGLISH", "LINE", "alphabetic", 0, 1, 1},
        {"Bengali", "Dotted", "Alphanumeric", 1, 2, 2},
        {"Devnagari", "", "", 2, 2, 2},
        {"", "", "", 2, 2, 2},
    };
    FileNameDlg dialog;
    for (const auto& c : cases) {
        // The codes are read back through free functions that take no dialog, so they are state
        // shared outside it, and each row replaces what the row before left there.
        dialog.OnOK(c.script, c.roi, c.fieldType, "Name");
        EXPECT_EQ(GetScriptCode(), c.scriptCode) << c.script;
        EXPECT_EQ(GetRoiTypeCode(), c.roiCode) << c.roi;
        EXPECT_EQ(GetFieldTypeCode(), c.fieldTypeCode) << c.fieldType;
    }
    EXPECT_EQ(dialog.m_strFieldName, "Name");
}

}  // namespace
}  // namespace quillon
