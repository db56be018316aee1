/*
 * Fills a blank form with made-up handwriting and returns the page with the truth about it.
 * fillForm draws a name and an address, or random codes, splits each text into one character a
 * box, and has the Writer lay each character twice: in the pen's gray on the page and in black on
 * a white page of the writing alone. The characters put in the boxes are recorded field by field.
 * A single generator runs through it all, so adding, dropping or moving one draw changes what is
 * drawn after it.
 */
#include "FilledForm.h"

#include <algorithm>

#include "FieldImageSynth.h"
#include "FormPrinter.h"
#include "GlyphRenderer.h"

namespace quillon::formkit {

namespace {

// Single words in capitals A to Z: writeInBox finds a letter by its distance from 'A', and
// fillForm takes the given name up to the first blank. The length of a list sets the range of its
// draw, so adding a word can change what a given seed picks.
constexpr const char* kFirstNames[] = {"MARIA", "JOHN",  "AMIT", "FATIMA", "LEE",   "OLGA", "PEDRO", "GRACE",
                                       "KOFI",  "HANNA", "RAVI", "SOFIA",  "JAMES", "YUKI", "OMAR",  "ELENA"};
constexpr const char* kSurnames[] = {"GONZALEZ", "SMITH", "KUMAR",  "HASSAN", "WONG",   "PETROVA", "SILVA", "BAKER",
                                     "MENSAH",   "BERG",  "SHARMA", "ROSSI",  "WALKER", "TANAKA",  "FARAH", "NOVAK"};
constexpr const char* kStreets[] = {"MAPLE", "HIGH", "STATION", "RIVER", "MILL", "CHURCH", "PARK", "QUEEN", "OAK", "HILL"};
constexpr const char* kStreetKinds[] = {"ROAD", "STREET", "LANE", "AVENUE", "WAY", "CLOSE"};
constexpr const char* kTowns[] = {"SPRINGFIELD", "RIVERTON", "FAIRVIEW", "KINGSTON", "MILTON", "ASHFORD", "BRISTOL", "NEWPORT"};

template <typename T, std::size_t N>
std::string pick(const T (&choices)[N], std::mt19937& random) {
    // N is deduced from the array, so the range follows the list. Both ends of the distribution
    // count, hence N - 1.
    return choices[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

// Both ends are included, and low must not exceed high.
int uniformInt(int low, int high, std::mt19937& random) { return std::uniform_int_distribution<int>(low, high)(random); }

// Characters of the text, one a box; a blank leaves its box empty. The text is cut to the boxes.
std::vector<std::string> intoBoxes(const std::string& text, std::size_t boxes) {
    // Starts with `boxes` empty strings, so the result has one entry a box whatever the length of
    // the text. "LEE WONG" in 5 boxes gives L, E, E, an empty entry and W.
    std::vector<std::string> characters(boxes);
    for (std::size_t i = 0; i < std::min(text.size(), boxes); ++i)
        if (text[i] != ' ') characters[i] = std::string(1, text[i]);
    return characters;
}

// A printed box frame on the reference page.
constexpr int kFrame = kLineThickness;

// One person's hand for one page: the font and the pen's gray are drawn once in the constructor
// and kept for each character. It holds a reference to the generator and pointers into the digit
// samples of the sources, so both must outlive it.
class Writer {
public:
    // Needs at least one letter font, since the draw runs up to size() - 1, which wraps around for
    // an empty list. Digit labels must lie between 0 and 9 to fit the ten lists.
    Writer(const HandwritingSources& sources, std::mt19937& random, Pen pen) : digitsByClass_(10), random_(random), penKind_(pen) {
        for (const train::MnistDigit& digit : sources.heldOutDigits)
            digitsByClass_[static_cast<std::size_t>(digit.label)].push_back(&digit);
        // One person writes the whole page in one hand: one font for every letter.
        const std::string font = sources.letterFonts[std::uniform_int_distribution<std::size_t>(0, sources.letterFonts.size() - 1)(random)];
        // Only the drawn font is turned into prototypes, one for each English letter class, and
        // writeInBox searches these for each letter.
        letters_ = train::prototypesOf({font}, train::classCharacters(FieldKind::Letters, Script::English));
        // This draw is made for each pen and stands for the black ball-point and the fine liner.
        // The other three replace it by a second draw, so they move the generator one step
        // further.
        pen_ = static_cast<Pixel>(uniformInt(0, 15, random));  // black ink: extraction keeps only ink scanned below 50
        if (pen == Pen::FeltPen) pen_ = static_cast<Pixel>(uniformInt(0, 25, random));
        // From 60 up, blue ink lies above the limit of 50 that black ink has to stay under, and so
        // does pencil from 90 up.
        if (pen == Pen::BlueBallPoint) pen_ = static_cast<Pixel>(uniformInt(60, 120, random));
        if (pen == Pen::Pencil) pen_ = static_cast<Pixel>(uniformInt(90, 160, random));
    }

    // Lets fillForm lay the signature in the same gray as the characters in the boxes.
    Pixel pen() const { return pen_; }

    // Writes one character into the box whose frame corner is at `box`, `size` large.
    void writeInBox(RowArray& page, RowArray& writing, Point box, Size size, char character) {
        // Whatever is not a digit is taken for a capital letter, so callers must pass only 0 to 9
        // and A to Z.
        const bool digit = character >= '0' && character <= '9';
        train::Handwriting hand = digit ? train::randomHandwriting(random_) : train::unseenHandwriting(random_);
        const float* ink = nullptr;
        int side = 0;
        if (digit) {
            // One of the samples of this digit is drawn anew for each box, so repeated digits
            // differ in shape. Each digit that can occur needs at least one sample, or size() - 1
            // wraps around.
            const auto& candidates = digitsByClass_[static_cast<std::size_t>(character - '0')];
            ink = candidates[std::uniform_int_distribution<std::size_t>(0, candidates.size() - 1)(random_)]->ink.data();
            side = train::kMnistSide;
            // The digits' own strokes, as their writers' pens left them.
            hand.strokeLow = std::uniform_real_distribution<float>(0.05f, 0.2f)(random_);
            // The upper bound is drawn relative to the lower one, so it is always above it: the
            // pair lies between 0.05 and 0.6 and is at least 0.2 apart.
            hand.strokeHigh = hand.strokeLow + std::uniform_real_distribution<float>(0.2f, 0.4f)(random_);
        } else {
            // Labels count from 'A', so 'C' looks for label 2. The result is used without a check
            // for the end, so the character must have a prototype.
            const auto found =
                std::find_if(letters_.begin(), letters_.end(), [&](const train::Prototype& p) { return p.label == character - 'A'; });
            ink = found->ink.data();
            side = found->side;
            // The hand's pen may be broader than the font asks for, but not thinner.
            hand.penRadius = std::max(hand.penRadius, found->minPenRadius);
        }
        // On the page in the pen, and black on the page of the writing alone.
        const auto lay = [&](const train::StrokeImage& strokes, train::Offset at) {
            // The offset is counted from the box's frame corner and may be negative, which puts
            // ink above or to the left of the box.
            layInk(page, strokes.coverage, strokes.width, strokes.height, box.x + at.x, box.y + at.y, pen_);
            // Same strokes, same place, but always in gray 0, so the writing page does not depend
            // on how light the pen is.
            layInk(writing, strokes.coverage, strokes.width, strokes.height, box.x + at.x, box.y + at.y, 0);
        };
        // The black ball-point has a path of its own: it is placed by placeInBox and returns
        // before the placement, height and pen draws below. Moving the branch would change the
        // sequence of draws for that pen.
        if (penKind_ == Pen::BlackBallPoint) {
            const train::StrokeImage strokes = train::writeCharacter(ink, side, hand, random_);
            lay(strokes, train::placeInBox(strokes, hand, kLineThickness, random_));
            return;
        }
        // The placement is chosen before the character is written, because the height depends on
        // it: 45 to 59 when it crosses the top or bottom line, 35 to 45 otherwise.
        const Placement placement = choosePlacement();
        hand.height = placement.crossesTopOrBottom ? uniformInt(45, 59, random_) : uniformInt(35, 45, random_);
        // Sets the stroke bounds in `hand`, so it must come before writeCharacter turns them into
        // strokes.
        dressInPen(hand, digit);
        train::StrokeImage strokes = train::writeCharacter(ink, side, hand, random_);
        // One factor between 0.55 and 1 is drawn for each pixel. This happens before the strokes
        // are laid, so both pages get the same grain.
        if (penKind_ == Pen::Pencil)  // graphite leaves grain: the stroke is unevenly dark
            for (float& c : strokes.coverage) c *= std::uniform_real_distribution<float>(0.55f, 1.0f)(random_);
        lay(strokes, place(strokes, placement, size));
    }

private:
    enum class Where { Inside, High, Low, CrossTop, CrossBottom, CrossLeft, CrossRight };
    struct Placement {
        Where where = Where::Inside;
        bool crossesTopOrBottom = false;
    };

    // The limits are running sums of percentages: 55 inside, 13 each against the top and the
    // bottom, 5 each across the top, bottom and left, and the last 4 across the right. A roll of
    // 84, for example, crosses the top.
    Placement choosePlacement() {
        const int roll = uniformInt(0, 99, random_);
        const Where where = roll < 55   ? Where::Inside
                            : roll < 68 ? Where::High
                            : roll < 81 ? Where::Low
                            : roll < 86 ? Where::CrossTop
                            : roll < 91 ? Where::CrossBottom
                            : roll < 96 ? Where::CrossLeft
                                        : Where::CrossRight;
        return {where, where == Where::CrossTop || where == Where::CrossBottom};
    }

    // The pen's stroke: a fine liner and a pencil draw thin lines, a felt pen a broad one.
    void dressInPen(train::Handwriting& hand, bool digit) {
        const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); };
        // Defaults for a pen without a case of its own values. `width` is the distance between the
        // two stroke bounds, not a width in pixels.
        float low = 0.1f, width = 0.3f;
        int radius = 0;
        switch (penKind_) {
            case Pen::FineLiner:
                // The comma operator works from left to right, so `low` is always drawn before
                // `width`. As arguments of one call the two draws would have no fixed order.
                low = uniform(0.4f, 0.5f), width = uniform(0.12f, 0.2f);
                break;
            case Pen::Pencil:
                low = uniform(0.3f, 0.45f), width = uniform(0.15f, 0.25f);
                break;
            case Pen::BlueBallPoint:
                low = uniform(0.15f, 0.3f), width = uniform(0.2f, 0.3f);
                break;
            case Pen::FeltPen:
                low = uniform(0.02f, 0.1f), width = uniform(0.15f, 0.3f), radius = uniformInt(1, 2, random_);
                break;
            // writeInBox returns before it gets here with this pen; the case keeps the switch
            // complete.
            case Pen::BlackBallPoint:
                break;
        }
        if (digit) {
            // Replaces the stroke bounds that writeInBox drew for the digit. For a letter the same
            // draws are made but only the radius is used, so digits and letters take equally many
            // draws here.
            hand.strokeLow = low, hand.strokeHigh = low + width, hand.penRadius = radius;
        } else {
            hand.penRadius += radius;  // a font's strokes already have the thinnest pen's width
        }
    }

    // Where the character's top-left goes from the box's frame corner: inside the frame, against
    // its top or bottom line, or across one of its four lines by a few pixels.
    train::Offset place(const train::StrokeImage& strokes, const Placement& placement, Size box) {
        // When a character is too large for its box the upper limit falls below the lower one. The
        // max then closes the range to `low`, since a distribution must not get its ends reversed.
        const auto between = [&](int low, int high) { return uniformInt(low, std::max(low, high), random_); };
        // All three values are drawn whichever placement is used, so the choice of placement does
        // not change how many draws follow.
        const int across = between(2, 5);
        // Leaves at least one clear pixel between the character and the frame line on either side.
        // A character as wide as its box would give an upper limit of -kFrame - 1, and it is then
        // set at kFrame + 1.
        const int insideX = between(kFrame + 1, box.width - kFrame - 1 - strokes.width);
        const int insideY = between(kFrame + 1, box.height - kFrame - 1 - strokes.height);
        switch (placement.where) {
            case Where::Inside:
                return {insideX, insideY};
            case Where::High:
                // The character's first row falls on the last row of the top line, so the two
                // touch by one row.
                return {insideX, kFrame - 1};
            case Where::Low:
                // The mirror case: the character's last row falls on the first row of the bottom
                // line.
                return {insideX, box.height - kFrame + 1 - strokes.height};
            case Where::CrossTop:
                return {insideX, -across};
            case Where::CrossBottom:
                // The character ends 2 to 5 pixels below the box. The other crossings reach past
                // their own side by the same amount.
                return {insideX, box.height - strokes.height + across};
            case Where::CrossLeft:
                return {-across, insideY};
            case Where::CrossRight:
                return {box.width - strokes.width + across, insideY};
        }
        return {insideX, insideY};
    }

    // Indexed by label. The entries point at the samples in the sources and are not copies.
    std::vector<std::vector<const train::MnistDigit*>> digitsByClass_;
    std::vector<train::Prototype> letters_;
    // The caller's own generator, not a copy, so the Writer's draws and those of fillForm take
    // turns in one sequence.
    std::mt19937& random_;
    Pen penKind_;
    Pixel pen_;
};

// Zeros may lead, and the text always has `count` digits, so a numeral field has no empty box.
std::string randomDigits(int count, std::mt19937& random) {
    std::string digits;
    for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + uniformInt(0, 9, random));
    return digits;
}

std::string titleCase(const std::string& text) {
    // Starts from a full copy and lowers from the second character on, so the first keeps its case
    // and an empty text passes through. "MARIA WONG" becomes "Maria Wong". The cast matters
    // because tolower is undefined for negative values.
    std::string out = text;
    for (std::size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] != ' ') out[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[i])));
    return out;
}

// A British-style postcode: two letters, a digit, a space, a digit and two letters (SW1 2AA).
std::string randomPostcode(std::mt19937& random) {
    const auto letter = [&] { return static_cast<char>('A' + uniformInt(0, 25, random)); };
    const auto digit = [&] { return static_cast<char>('0' + uniformInt(0, 9, random)); };
    std::string code;
    // Each character is added in a statement of its own, which fixes the order of the draws.
    code += letter();
    code += letter();
    code += digit();
    code += ' ';
    code += digit();
    code += letter();
    code += letter();
    return code;
}

// Words of `kind`'s characters, 2 to 7 long and one space apart, filling at most `boxes` boxes:
// digits in two draws of five where letters may go too.
std::string randomCodes(std::size_t boxes, FieldKind kind, std::mt19937& random) {
    std::string text;
    while (true) {
        std::string word;
        // The length is drawn before the characters. A word that no longer fits is thrown away,
        // but its draws have been used up all the same.
        const int length = uniformInt(2, 7, random);
        for (int i = 0; i < length; ++i) {
            // The extra draw is made only for alphanumeric fields: 0 and 1 out of 0 to 4 give a
            // digit. For numerals and letters the kind decides alone.
            const bool digit = kind == FieldKind::Numerals || (kind == FieldKind::Alphanumeric && uniformInt(0, 4, random) < 2);
            word += digit ? static_cast<char>('0' + uniformInt(0, 9, random)) : static_cast<char>('A' + uniformInt(0, 25, random));
        }
        const std::size_t needed = text.empty() ? word.size() : text.size() + 1 + word.size();
        // With 10 boxes and "ABCD" written, a word of 7 would need 4 + 1 + 7 = 12, so "ABCD" is
        // returned. If even the first word is too long it is cut to the boxes instead, so a row
        // with boxes never stays empty.
        if (needed > boxes) return text.empty() ? word.substr(0, boxes) : text;
        text = text.empty() ? word : text + " " + word;
    }
}

}  // namespace

// The switch has no default, so a compiler can warn when a pen is added without a name. The return
// after it covers a value outside the enumeration.
const char* penName(Pen pen) {
    switch (pen) {
        case Pen::BlackBallPoint:
            return "black-ball-point";
        case Pen::FineLiner:
            return "fine-liner";
        case Pen::FeltPen:
            return "felt-pen";
        case Pen::BlueBallPoint:
            return "blue-ball-point";
        case Pen::Pencil:
            return "pencil";
    }
    return "black-ball-point";
}

HandwritingSources shippedHandwriting(const std::filesystem::path& dataDir) {
    // In the order of the struct: digits, letter fonts, signature font. The digits are read from
    // the data folder, but the signature font is a fixed system path and must be installed there.
    return {train::readIdxDigits(train::heldOutDigitFiles(dataDir)), train::defaultFonts(Script::English),
            "/usr/share/fonts/truetype/kristi/Kristi.ttf"};
}

FilledForm fillForm(const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources, std::mt19937& random, Pen pen,
                    Content content) {
    // The blank is copied, so the same one can be filled again. The second page has the same size,
    // so a character lies at the same coordinates on both.
    FilledForm form{copyOf(blank), RowArray(blank.height(), blank.width()), {}, {}};
    fillRect(form.writing, 0, 0, blank.width(), blank.height(), kWhite);
    // The constructor draws the font and the gray, so these come before the name and address in
    // the sequence.
    Writer writer(sources, random, pen);

    // One draw a statement: the order of draws within an expression is the compiler's to choose,
    // and the committed kit was drawn in this order.
    const std::string surname = pick(kSurnames, random);
    // Holds one draw only: the surname was drawn in the statement before, as it would otherwise
    // compete with the first name for its turn.
    const std::string name = pick(kFirstNames, random) + " " + surname;
    const std::string streetKind = pick(kStreetKinds, random);
    const std::string streetName = pick(kStreets, random);
    const int houseNumber = uniformInt(1, 240, random);
    const std::string street = std::to_string(houseNumber) + " " + streetName + " " + streetKind;
    // Street and town are drawn even when no field of the form uses them, so the draws up to here
    // do not depend on the layout.
    const int district = uniformInt(1, 99, random);
    const std::string town = pick(kTowns, random) + " " + std::to_string(district);
    // A form of two letter fields asks for the surname and the given name apart; any other takes the
    // whole name. A one-row alphanumeric field is a postcode.
    const bool namesApart = std::count_if(layout.boxFields.begin(), layout.boxFields.end(),
                                          [](const BoxField& f) { return f.kind == FieldKind::Letters; }) == 2;
    int lettersFields = 0;
    for (const BoxField& field : layout.boxFields) {
        std::vector<std::string> characters;
        if (content == Content::Codes) {
            const auto perRow = static_cast<std::size_t>(field.boxesPerRow);
            // Codes are made row by row, so no word runs over the end of a row. With 14 boxes at
            // 10 a row, the rows get 10 and 4. boxesPerRow must be above zero, or the loop never
            // moves on.
            for (std::size_t row = 0; row < field.boxes.size(); row += perRow) {
                const std::size_t boxes = std::min(perRow, field.boxes.size() - row);
                const std::vector<std::string> line = intoBoxes(randomCodes(boxes, field.kind, random), boxes);
                characters.insert(characters.end(), line.begin(), line.end());
            }
        } else if (field.kind == FieldKind::Numerals) {
            characters = intoBoxes(randomDigits(static_cast<int>(field.boxes.size()), random), field.boxes.size());
        } else if (field.kind == FieldKind::Letters) {
            const std::string given = name.substr(0, name.find(' '));
            // The counter moves only on forms that ask for the names apart: the first letter field
            // gets the surname, the second the given name. A name longer than the field is cut by
            // intoBoxes.
            characters = intoBoxes(!namesApart ? name : lettersFields++ == 0 ? surname : given, field.boxes.size());
        } else if (static_cast<std::size_t>(field.boxesPerRow) == field.boxes.size()) {
            characters = intoBoxes(randomPostcode(random), field.boxes.size());
        } else {
            // A field of several rows is an address: the street fills the first row and the town
            // starts on the second. The field needs at least one full row, because the subtraction
            // below is unsigned.
            const auto perRow = static_cast<std::size_t>(field.boxesPerRow);
            characters = intoBoxes(street, perRow);
            const std::vector<std::string> second = intoBoxes(town, field.boxes.size() - perRow);
            characters.insert(characters.end(), second.begin(), second.end());
        }
        // `characters` has one entry a box, so one index serves both lists. An empty entry writes
        // nothing and takes no draws.
        for (std::size_t i = 0; i < field.boxes.size(); ++i)
            if (!characters[i].empty()) writer.writeInBox(form.page, form.writing, field.boxes[i], field.box, characters[i][0]);
        // Records what stands in the boxes, with blanks as empty entries and without what was cut
        // off, so it agrees with the page and not with the text drawn.
        form.fields.push_back({field.name, characters});
    }

    // A form without a line field gets no signature, and form.signature stays empty.
    if (layout.lineField.name.empty()) return form;
    form.signature = titleCase(name);
    const train::GlyphRenderer font(sources.signatureFont);
    // Each char becomes one code point, which is right here because the names are plain ASCII.
    const auto signature = font.renderLine(std::u32string(form.signature.begin(), form.signature.end()), 90);
    const LineRegionPoints& line = layout.lineField.points;
    // Set on the line: the baseline lies on its top row, so descenders cross it.
    const int ascent = signature.height * 4 / 5;
    // Rows from the top down to four fifths of the height end on the line: with a height of 100
    // the ascent is 80, and ink row 79 lands on start.y. The signature goes on the page only, so
    // form.writing holds just the characters in the boxes.
    layInk(form.page, signature.ink, signature.width, signature.height, line.start.x + uniformInt(10, 120, random),
           line.start.y + 1 - ascent, writer.pen());
    return form;
}

}  // namespace quillon::formkit
