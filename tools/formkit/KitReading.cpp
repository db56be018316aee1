/*
 * Reads scanned kit pages with the real page reader and scores the outcome against what was
 * written. A page file is extracted into boxes, the boxes are recognised, and the result is scored
 * in two ways: by field, comparing strings through an edit distance, and by box, comparing each
 * position and looking for leftover frame lines. Extraction is separate from recognition, so pages
 * extracted once can be scored again. The networks are loaded in the constructor, and the context
 * rules take part only after useContext.
 */
#include "KitReading.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "FormPrinter.h"
#include "ScanTiff.h"
#include "reading/FieldContextStage.h"
#include "reading/PageReader.h"

namespace quillon::formkit {

// Stops at the first field whose network cannot be used, so a constructed reader has one for each
// box field of the layout.
KitReader::KitReader(const FormLayout& layout, const std::filesystem::path& networksDir, RecognizerChoice recognizer) : layout_(layout) {
    for (const BoxField& field : layout.boxFields)
        if (const auto& added = networks_.addField(field.name, field.kind, field.script, networksDir, recognizer); !added.usable())
            throw std::runtime_error(added.problem);
}

namespace {

// A frame remnant is at least a quarter of a box side long: a stroke carried across a line is
// narrower.
constexpr int kRemnantRun = 12;

}  // namespace

BoxTally& BoxTally::operator+=(const BoxTally& other) {
    written += other.written, saved += other.saved, missed += other.missed, savedEmpty += other.savedEmpty;
    remnants += other.remnants, readRight += other.readRight;
    return *this;
}

// Without a form directory of its own, the reader writes the definition files and the reference
// page into workDir on each call, before loading them. workDir must exist, and calls that run at
// the same time need separate ones.
PageReading KitReader::extract(const std::filesystem::path& pageFile, const std::filesystem::path& workDir,
                               ExtractionMode extraction) const {
    if (formDir_.empty()) {
        writeDefinitionFiles(layout_, workDir);
        // Its reference page too, as the shipped form has, for the registration on its print.
        writeScanTiff(workDir / kReferencePageFile, printBlankForm(layout_), {});
    }
    const FormDefinition form = FormDefinition::load(formDir_.empty() ? workDir : formDir_);
    ReadOptions options;
    options.form = &form;
    options.extraction = extraction;
    return readPage(pageFile.string(), options);
}

FieldReading& FieldReading::operator+=(const FieldReading& other) {
    written += other.written, saved += other.saved, readRight += other.readRight;
    missed += other.missed, savedEmpty += other.savedEmpty;
    return *this;
}

// Rules are loaded for the layout's box fields only; the first problem found is thrown as the
// message.
void KitReader::useContext(const std::filesystem::path& dataDir) {
    std::vector<std::string> fields, problems;
    for (const BoxField& field : layout_.boxFields) fields.push_back(field.name);
    contextRules_ = FieldRules::load(dataDir, fields, problems);
    if (!problems.empty()) throw std::runtime_error(problems.front());
}

// Works on its own copy, so the caller's extraction stays unrecognised and can be used again. The
// error is checked anew before the context step, which needs the outcome of the recognition.
PageReading KitReader::recognised(PageReading reading) const {
    if (!reading.error()) recognizeBoxes(reading, networks_);
    if (!reading.error() && contextRules_) readFieldsInContext(reading, networks_, *contextRules_);
    return reading;
}

// Gives the scores by field only: the box tally stays at its defaults, because that needs the
// KitPage and its handwriting.
ScoredPage KitReader::read(const std::filesystem::path& pageFile, const std::vector<FieldTruth>& truth,
                           const std::filesystem::path& workDir, ExtractionMode extraction) const {
    return score(recognised(extract(pageFile, workDir, extraction)), truth);
}

ScoredPage KitReader::readKitPage(const KitPage& page, const std::filesystem::path& pageFile, const std::filesystem::path& workDir,
                                  ExtractionMode extraction) const {
    return scoreKitPage(page, extract(pageFile, workDir, extraction));
}

ScoredPage KitReader::scoreKitPage(const KitPage& page, const PageReading& extracted) const {
    const PageReading reading = recognised(extracted);
    ScoredPage scored = score(reading, page.fields);
    for (const BoxReading& box : reading.boxes) {
        const auto field = std::find_if(page.fields.begin(), page.fields.end(), [&](const FieldTruth& f) { return f.name == box.field; });
        // A box that has no truth to compare with, by field name or by index, is left out of the
        // tally altogether.
        if (field == page.fields.end() || box.index < 0 || static_cast<std::size_t>(box.index) >= field->characters.size()) continue;
        const std::string& written = field->characters[static_cast<std::size_t>(box.index)];
        const bool saved = box.status == BoxStatus::Written;
        BoxTally& tally = scored.boxes;
        // The flags add as 0 or 1. A box with "A" written, saved and read as "4" adds one to
        // written and to saved, but none to readRight; an empty box can only add to savedEmpty and
        // remnants.
        if (written.empty()) {
            tally.savedEmpty += saved;
        } else {
            ++tally.written;
            tally.saved += saved;
            tally.missed += !saved;
            tally.readRight += saved && box.reading && box.reading->character == written;
        }
        tally.remnants += saved && keepsFrameRemnant(box, page, reading.straightenedBy);
    }
    return scored;
}

// Carries each dark pixel of the cut-out picture back to the printed page, drops those explained
// by handwriting, and notes which of the four frame lines the rest fall on. A remnant is an
// unbroken run of kRemnantRun cells along one line. The page's settings must be those of the scan
// that the box was cut from, or the pixels land in the wrong place.
bool keepsFrameRemnant(const BoxReading& box, const KitPage& page, Angle straightenedBy) {
    const train::ScanSettings& scan = page.scan;
    if (!box.picture) return false;
    const train::ScanGeometry geometry(scan, kPageWidth, kPageHeight);
    // Dark means more than a quarter of the way from paper to ink: with paper 230 and black 14 the
    // limit is 230 - 216 / 4 = 176.
    const int dark = scan.paper - (scan.paper - scan.black) / 4;
    const float t = static_cast<float>(kLineThickness);
    const Size size = box.referenceSize;
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    // Along each line (top, bottom, left, right), the reference pixels found dark on it.
    const auto cells = [](std::int32_t n) { return std::vector<bool>(static_cast<std::size_t>(std::max(n, 1))); };
    std::vector<std::vector<bool>> onLine{cells(size.width), cells(size.width), cells(size.height), cells(size.height)};
    const RowArray& picture = *box.picture;
    const auto turn = static_cast<float>(straightenedBy.inRadians());  // the float the batch turned by
    const float cosine = std::cos(turn), sine = std::sin(turn);
    for (std::int32_t r = 0; r < picture.height(); ++r)
        for (std::int32_t c = 0; c < picture.width(); ++c) {
            if (picture[r][c] >= dark) continue;
            // Back to the scan (the page may have been straightened), then to the printed page.
            const float column = static_cast<float>(box.pictureAt.x + c), row = static_cast<float>(box.pictureAt.y + r);
            float x, y;
            // The rotation undoes the straightening, and toPage then undoes shift, scale and tilt.
            // With an angle of zero the rotation returns column and row unchanged.
            geometry.toPage(row * sine + column * cosine, row * cosine - column * sine, x, y);
            // Where the hand wrote over the line, the line is writing.
            const int px = static_cast<int>(std::lround(x)), py = static_cast<int>(std::lround(y));
            // The neighbouring pixels count too, since rounding can put a stroke's edge one pixel
            // off. Neighbours outside the page are skipped before they are indexed.
            bool written = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    written = written || (px + dx >= 0 && py + dy >= 0 && px + dx < page.writing.width() &&
                                          py + dy < page.writing.height() && page.writing[py + dy][px + dx] < kWhite);
            if (written) continue;
            // From here x and y are measured from the box's printed corner, so the frame lines lie
            // at 0 and at the size less t.
            x -= static_cast<float>(box.reference.x), y -= static_cast<float>(box.reference.y);
            // Half a pixel of slack on both sides: with t at 3, the top line takes y from -0.5 up
            // to 3.5. The slack can place a pixel just outside the line's ends, so the next helper
            // clamps the cell index.
            const auto within = [](float v, float from, float to) { return v >= from - 0.5f && v < to + 0.5f; };
            const auto along = [](float v, float length) { return std::clamp(static_cast<int>(v), 0, static_cast<int>(length) - 1); };
            // The four tests are independent, because a pixel at a corner belongs to two lines.
            if (within(x, 0, w) && within(y, 0, t)) onLine[0][static_cast<std::size_t>(along(x, w))] = true;
            if (within(x, 0, w) && within(y, h - t, h)) onLine[1][static_cast<std::size_t>(along(x, w))] = true;
            if (within(y, 0, h) && within(x, 0, t)) onLine[2][static_cast<std::size_t>(along(y, h))] = true;
            if (within(y, 0, h) && within(x, w - t, w)) onLine[3][static_cast<std::size_t>(along(y, h))] = true;
        }
    for (const std::vector<bool>& line : onLine) {
        // A gap sets the count back to zero, so two pieces of 11 cells with a light cell between
        // them are not a remnant.
        int run = 0;
        for (bool darkHere : line)
            if ((run = darkHere ? run + 1 : 0) >= kRemnantRun) return true;
    }
    return false;
}

// Joins a field's written characters into one string and its saved boxes into another. Empty boxes
// add nothing to the truth, so positions are lost and scoreField has to align the two. A saved box
// without a reading adds "?", which keeps its place in the text.
ScoredPage KitReader::score(const PageReading& reading, const std::vector<FieldTruth>& truth) const {
    ScoredPage scored;
    scored.mark = reading.mark.value_or(RegistrationMark{});
    for (const Problem& problem : reading.problems) scored.messages.push_back(problem.message);

    for (const BoxField& field : layout_.boxFields) {
        FieldReading result;
        result.name = field.name;
        for (const FieldTruth& written : truth)
            if (written.name == field.name)
                for (const std::string& c : written.characters) result.truth += c;
        for (const BoxReading& box : reading.boxes)
            if (box.field == field.name && box.status == BoxStatus::Written) result.read += box.reading ? box.reading->character : "?";
        scoreField(result);
        scored.fields.push_back(result);
    }
    return scored;
}

// Lengths and matches are counted in bytes, so they equal characters only while each character is
// a single byte. Truth "1234" read as "134" gives written 4, saved 3, readRight 3 and missed 1.
void scoreField(FieldReading& field) {
    const std::string& a = field.truth;
    const std::string& b = field.read;
    field.written = static_cast<int>(a.size());
    field.saved = static_cast<int>(b.size());
    // Edit distance table, then one cheapest path back through it.
    std::vector<std::vector<int>> cost(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    // Against an empty string each character costs one edit, which fills the first column and the
    // first row.
    for (std::size_t i = 0; i <= a.size(); ++i) cost[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) cost[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    field.readRight = field.missed = field.savedEmpty = 0;
    std::size_t i = a.size(), j = b.size();
    while (i > 0 || j > 0) {
        // The diagonal is tried first, so at equal cost a wrong reading wins over a missed box
        // plus a falsely saved one: "AB" read as "BA" counts two wrong readings and nothing right.
        // A wrong reading adds to none of the three counters.
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
            if (a[i - 1] == b[j - 1]) ++field.readRight;
            --i, --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            ++field.missed, --i;
        } else {
            // Reached only with j above zero: once j is zero, the first column drops by exactly
            // one per step, so the branch above takes it.
            ++field.savedEmpty, --j;
        }
    }
}

}  // namespace quillon::formkit
