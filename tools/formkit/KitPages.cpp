/*
 * Makes the kit's scanned pages and the truth files that say what is on them. A page goes from
 * seed to scan settings, is filled in on a copy of the blank, has its ticks marked when asked, and
 * is then scanned; the unscanned page is kept so that it can be scanned again with a stretch. One
 * generator, seeded per page, runs through all these steps, so their order is part of the result:
 * a draw added, dropped or moved changes what comes after it.
 */
#include "KitPages.h"

#include <cmath>

#include "extraction/RegistrationMark.h"

namespace quillon::formkit {

namespace {

float uniform(float low, float high, std::mt19937& random) { return std::uniform_real_distribution<float>(low, high)(random); }

// The settings are drawn one statement at a time, so that their order is fixed. In the black
// ball-point, pages 5, 13, 21 and 29 of 32 are crooked; in another pen, pages 2, 5, 8 and so on.
train::ScanSettings scanSettingsFor(int number, Pen pen, std::mt19937& random) {
    train::ScanSettings scan;
    scan.scale = uniform(0.93f, 1.0f, random);
    scan.shiftX = uniform(-30.0f, 30.0f, random);
    scan.shiftY = uniform(-30.0f, 30.0f, random);
    // Every eighth page, from the fifth, is fed in visibly crooked; the rest as a feeder holds them.
    const bool crooked = pen == Pen::BlackBallPoint ? number % 8 == 5 : number % 3 == 2;
    const float tilt = !crooked                     ? uniform(0.0f, 0.1f, random)
                       : pen == Pen::BlackBallPoint ? uniform(0.8f, 1.5f, random)
                                                    : uniform(0.5f, 2.0f, random);
    // The tilt above is a size without direction; one more draw picks the sign.
    scan.tiltDegrees = random() % 2 == 0 ? tilt : -tilt;
    scan.paper = std::uniform_int_distribution<int>(215, 245)(random);
    scan.black = std::uniform_int_distribution<int>(8, 25)(random);
    scan.noise = uniform(1.5f, 4.0f, random);
    return scan;
}

// Tilt goes up to 0.6 degrees either way, so a few of these pages pass the 0.5 degree limit of
// KitPage::tilted().
train::ScanSettings feederSettings(std::mt19937& random) {
    train::ScanSettings scan;
    scan.scale = uniform(0.96f, 1.0f, random);
    scan.shiftX = uniform(-30.0f, 30.0f, random);
    scan.shiftY = uniform(-30.0f, 30.0f, random);
    scan.tiltDegrees = uniform(-0.6f, 0.6f, random);
    scan.paper = std::uniform_int_distribution<int>(215, 245)(random);
    scan.black = std::uniform_int_distribution<int>(8, 25)(random);
    scan.noise = uniform(1.5f, 4.0f, random);
    return scan;
}

}  // namespace

ScannedBlank scanBlankForm(int number, const RowArray& blank, unsigned seed) {
    // The third value keeps this sequence apart from that of the filled page with the same seed
    // and number.
    std::seed_seq blankSeed{seed, static_cast<unsigned>(number), 0x6b1a4eu};
    std::mt19937 random(blankSeed);
    ScannedBlank scanned;
    scanned.scan = feederSettings(random);
    scanned.image = train::scanPage(blank, scanned.scan, random);
    return scanned;
}

KitPage makeKitPage(int number, const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources, unsigned seed, Pen pen,
                    Feeding feeding, const FormTemplate* ticksOf, Content content) {
    // The black ball-point's pages keep the seeds they were first made with.
    std::vector<unsigned> seeds{seed, static_cast<unsigned>(number)};
    // Without the pen among the seeds, page 1 in pencil and page 1 in another pen would start from
    // the same random sequence.
    if (pen != Pen::BlackBallPoint) seeds.push_back(static_cast<unsigned>(pen));
    std::seed_seq pageSeed(seeds.begin(), seeds.end());
    std::mt19937 random(pageSeed);
    KitPage page;
    page.number = number;
    page.pen = pen;
    const std::string stem = pen == Pen::BlackBallPoint ? "filled" : penName(pen);
    // Numbers below ten get a leading zero, as in filled-05.tif and filled-10.tif, so names sort
    // by page up to 99.
    page.fileName = stem + (number < 10 ? "-0" : "-") + std::to_string(number) + ".tif";
    page.scan = feeding == Feeding::Kit ? scanSettingsFor(number, pen, random) : feederSettings(random);
    // Storage varies by page number alone, without a draw: pages 2, 5, 8 and so on are big-endian,
    // and page 3 is the one with 64 rows per strip.
    page.storage.bigEndian = number % 3 == 2;
    page.storage.rowsPerStrip = number == 3 ? 64 : 0;
    FilledForm form = fillForm(layout, blank, sources, random, pen, content);
    // Ticks come after the writing, so asking for them leaves the characters of the page as they
    // were. They must come before the scan to appear in it.
    if (ticksOf) page.ticks = markTickFields(form.page, *ticksOf, pen, random);
    page.image = train::scanPage(form.page, page.scan, random);
    // The page is moved out only now, since the scan above still reads it.
    page.printed = std::move(form.page);
    page.fields = std::move(form.fields);
    page.writing = std::move(form.writing);
    page.signature = std::move(form.signature);
    // The same settings that made the image carry the printed corner to its place on the scan,
    // which gives the expected position to compare a located mark with.
    train::ScanGeometry(page.scan, blank.width(), blank.height())
        .toScan(static_cast<float>(layout.mark.x), static_cast<float>(layout.mark.y), page.markX, page.markY);
    return page;
}

KitPage stretchedScan(const KitPage& page, const FormLayout& layout, float stretchX, float stretchY) {
    // Neither the kit's seed nor the stretch is part of this seed, so two stretches of one page
    // start from the same random sequence.
    std::seed_seq scanSeed{static_cast<unsigned>(page.number), static_cast<unsigned>(page.pen), 0x5e7c4u};
    std::mt19937 random(scanSeed);
    KitPage stretched;
    stretched.number = page.number;
    stretched.pen = page.pen;
    stretched.fileName = page.fileName;
    stretched.scan = page.scan;
    stretched.scan.stretchX = stretchX;
    stretched.scan.stretchY = stretchY;
    stretched.storage = page.storage;
    // The scan starts from the printed page rather than from page.image, so the picture is sampled
    // once and does not carry the first scan's noise.
    stretched.image = train::scanPage(page.printed, stretched.scan, random);
    stretched.printed = copyOf(page.printed);
    stretched.writing = copyOf(page.writing);
    stretched.fields = page.fields;
    stretched.signature = page.signature;
    stretched.ticks = page.ticks;
    // The stretch moves the corner, so the first scan's markX and markY cannot be copied over.
    train::ScanGeometry(stretched.scan, page.printed.width(), page.printed.height())
        .toScan(static_cast<float>(layout.mark.x), static_cast<float>(layout.mark.y), stretched.markX, stretched.markY);
    return stretched;
}

nlohmann::ordered_json truthOf(const KitPage& page) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const FieldTruth& field : page.fields) fields[field.name] = field.characters;
    // Rounding is done in double so that the text stays short: a scale of 0.97346 is written as
    // 0.97, where the widened float would show a long tail of digits.
    const auto rounded = [](float v) { return std::round(static_cast<double>(v) * 100.0) / 100.0; };
    nlohmann::ordered_json truth = {{"file", page.fileName}};
    // The key appears for the other pens only; a truth file without it means the black ball-point.
    if (page.pen != Pen::BlackBallPoint) truth["pen"] = penName(page.pen);
    truth["fields"] = fields;
    truth["signature"] = page.signature;
    if (!page.ticks.empty()) {
        // Each entry starts as null and becomes an array at its first push_back, so a tick field
        // without boxes gets no entry.
        nlohmann::ordered_json ticks = nlohmann::ordered_json::object();
        for (const TickTruth& field : page.ticks)
            for (const MarkDrawn mark : field.boxes) ticks[field.name].push_back(markDrawnName(mark));
        truth["ticks"] = std::move(ticks);
    }
    truth["scan"] = {{"scale", rounded(page.scan.scale)},
                     {"tiltDegrees", rounded(page.scan.tiltDegrees)},
                     {"shiftX", rounded(page.scan.shiftX)},
                     {"shiftY", rounded(page.scan.shiftY)},
                     {"paper", page.scan.paper},
                     {"black", page.scan.black},
                     {"noise", rounded(page.scan.noise)},
                     {"byteOrder", page.storage.bigEndian ? "big" : "little"},
                     {"rowsPerStrip", page.storage.rowsPerStrip}};
    truth["markCorner"] = {{"x", rounded(page.markX)}, {"y", rounded(page.markY)}};
    return truth;
}

// The layout is put together by hand, while dump() quotes and escapes each key and value, so the
// result stays valid JSON. Only "fields" is opened up, giving lines such as "Pin": ["4","","7"];
// the other values stay on one line, "ticks" included.
std::string truthText(const nlohmann::ordered_json& truth) {
    // Readable in an editor: one line a field, one line each for the rest.
    std::string text = "{\n";
    bool firstKey = true;
    for (const auto& [key, value] : truth.items()) {
        // The comma goes before each entry but the first, so none is left hanging after the last.
        text += firstKey ? "" : ",\n";
        firstKey = false;
        text += "  " + nlohmann::json(key).dump() + ": ";
        if (key != "fields") {
            text += value.dump();
            continue;
        }
        text += "{\n";
        bool firstField = true;
        for (const auto& [name, characters] : value.items()) {
            text += firstField ? "" : ",\n";
            firstField = false;
            text += "    " + nlohmann::json(name).dump() + ": " + characters.dump();
        }
        text += "\n  }";
    }
    return text + "\n}\n";
}

}  // namespace quillon::formkit
