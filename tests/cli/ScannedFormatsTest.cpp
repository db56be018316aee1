// Scanned pages of every kind a scanner or a phone delivers, made at test time from two kit pages
// with libtiff's tiffcp, ImageMagick and img2pdf, read as `quillon read` reads them and compared
// with the reading of the uncompressed page they came from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "InspectCommand.h"
#include "QuietCommand.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "image/Tiff.h"
#include "scan/PageSource.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using Record = nlohmann::json;

using test::kKit;
// The position in this list ties a fixture to its original: make takes it as index, and originals_
// holds the records in the same order.
const std::vector<std::string> kKitPages = {"filled-01", "filled-02"};  // straight pages

using test::runQuietly;

// Box by box: a format's pixels are compared through what the recogniser makes of each box, which
// a field's context would carry over to its neighbours.
std::vector<Record> readRecords(const std::vector<std::string>& files) {
    // The status of runRead is dropped here: a page that fails still comes back as a record with
    // an "error", which the caller has to check. Records come in the order of the files, also with
    // two jobs.
    ReadCommandOptions options;
    options.dataDir = kKit;
    options.jobs = 2;
    options.quiet = true;
    options.context = false;
    std::ostringstream out, errors;
    runRead(files, options, out, errors);
    std::vector<Record> records;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) records.push_back(Record::parse(line));
    return records;
}

// Full agreement is no box differing, a mark distance of 0 and sameCharacters equal to characters.
// The two character counts are kept apart so that a test can add them up over several pages before
// it takes a percentage.
struct Agreement {
    int boxesDiffering = 0;  // saved in one reading, not in the other
    int characters = 0;      // written boxes of the original
    int sameCharacters = 0;
    int markDistance = 0;  // the largest, in pixels
};

// Measures the other reading against the original, whose mark must not be null: get<int>() throws
// on null. Both records need the same fields, since operator[] on a const record cannot add a
// missing one.
Agreement compare(const Record& original, const Record& other) {
    Agreement agreement;
    if (other["mark"].is_null()) {
        // A page without a mark gets 1 << 20 = 1048576 pixels, far over the 2 the test allows, so
        // it fails there. Its characters stay at 0 and do not weigh on the percentage.
        agreement.markDistance = 1 << 20;
        return agreement;
    }
    // The larger of the two offsets counts, not their sum: a mark moved by 2 across and 1 down is
    // at distance 2.
    agreement.markDistance = std::max(std::abs(original["mark"]["x"].get<int>() - other["mark"]["x"].get<int>()),
                                      std::abs(original["mark"]["y"].get<int>() - other["mark"]["y"].get<int>()));
    for (const auto& [field, reading] : original["fields"].items()) {
        const Record& boxes = reading["boxes"];
        const Record& otherBoxes = other["fields"][field]["boxes"];
        for (std::size_t i = 0; i < boxes.size() && i < otherBoxes.size(); ++i) {
            // Every pair of boxes has its status compared, but only boxes written in the original
            // count as characters. One written there and empty in the other reading therefore
            // shows in boxesDiffering and also lowers the share of same characters.
            if (boxes[i]["status"] != otherBoxes[i]["status"]) ++agreement.boxesDiffering;
            if (boxes[i]["status"] != "written") continue;
            ++agreement.characters;
            // A box without a "character" yields null instead of throwing. Null against a letter
            // counts as different, null against null as the same.
            if (boxes[i].value("character", Record()) == otherBoxes[i].value("character", Record())) ++agreement.sameCharacters;
        }
    }
    return agreement;
}

// One case of the suite: how to make the fixture and what its reading must reach. pagesInFile has
// to match what the command writes, as it decides which original each record is compared with.
struct Format {
    const char* name;
    const char* command;  // IN and OUT stand for the kit page and the fixture
    const char* extension;
    int pagesInFile;
    double sameCharactersAtLeast;  // percent
};

// The folder and the readings of the original pages are made once and shared by all formats
// through static pointers, so the kit pages are not read again for each case. Tests only read
// originals_, and each format writes files under its own name.
class ScannedFormatsTest : public ::testing::TestWithParam<Format> {
protected:
    static void SetUpTestSuite() {
        // A missing tool ends the set-up at this point, with a message naming it, and leaves both
        // pointers null. TearDownTestSuite can still run, because deleting null does nothing.
        for (const char* tool : {"tiffcp", "convert", "img2pdf"})
            ASSERT_EQ(runQuietly(std::string("command -v ") + tool), 0) << tool << " is missing (scripts/setup.sh test installs it)";
        folder_ = new test::TempDir;
        std::vector<std::string> originals;
        for (const std::string& page : kKitPages) originals.push_back((kKit / "pages" / (page + ".tif")).string());
        originals_ = new std::vector<Record>(readRecords(originals));
    }
    static void TearDownTestSuite() {
        delete folder_;
        delete originals_;
    }

    // The fixture made from kit page `index`.
    static std::string make(const Format& format, std::size_t index) {
        const std::string in = (kKit / "pages" / (kKitPages[index] + ".tif")).string();
        // The format's name is part of the file name, as in filled-01-lzw.tif, so formats sharing
        // an extension do not overwrite each other in the common folder.
        const std::string out = (folder_->path() / (kKitPages[index] + "-" + format.name + format.extension)).string();
        std::string command = format.command;
        // Each pass replaces one IN with the quoted path until none is left; "tiffcp IN IN IN OUT"
        // takes three passes and gives a file of three pages.
        for (auto at = command.find("IN"); at != std::string::npos; at = command.find("IN")) command.replace(at, 2, "'" + in + "'");
        for (auto at = command.find("OUT"); at != std::string::npos; at = command.find("OUT")) command.replace(at, 3, "'" + out + "'");
        // EXPECT and not ASSERT, since ASSERT needs a function returning void. The path is
        // returned even when the command failed.
        EXPECT_EQ(runQuietly(command), 0) << command;
        return out;
    }

    static test::TempDir* folder_;
    static std::vector<Record>* originals_;
};

// Static members need this definition outside the class; both stay null until SetUpTestSuite fills
// them.
test::TempDir* ScannedFormatsTest::folder_ = nullptr;
std::vector<Record>* ScannedFormatsTest::originals_ = nullptr;

TEST_P(ScannedFormatsTest, FindsTheSameMarkAndSavesTheSameBoxesAsTheUncompressedPage) {
    const Format& format = GetParam();
    std::vector<std::string> files;
    for (std::size_t i = 0; i < kKitPages.size(); ++i) files.push_back(make(format, i));
    const std::vector<Record> records = readRecords(files);
    // Two files give 2 records, or 6 for three-pages. This must hold before the loop, which works
    // out each record's original from its position.
    ASSERT_EQ(records.size(), kKitPages.size() * static_cast<std::size_t>(format.pagesInFile));
    int characters = 0, same = 0;
    for (std::size_t r = 0; r < records.size(); ++r) {
        // With three pages in a file, records 0 to 2 belong to original 0 and records 3 to 5 to
        // original 1; record 4 is page 1 + 4 % 3 = 2.
        const Record& original = (*originals_)[r / static_cast<std::size_t>(format.pagesInFile)];
        EXPECT_EQ(records[r]["page"], 1 + static_cast<int>(r) % format.pagesInFile);
        // The streamed part is evaluated only when the expectation fails, which is when "error" is
        // there to be looked up.
        EXPECT_FALSE(records[r].contains("error")) << records[r]["error"];
        const Agreement agreement = compare(original, records[r]);
        EXPECT_LE(agreement.markDistance, 2) << records[r]["file"];
        EXPECT_EQ(agreement.boxesDiffering, 0) << records[r]["file"];
        characters += agreement.characters;
        same += agreement.sameCharacters;
    }
    // The percentage is taken over both pages together, not page by page. If no character was
    // counted, 0.0 / 0 is not a number, the comparison is false and the test fails.
    EXPECT_GE(100.0 * same / characters, format.sameCharactersAtLeast) << same << " of " << characters << " read the same";
}

// Lossless kinds read every character the same. JPEG (in a TIFF too) and resampled pages are held
// to what they reach today (98.6 % and 96-97 % over the thirteen kit pages), a bi-level page to
// what it keeps of the strokes (84.7 %).
INSTANTIATE_TEST_SUITE_P(Kinds, ScannedFormatsTest,
                         ::testing::Values(Format{"lzw", "tiffcp -c lzw IN OUT", ".tif", 1, 100.0},
                                           Format{"deflate", "tiffcp -c zip IN OUT", ".tif", 1, 100.0},
                                           Format{"sixteen-bit", "convert IN -depth 16 OUT", ".tif", 1, 100.0},
                                           Format{"rgb", "convert IN -type TrueColor OUT", ".tif", 1, 100.0},
                                           Format{"palette", "convert IN +dither -type Palette OUT", ".tif", 1, 100.0},
                                           Format{"tiled", "tiffcp -t -w 256 -l 256 IN OUT", ".tif", 1, 100.0},
                                           Format{"group-4", "convert IN -threshold 75% -compress Group4 OUT", ".tif", 1, 75.0},
                                           Format{"three-pages", "tiffcp IN IN IN OUT", ".tif", 3, 100.0},
                                           Format{"jpeg-in-tiff", "tiffcp -c jpeg:90 -r 16 IN OUT", ".tif", 1, 95.0},
                                           Format{"png", "convert IN OUT", ".png", 1, 100.0},
                                           Format{"pdf", "img2pdf IN -o OUT", ".pdf", 1, 95.0},
                                           Format{"jpeg", "convert IN -quality 90 OUT", ".jpg", 1, 95.0},
                                           Format{"at-200-dpi", "convert IN -units PixelsPerInch -resample 200 OUT", ".tif", 1, 90.0},
                                           Format{"at-600-dpi", "convert IN -units PixelsPerInch -resample 600 OUT", ".tif", 1, 90.0}),
                         [](const auto& info) {
                             // GoogleTest takes only letters, digits and underscores in a
                             // parameter's name, so group-4 becomes group_4.
                             std::string name = info.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

// quillon inspect gives a record a page, naming the kind of file and the page.
TEST(ScannedFormats, InspectListsEveryPageOfEveryKind) {
    test::TempDir folder;
    const std::string page = (kKit / "pages" / "filled-01.tif").string();
    const std::string three = folder.file("three.tif"), png = folder.file("page.png");
    ASSERT_EQ(runQuietly("tiffcp -c lzw '" + page + "' '" + page + "' '" + page + "' '" + three + "'"), 0);
    ASSERT_EQ(runQuietly("convert '" + page + "' '" + png + "'"), 0);
    std::ostringstream out, errors;
    EXPECT_EQ(runInspect({three, png}, out, errors), 0) << errors.str();
    std::vector<Record> records;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) records.push_back(Record::parse(line));
    // Three pages of the TIFF and then the one of the PNG, in the order the files were given; the
    // indices below rely on it.
    ASSERT_EQ(records.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(records[i]["format"], "TIFF");
        EXPECT_EQ(records[i]["page"], i + 1);
        EXPECT_EQ(records[i]["mark"], records[0]["mark"]);
    }
    EXPECT_EQ(records[3]["format"], "PNG");
    EXPECT_EQ(records[3]["mark"], records[0]["mark"]);
}

// A bi-level page through CCITT Group 4 decodes to exactly the 0 and 255 of the thresholded page.
TEST(ScannedFormats, AGroupFourPageDecodesToTheThresholdedPixels) {
    ASSERT_EQ(runQuietly("command -v convert"), 0);
    test::TempDir folder;
    const std::string page = (kKit / "pages" / "filled-01.tif").string();
    const std::string g4 = folder.file("g4.tif"), plain = folder.file("plain.tif");
    ASSERT_EQ(runQuietly("convert '" + page + "' -threshold 75% -compress Group4 '" + g4 + "'"), 0);
    // The expected pixels come from ImageMagick's own decoding of the same Group 4 file, written
    // out uncompressed, so the threshold is applied once and only the decoding is compared.
    ASSERT_EQ(runQuietly("convert '" + g4 + "' -depth 8 -compress None '" + plain + "'"), 0);
    std::string problem;
    const auto source = openPageSource(g4, problem);
    ASSERT_TRUE(source) << problem;
    // readPage counts pages from 0, whereas the "page" in a record counts from 1.
    const auto decoded = source->readPage(0, problem);
    ASSERT_TRUE(decoded) << problem;
    Tiff reader;
    reader.SetInputName(plain);
    ASSERT_TRUE(reader.Read()) << reader.lastProblem();
    const RowArray &ours = *decoded->rows, &theirs = *reader.GetRows();
    // Both sizes are checked first because std::equal below gets no end for the second row and
    // would read past a narrower one.
    ASSERT_EQ(ours.width(), theirs.width());
    ASSERT_EQ(ours.height(), theirs.height());
    for (std::int32_t y = 0; y < ours.height(); ++y) ASSERT_TRUE(std::equal(ours[y], ours[y] + ours.width(), theirs[y])) << "row " << y;
}

// One file that must be refused. write creates it at the given path; saying is looked for anywhere
// in the error message, so the rest of the wording may change.
struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> write;
    const char* saying;  // part of the problem
};

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A small LZW page whose directory claims `side` x `side` pixels.
std::vector<std::uint8_t> tiffClaiming(std::uint32_t side) {
    test::GrayPageSpec spec;
    // Each change is a directory tag with its type, count and value: width and height as 32-bit
    // numbers, since 100000 does not fit in 16 bits, and compression 5, which is LZW. The
    // directory claims 10000000000 pixels while the file stays small.
    spec.changes = {{256, {4, 1, side}}, {257, {4, 1, side}}, {259, {3, 1, 5}}};
    return test::makeGrayPage(spec);
}

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, IsRefusedWithAClearProblemAndTheRestOfTheBatchIsRead) {
    test::TempDir folder;
    // Each file ends in .bin whatever it holds, so its name does not tell what kind it is.
    const std::string bad = folder.file(std::string(GetParam().name) + ".bin");
    // A failed ASSERT inside a writer ends only that writer; the test is marked as failed but
    // still runs on from here.
    GetParam().write(bad);
    const std::string good = (kKit / "pages" / "filled-01.tif").string();
    ReadCommandOptions options;
    options.dataDir = kKit;
    options.quiet = true;
    std::ostringstream out, errors;
    EXPECT_EQ(runRead({bad, good}, options, out, errors), 1);
    std::istringstream lines(out.str());
    std::string first, second;
    // The bad file was given first, so its record is on the first line and the good page's on the
    // second.
    std::getline(lines, first), std::getline(lines, second);
    const Record refused = Record::parse(first), read = Record::parse(second);
    EXPECT_EQ(refused["error"]["kind"], "unreadable-page");
    EXPECT_NE(refused["error"]["message"].get<std::string>().find(GetParam().saying), std::string::npos) << refused["error"];
    EXPECT_FALSE(read.contains("error"));
    EXPECT_NE(errors.str().find(bad), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"truncated_lzw",
                [](const std::string& path) {
                    const std::string lzw = path + ".tif";
                    ASSERT_EQ(runQuietly("tiffcp -c lzw '" + (kKit / "pages" / "filled-01.tif").string() + "' '" + lzw + "'"), 0);
                    // The first third keeps the header, whose offset to the directory now points
                    // past the end of the file.
                    fs::resize_file(lzw, fs::file_size(lzw) / 3);
                    fs::rename(lzw, path);
                },
                "outside the file"},  // tiffcp writes the directory last
        BadFile{"bad_jpeg",
                [](const std::string& path) { writeText(path, std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(64, 'x')); },
                "JPEG"},
        BadFile{"pdf_without_pages",
                [](const std::string& path) {
                    // The catalog and the page tree are present, but the tree has no kids and a
                    // count of 0, so the document has nothing to read.
                    writeText(path,
                              "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                              "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                              "trailer << /Root 1 0 R >>\n%%EOF\n");
                },
                "no pages"},
        BadFile{"pdf_cut_short",
                [](const std::string& path) {
                    const std::string whole = path + ".pdf";
                    ASSERT_EQ(runQuietly("img2pdf -o '" + whole + "' '" + (kKit / "pages" / "filled-01.tif").string() + "'"), 0);
                    // Half the file keeps the PDF header but loses the cross-reference table and
                    // trailer, which stand at the end.
                    fs::resize_file(whole, fs::file_size(whole) / 2);
                    fs::rename(whole, path);
                },
                "it is cut short"},
        BadFile{"bomb_claiming_100000_square", [](const std::string& path) { test::writeFileBytes(path, tiffClaiming(100000)); },
                "more than a page has"},
        BadFile{"not_a_page", [](const std::string& path) { writeText(path, "just some text"); }, "TIFF, PNG, JPEG, HEIF or PDF"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::cli
