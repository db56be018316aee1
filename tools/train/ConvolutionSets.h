#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "Samples.h"
#include "recognition/ConvolutionInput.h"

namespace quillon::train {

// A character as a convolutional model reads it, and its class.
struct ConvolutionSample {
    ConvolutionInput input;
    int label = 0;
};

// The fonts the convolutional models learn from: the wavelet networks' own and the Debian font
// packages named for them, and no other handwriting.
std::vector<std::string> convolutionFonts(Script script);

// A hand for convolutional training, drawn wider than the wavelet trainer's: any pen from black to
// pencil gray, pens up to two pixels broader, more characters down on the frame.
Handwriting convolutionHandwriting(std::mt19937& random);

// Each prototype drawn `variants` times in a hand that `hand` chooses, into a form box, scanned,
// cut and cleaned by the classic and the adaptive extraction in turn, and read through
// convolutionInput, as recognition reads a field image. Drawings judged empty are left out.
std::vector<ConvolutionSample> drawConvolutionSamples(const std::vector<Prototype>& prototypes, int variants, std::mt19937& random,
                                                      HandChooser hand);

// Writes the samples as two NumPy files: STEM_x.npy (uint8, N x 32 x 32) and STEM_y.npy (int64, N).
// Throws with the path when a file cannot be written.
void writeConvolutionSamples(const std::filesystem::path& stem, const std::vector<ConvolutionSample>& samples);

// The samples writeConvolutionSamples wrote under `stem`. Throws with the path when a file cannot
// be read or is not such a file.
std::vector<ConvolutionSample> readConvolutionSamples(const std::filesystem::path& stem);

}  // namespace quillon::train
