#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FieldImageSynth.h"
#include "MnistDigits.h"
#include "recognition/NetworkFiles.h"

namespace quillon::train {

// The grid a font's character is drawn on before a hand writes it.
constexpr int kGlyphSide = 64;

// A character as ink on a square grid, and its class.
struct Prototype {
    int label = 0;
    int side = 0;
    std::vector<float> ink;
    int minPenRadius = 0;  // a font's strokes are thinner than any pen's: 1
};

// A drawn character as the network sees it, and its class.
struct Sample {
    FeatureGrid features;
    int label;
};

// "numeral", "letter" or "alphanumeric"; "english", "bangla" or "devanagari", as the trainers'
// command lines name them.
FieldKind fieldKindNamed(const std::string& name);
Script scriptNamed(const std::string& name);

// The characters of a network's classes, in its output order: numerals of the script, then A-Z.
std::vector<char32_t> classCharacters(FieldKind kind, Script script);

// The fonts a network's characters are drawn from, where Debian installs them: the handwriting
// fonts for English letters, the Lohit fonts for Bangla and Devanagari numerals.
std::vector<std::string> defaultFonts(Script script);

std::vector<Prototype> prototypesOf(const std::vector<MnistDigit>& digits);

// Every class character of every font that has it. Throws when a font cannot be loaded.
std::vector<Prototype> prototypesOf(const std::vector<std::string>& fonts, const std::vector<char32_t>& classes);

// A character as extraction saves its field image, and its class.
struct DrawnCharacter {
    SharedRows image;
    int label;
};

// Which of extraction's clean-ups drawings go through: the classic one, or the classic and the
// adaptive in turn (a drawing for the classic one in a pen dark enough for it to save).
enum class DrawnCleanups { Classic, ClassicAndAdaptive };

// Each prototype drawn `variants` times, each time in a hand that `hand` chooses, as extraction
// would save it. Drawings extraction judges empty are left out.
using HandChooser = Handwriting (*)(std::mt19937&);
std::vector<DrawnCharacter> drawCharacters(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random, HandChooser hand,
                                           DrawnCleanups cleanups = DrawnCleanups::Classic);

// The drawn characters reduced to features; those without ink are left out.
std::vector<Sample> featureSamples(const std::vector<DrawnCharacter>& drawn);

// drawCharacters, reduced to features.
std::vector<Sample> drawSamples(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random, HandChooser hand);

// Writing a network never trained on, the same for every run: the held-out digits for English
// numerals (each drawn once in a random hand), otherwise the fonts' characters drawn ten times
// each with distortions beyond training's.
std::vector<DrawnCharacter> unseenCharacters(FieldKind kind, Script script, const std::vector<MnistDigit>& heldOutDigits,
                                             const std::vector<std::string>& fonts, unsigned seed);

// unseenCharacters, reduced to features.
std::vector<Sample> unseenSamples(FieldKind kind, Script script, const std::vector<MnistDigit>& heldOutDigits,
                                  const std::vector<std::string>& fonts, unsigned seed);

}  // namespace quillon::train
