/*
 * Turns drawn characters into the arrays a convolutional model trains on and moves them to and
 * from disk as NumPy files. drawConvolutionSamples has drawCharacters draw the prototypes and
 * passes each image through convolutionInput; writeConvolutionSamples then stores the inputs and
 * labels as a pair of files sharing one stem, and readConvolutionSamples loads such a pair back.
 * Samples and labels are matched by position alone, so both files must keep the same order. The
 * font list and the hand chooser supply what is drawn, and the random generator is passed in by
 * the caller, so the order of draws decides the set.
 */
#include "ConvolutionSets.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quillon::train {

namespace {

// A NumPy .npy header (format 1.0): the magic, the header length, a dictionary padded to 64 bytes.
std::string npyHeader(const std::string& dtype, const std::string& shape) {
    std::string dictionary = "{'descr': '" + dtype + "', 'fortran_order': False, 'shape': " + shape + ", }";
    // The 10 fixed bytes are six of magic, two of version and two of length; the last 1 is the
    // newline. For 100 labels the dictionary has 59 characters, so 70 bytes are unpadded, 58
    // spaces follow and the header ends at 128. The outer remainder keeps an already aligned
    // header from gaining 64 spaces.
    const std::size_t unpadded = 10 + dictionary.size() + 1;
    dictionary.append((64 - unpadded % 64) % 64, ' ');
    dictionary += '\n';
    std::string header = "\x93NUMPY";
    header += '\x01';
    // Appended as a single character, because a zero byte inside a string literal would end the
    // text there.
    header += '\x00';
    // The length is little-endian and counts the padding and the newline but not the 10 bytes
    // before it: 118 in the example of 100 labels, stored as 118 and 0.
    header += static_cast<char>(dictionary.size() & 0xFF);
    header += static_cast<char>(dictionary.size() >> 8);
    return header + dictionary;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One test covers both failures, since writing to a stream that did not open fails too.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The payload of an .npy file this tool wrote: what follows its header.
std::string npyPayload(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first because the length bytes at 8 and 9 are read next.
    if (bytes.size() < 10 || bytes.compare(0, 6, "\x93NUMPY") != 0)
        throw std::runtime_error("cannot read " + path.string() + " as a NumPy file");
    // Without the unsigned casts, a length byte above 127 would count as negative where char is
    // signed.
    const std::size_t header = 10 + static_cast<unsigned char>(bytes[8]) + 256u * static_cast<unsigned char>(bytes[9]);
    // A header that ends exactly at the end of the file is accepted, so an empty set can be read
    // back.
    if (header > bytes.size()) throw std::runtime_error(path.string() + " ends within its header");
    return bytes.substr(header);
}

}  // namespace

std::vector<ConvolutionSample> readConvolutionSamples(const std::filesystem::path& stem) {
    const std::string images = npyPayload(stem.string() + "_x.npy"), labels = npyPayload(stem.string() + "_y.npy");
    // The count comes from the label bytes, eight to a label, not from the shape in the header;
    // the images must then hold exactly that many squares.
    const std::size_t count = labels.size() / 8;
    if (labels.size() % 8 != 0 || images.size() != count * kConvolutionSide * kConvolutionSide)
        throw std::runtime_error("the images and labels of " + stem.string() + " do not match");
    std::vector<ConvolutionSample> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::copy_n(images.begin() + static_cast<std::ptrdiff_t>(i * samples[i].input.size()), samples[i].input.size(),
                    reinterpret_cast<char*>(samples[i].input.data()));
        // Takes the lowest byte of the little-endian label, which is enough for classes 0 to 255.
        samples[i].label = static_cast<unsigned char>(labels[i * 8]);
    }
    return samples;
}

// Bangla and Devanagari return early with their own lists; any other script falls through to the
// Latin fonts. The paths are not checked here.
std::vector<std::string> convolutionFonts(Script script) {
    const std::string t = "/usr/share/fonts/truetype/", o = "/usr/share/fonts/opentype/";
    std::vector<std::string> fonts = defaultFonts(script);
    if (script == Script::Bangla) {
        for (const char* f : {"fonts-beng-extra/LikhanNormal.ttf", "fonts-beng-extra/JamrulNormal.ttf", "fonts-beng-extra/Ani.ttf",
                              "fonts-beng-extra/Mukti.ttf", "fonts-beng-extra/MitraMono.ttf", "noto/NotoSansBengali-Regular.ttf",
                              "noto/NotoSerifBengali-Regular.ttf", "freefont/FreeSans.ttf", "freefont/FreeSerif.ttf"})
            fonts.push_back(t + f);
        return fonts;
    }
    if (script == Script::Devanagari) {
        for (const char* f : {"fonts-deva-extra/kalimati.ttf", "fonts-deva-extra/samanata.ttf", "fonts-deva-extra/chandas1-2.ttf",
                              "noto/NotoSansDevanagari-Regular.ttf", "noto/NotoSerifDevanagari-Regular.ttf", "freefont/FreeSans.ttf",
                              "freefont/FreeSerif.ttf"})
            fonts.push_back(t + f);
        return fonts;
    }
    for (const char* f :
         {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSerif.ttf", "dejavu/DejaVuSans-Bold.ttf", "dejavu/DejaVuSansMono.ttf",
          "liberation2/LiberationSans-Regular.ttf", "liberation2/LiberationSerif-Italic.ttf", "liberation2/LiberationMono-Regular.ttf",
          "freefont/FreeSans.ttf", "freefont/FreeSerifItalic.ttf", "freefont/FreeMonoBold.ttf", "cabinsketch/CabinSketch-Regular.ttf",
          "leckerli-one/LeckerliOne-Regular.ttf", "noto/NotoSans-Regular.ttf", "noto/NotoSerif-Regular.ttf"})
        fonts.push_back(t + f);
    for (const char* f : {"urw-base35/NimbusSans-Regular.otf", "urw-base35/NimbusRoman-Italic.otf", "urw-base35/URWGothic-Book.otf",
                          "urw-base35/URWBookman-Light.otf", "urw-base35/C059-Roman.otf", "urw-base35/Z003-MediumItalic.otf",
                          "dancingscript/DancingScript-Regular.otf", "kaushanscript/KaushanScript-Regular.otf"})
        fonts.push_back(o + f);
    return fonts;
}

Handwriting convolutionHandwriting(std::mt19937& random) {
    Handwriting hand = randomHandwriting(random);
    // These draws replace or add to what randomHandwriting chose. Its radius stays 0, so one hand
    // in three gets radius 1, and 15 in 100 touch the frame instead of 8.
    hand.pen = std::uniform_int_distribution<int>(0, 150)(random);
    hand.penRadius += std::uniform_int_distribution<int>(0, 2)(random) == 2 ? 1 : 0;
    hand.touchesFrame = std::uniform_int_distribution<int>(0, 99)(random) < 15;
    return hand;
}

std::vector<ConvolutionSample> drawConvolutionSamples(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random,
                                                      HandChooser hand) {
    Notices quiet;  // an image without ink is only left out
    std::vector<ConvolutionSample> samples;
    for (const DrawnCharacter& character : drawCharacters(prototypes, variants, random, hand, DrawnCleanups::ClassicAndAdaptive)) {
        const RowArray& image = *character.image;
        // A drawing without an input is skipped together with its label, so the result can be
        // shorter than the number of drawings.
        if (const auto input = convolutionInput(image.rows(), image.width(), image.height(), quiet))
            samples.push_back({*input, character.label});
    }
    return samples;
}

void writeConvolutionSamples(const std::filesystem::path& stem, const std::vector<ConvolutionSample>& samples) {
    const std::string count = std::to_string(samples.size());
    std::string images =
        npyHeader("|u1", "(" + count + ", " + std::to_string(kConvolutionSide) + ", " + std::to_string(kConvolutionSide) + ")");
    // The comma makes the shape a Python tuple of one element, as in (100,).
    std::string labels = npyHeader("<i8", "(" + count + ",)");
    for (const ConvolutionSample& sample : samples) {
        images.append(reinterpret_cast<const char*>(sample.input.data()), sample.input.size());
        const auto label = static_cast<std::uint64_t>(static_cast<std::int64_t>(sample.label));
        // Writing byte by byte gives little-endian order on any machine: label 10 becomes 10
        // followed by seven zero bytes.
        for (int shift = 0; shift < 64; shift += 8) labels += static_cast<char>(label >> shift);
    }
    writeFile(stem.string() + "_x.npy", images);
    writeFile(stem.string() + "_y.npy", labels);
}

}  // namespace quillon::train
