// The sample form kit: the committed files are what the generator writes, the blank form's mark
// measures exactly as the reference, and every scanned page reads end to end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FormPrinter.h"
#include "KitReading.h"
#include "TempDir.h"
#include "image/Tiff.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon::formkit {
namespace {

const std::filesystem::path kData = QUILLON_SHIPPED_DATA_DIR;
// Built from kData, so it has to stay below it: globals of one source file are initialised in the
// order of their definitions.
const std::filesystem::path kKit = kData / "form-0420";

std::string fileText(const std::filesystem::path& file) {
    // Binary mode keeps line endings as they are, so a kit file whose line endings were converted
    // counts as different.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The layout, the printed blank form and the handwriting are made once and shared by all tests of
// the suite. A test must leave them unchanged, or the result of another would depend on the order
// in which they run.
class FormKit : public testing::Test {
protected:
    static void SetUpTestSuite() {
        layout_ = new FormLayout(form0420());
        // The blank form is printed from the layout, so the layout has to exist first.
        blank_ = new RowArray(printBlankForm(*layout_));
        sources_ = new HandwritingSources(shippedHandwriting(kData));
    }
    static void TearDownTestSuite() {
        delete layout_;
        delete blank_;
        delete sources_;
    }
    static FormLayout* layout_;
    static RowArray* blank_;
    static HandwritingSources* sources_;
};
FormLayout* FormKit::layout_ = nullptr;
RowArray* FormKit::blank_ = nullptr;
HandwritingSources* FormKit::sources_ = nullptr;

TEST_F(FormKit, TheBlankFormsMarkMeasuresAsTheReference) {
    HeadlessPlatform platform;
    FieldImageCounts counts;
    CQuillonView view(platform, counts, kKit);
    ASSERT_TRUE(view.loadPage((kKit / "reference-page.tif").string()));
    // Works on the page loaded above. The position and both arm lengths are compared without
    // tolerance, so any shift in printing or measuring shows here.
    view.locateMark();
    EXPECT_EQ(view.mark().x, 1376);
    EXPECT_EQ(view.mark().y, 256);
    EXPECT_EQ(view.mark().armH, 441);
    EXPECT_EQ(view.mark().armV, 286);
}

// Makes the whole kit again and compares it with the committed files: definitions as text, pages
// as pixels, truths as text. An intended change to the generator, its seed or the handwriting
// therefore needs the kit to be written anew.
TEST_F(FormKit, TheCommittedKitIsWhatTheGeneratorWrites) {
    test::TempDir dir;
    writeDefinitionFiles(*layout_, dir.path());
    for (const char* name : {"Type.txt", "roifile.txt", "Boxes_0420.txt", "ImageFile.txt", "Regions_0420.txt"})
        EXPECT_EQ(fileText(dir.path() / name), fileText(kKit / name)) << name;

    HeadlessPlatform platform;
    Tiff tiff;
    // Compares decoded pixels and not file bytes, so the way a page is stored may differ. A file
    // that cannot be read counts as different.
    const auto samePixels = [&](const std::filesystem::path& file, const RowArray& expected) {
        tiff.SetInputName(file.string());
        if (!tiff.Read()) return false;
        const SharedRows rows = tiff.GetRows();
        // Must come before the loop, which takes its bounds from the expected image and would
        // otherwise run past a smaller one.
        if (rows->width() != expected.width() || rows->height() != expected.height()) return false;
        for (std::int32_t y = 0; y < expected.height(); ++y)
            if (!std::equal(expected[y], expected[y] + expected.width(), (*rows)[y])) return false;
        return true;
    };
    EXPECT_TRUE(samePixels(kKit / "reference-page.tif", *blank_));
    std::vector<KitPage> pages;
    for (int number = 1; number <= kCommittedPages; ++number) pages.push_back(makeKitPage(number, *layout_, *blank_, *sources_));
    // The first pages use the default pen and seed; these repeat the low page numbers for each pen
    // of the kit. The arguments have to match those the committed pages were made with, as they
    // decide the content.
    for (const Pen pen : kKitPens)
        for (int number = 1; number <= kCommittedPenPages; ++number)
            pages.push_back(makeKitPage(number, *layout_, *blank_, *sources_, kKitSeed, pen));
    for (const KitPage& page : pages) {
        EXPECT_TRUE(samePixels(kKit / "pages" / page.fileName, page.image)) << page.fileName;
        // The truth lies beside its page under the same name; only the last extension is
        // exchanged.
        const std::filesystem::path truth = std::filesystem::path(kKit / "pages" / page.fileName).replace_extension(".json");
        EXPECT_EQ(fileText(truth), truthText(truthOf(page))) << truth;
    }
}

// Floors a little below what the kit reaches today (1060 characters on 28 pages: 54 boxes
// missed, none saved empty, 828 read right); a change that loses boxes or characters fails here.
// Pages of codes: each row's words of 2 to 7 characters one space apart, letters and digits mixed
// where letters and digits both go, only digits in the Pin, only letters in the Name.
TEST_F(FormKit, PagesOfCodesHoldWordsOfTheFieldsKind) {
    // One generator runs through all four pages, so the pages differ from each other but every run
    // sees the same four.
    std::mt19937 random(11);
    bool mixed = false;
    for (int page = 0; page < 4; ++page) {
        const FilledForm form = fillForm(*layout_, *blank_, *sources_, random, Pen::BlackBallPoint, Content::Codes);
        for (std::size_t f = 0; f < form.fields.size(); ++f) {
            // The filled fields and the fields of the layout run in parallel: index f means the
            // same field in both.
            const BoxField& field = layout_->boxFields[f];
            const auto perRow = static_cast<std::size_t>(field.boxesPerRow);
            // Takes the boxes a row at a time. The std::min below ends a last row that is not
            // full: 10 boxes at 4 a row start at 0, 4 and 8, and the last row has two.
            for (std::size_t row = 0; row < field.boxes.size(); row += perRow) {
                std::string text;
                // An empty box becomes a space, so the row can be split like ordinary text: boxes
                // A, 7, empty, B, C give "A7 BC" and the words "A7" and "BC".
                for (std::size_t i = row; i < std::min(row + perRow, field.boxes.size()); ++i)
                    text += form.fields[f].characters[i].empty() ? " " : form.fields[f].characters[i];
                std::istringstream words(text);
                for (std::string word; words >> word;) {
                    EXPECT_GE(word.size(), 2u) << field.name << ": " << text;
                    EXPECT_LE(word.size(), 7u) << field.name << ": " << text;
                    const bool digits = word.find_first_of("0123456789") != std::string::npos;
                    // Anything that is not a digit counts as a letter here, so a punctuation mark
                    // in a numerals field would fail as well.
                    const bool letters = word.find_first_not_of("0123456789") != std::string::npos;
                    if (field.kind == FieldKind::Numerals) {
                        EXPECT_FALSE(letters) << word;
                    }
                    if (field.kind == FieldKind::Letters) {
                        EXPECT_FALSE(digits) << word;
                    }
                    // Stays true once set: a single word with both kinds, in any field of the four
                    // pages, is enough.
                    mixed = mixed || (digits && letters);
                }
                // Drops the empty boxes at the end of the row, which are allowed, so that only
                // gaps between words are judged. In a row without any character find_last_not_of
                // gives npos, and npos + 1 wraps to 0, which leaves an empty text.
                const std::string used = text.substr(0, text.find_last_not_of(' ') + 1);
                EXPECT_EQ(used.find("  "), std::string::npos) << "one space between words: " << text;
                // An empty row fails too, so each row must hold at least one word. The test for
                // empty comes first because front() needs a character.
                EXPECT_FALSE(used.empty() || used.front() == ' ') << "left-aligned: " << text;
            }
        }
    }
    EXPECT_TRUE(mixed) << "letters and digits mix in the Address";
}

TEST_F(FormKit, EveryPageReadsEndToEnd) {
    const KitReader reader(*layout_, kData / "networks");
    test::TempDir dir;
    int written = 0, readRight = 0, missed = 0, savedEmpty = 0;
    for (int number = 1; number <= kKitPages; ++number) {
        const KitPage page = makeKitPage(number, *layout_, *blank_, *sources_);
        const std::filesystem::path file = dir.path() / page.fileName;
        // The page goes through a real file, so reading is tested from the TIFF onwards. It is
        // removed after reading, which keeps the folder from filling up with scans.
        writeScanTiff(file, page.image, page.storage);
        const ScoredPage reading = reader.read(file, page.fields, dir.path());
        std::filesystem::remove(file);
        EXPECT_TRUE(reading.mark.found()) << page.fileName << ": the mark is found on every page, tilted ones too";
        // Tilted pages are tested for their mark only; their characters enter none of the sums,
        // not even the number written.
        if (page.tilted()) continue;
        for (const FieldReading& field : reading.fields) {
            written += field.written;
            readRight += field.readRight;
            missed += field.missed;
            savedEmpty += field.savedEmpty;
        }
    }
    // An exact count and not a floor: the limits below are set for this number of characters. If
    // it changes, they have to be measured again.
    EXPECT_EQ(written, 1060);
    EXPECT_EQ(savedEmpty, 0) << "a box left empty was saved";
    EXPECT_LE(missed, 60) << "written boxes not saved";
    // 75 % of 1060 is 795 characters. The 100.0 makes this a floating-point division; with
    // integers the share would be cut to zero.
    EXPECT_GE(100.0 * readRight / written, 75.0) << readRight << " of " << written << " characters read right";
}

// Adaptive extraction over pages of every pen, tilted ones included, with floors a little below
// what it reaches (on 8 pages a pen: every written box saved, none empty, 1 of 1513 with a frame
// remnant).
TEST_F(FormKit, EveryPenIsReadByTheAdaptiveExtraction) {
    const KitReader reader(*layout_, kData / "networks");
    test::TempDir dir;
    for (const Pen pen : kKitPens) {
        // A new tally for each pen, so that a pen that reads badly cannot hide behind the others.
        BoxTally tally;
        for (int number = 1; number <= 3; ++number) {
            const KitPage page = makeKitPage(number, *layout_, *blank_, *sources_, kKitSeed, pen);
            const std::filesystem::path file = dir.path() / page.fileName;
            writeScanTiff(file, page.image, page.storage);
            tally += reader.readKitPage(page, file, dir.path(), ExtractionMode::Adaptive).boxes;
            std::filesystem::remove(file);
        }
        // Stops the test before the shares are computed: it rules out a division by zero written
        // boxes and a percentage that rests on a handful of them.
        ASSERT_GT(tally.written, 100) << penName(pen);
        // With 200 written boxes, for example, two may be missing and a third fails the test.
        EXPECT_GE(100.0 * tally.saved / tally.written, 99.0) << penName(pen) << ": written boxes saved";
        EXPECT_EQ(tally.savedEmpty, 0) << penName(pen) << ": empty boxes saved";
        EXPECT_LE(100.0 * tally.remnants / tally.saved, 1.0) << penName(pen) << ": saved boxes with a frame remnant";
    }
}

}  // namespace
}  // namespace quillon::formkit
