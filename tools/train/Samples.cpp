/*
 * Turns characters into labelled samples in three stages: prototypes as ink grids, field images
 * drawn from them in random hands, and features extracted from those images. The label set with
 * the prototype passes unchanged through the later stages. What a stage cannot produce drops out
 * silently, so a result may be smaller than prototypes times variants. All drawings take their
 * numbers from the generator passed in, so the order of calls decides what is drawn.
 */
#include "Samples.h"

#include <algorithm>

#include "GlyphRenderer.h"
#include "recognition/WaveletFeatures.h"

namespace quillon::train {

namespace {
// For font characters only; a held-out digit is drawn once.
constexpr int kUnseenDrawingsPerCharacter = 10;
}  // namespace

// A character's index here is its label: with both kinds, the digits are 0 to 9, A is 10 and Z is
// 35, but with letters alone A is 0. A new order would give a trained network's outputs other
// meanings.
std::vector<char32_t> classCharacters(FieldKind kind, Script script) {
    std::vector<char32_t> characters;
    // Each script's digits are consecutive in Unicode, so Devanagari 3 is U+0966 + 3 = U+0969.
    const char32_t zero = script == Script::Bangla ? U'\u09E6' : script == Script::Devanagari ? U'\u0966' : U'0';
    if (kind != FieldKind::Letters)
        for (char32_t d = 0; d < 10; ++d) characters.push_back(zero + d);
    if (kind != FieldKind::Numerals)
        for (char32_t c = U'A'; c <= U'Z'; ++c) characters.push_back(c);
    return characters;
}

// An unknown name is no error: it gives Alphanumeric here and English in scriptNamed.
FieldKind fieldKindNamed(const std::string& name) {
    return name == "numeral" ? FieldKind::Numerals : name == "letter" ? FieldKind::Letters : FieldKind::Alphanumeric;
}

Script scriptNamed(const std::string& name) {
    return name == "bangla" ? Script::Bangla : name == "devanagari" ? Script::Devanagari : Script::English;
}

std::vector<std::string> defaultFonts(Script script) {
    const std::string fonts = "/usr/share/fonts/";
    switch (script) {
        case Script::Bangla:
            return {fonts + "truetype/lohit-bengali/Lohit-Bengali.ttf"};
        case Script::Devanagari:
            return {fonts + "truetype/lohit-devanagari/Lohit-Devanagari.ttf"};
        case Script::English:
            break;
    }
    return {fonts + "truetype/fifthhorseman/dkg.ttf",
            fonts + "truetype/humor-sans/Humor-Sans.ttf",
            fonts + "truetype/breip/Breip.ttf",
            fonts + "truetype/femkeklaver/femkeklaver.ttf",
            fonts + "opentype/comic-neue/ComicNeue-Regular.otf",
            fonts + "truetype/kristi/Kristi.ttf"};
}

std::vector<Prototype> prototypesOf(const std::vector<MnistDigit>& digits) {
    std::vector<Prototype> prototypes;
    for (const MnistDigit& digit : digits) prototypes.push_back({digit.label, kMnistSide, {digit.ink.begin(), digit.ink.end()}});
    return prototypes;
}

std::vector<Prototype> prototypesOf(const std::vector<std::string>& fonts, const std::vector<char32_t>& classes) {
    std::vector<Prototype> prototypes;
    for (const std::string& font : fonts) {
        const GlyphRenderer renderer(font);
        // A character the font lacks adds nothing, but its label is still used up, so the later
        // ones keep their class.
        for (std::size_t label = 0; label < classes.size(); ++label)
            if (auto ink = renderer.render(classes[label], kGlyphSide))
                prototypes.push_back({static_cast<int>(label), kGlyphSide, std::move(*ink), 1});
    }
    return prototypes;
}

std::vector<DrawnCharacter> drawCharacters(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random, HandChooser hand,
                                           DrawnCleanups cleanups) {
    std::vector<DrawnCharacter> drawn;
    // Counts across prototypes, so the clean-ups alternate even with one variant each. With three
    // variants the first prototype gets classic, adaptive, classic and the second adaptive,
    // classic, adaptive.
    int drawings = 0;
    for (const Prototype& prototype : prototypes) {
        for (int v = 0; v < variants; ++v, ++drawings) {
            Handwriting written = hand(random);
            written.penRadius = std::max(written.penRadius, prototype.minPenRadius);
            BoxCleanupKind cleanup = BoxCleanupKind::Classic;
            if (cleanups == DrawnCleanups::ClassicAndAdaptive) {
                if (drawings % 2 == 1) cleanup = BoxCleanupKind::Adaptive;
                // Classic extraction keeps only ink scanned below 50: fainter pens leave its boxes empty.
                else
                    written.pen = std::min(written.pen, 30);
            }
            // An empty drawing is not tried again, though it has used its turn and its random
            // numbers.
            if (SharedRows image = drawFieldImage(prototype.ink.data(), prototype.side, written, random, cleanup))
                drawn.push_back({std::move(image), prototype.label});
        }
    }
    return drawn;
}

std::vector<Sample> featureSamples(const std::vector<DrawnCharacter>& drawn) {
    Notices quiet;  // thin ink boxes are only reported
    std::vector<Sample> samples;
    for (const DrawnCharacter& character : drawn) {
        // The image must not be null; drawCharacters keeps only drawings that exist.
        const RowArray& image = *character.image;
        if (const auto features = extractFeatures(image.rows(), image.width(), image.height(), quiet))
            samples.push_back({*features, character.label});
    }
    return samples;
}

std::vector<Sample> drawSamples(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random, HandChooser hand) {
    return featureSamples(drawCharacters(prototypes, variants, random, hand));
}

std::vector<DrawnCharacter> unseenCharacters(FieldKind kind, Script script, const std::vector<MnistDigit>& heldOutDigits,
                                             const std::vector<std::string>& fonts, unsigned seed) {
    // A generator of its own, which training never draws from.
    std::mt19937 random(seed ^ 0x9E3779B9u);
    // Here the fonts are ignored. In all other cases the held-out digits are, so an alphanumeric
    // network's digits come from the fonts too.
    if (kind == FieldKind::Numerals && script == Script::English)
        return drawCharacters(prototypesOf(heldOutDigits), 1, random, randomHandwriting);
    return drawCharacters(prototypesOf(fonts, classCharacters(kind, script)), kUnseenDrawingsPerCharacter, random, unseenHandwriting);
}

std::vector<Sample> unseenSamples(FieldKind kind, Script script, const std::vector<MnistDigit>& heldOutDigits,
                                  const std::vector<std::string>& fonts, unsigned seed) {
    return featureSamples(unseenCharacters(kind, script, heldOutDigits, fonts, seed));
}

}  // namespace quillon::train
