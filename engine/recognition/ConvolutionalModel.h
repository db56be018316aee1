#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognition/ConvolutionInput.h"
#include "recognition/NetworkFiles.h"

namespace quillon {

// How characters are recognised.
enum class RecognizerChoice {
    Wavelet,        // wavelet features and a logistic network read from text files
    Convolutional,  // a small convolutional model (ONNX) over the gray image, a field at a time
};
// "wavelet", "cnn", as the command line names them.
const char* recognizerName(RecognizerChoice choice);

// The classes of a field kind, in the wavelet networks' order: 10 numerals, 26 letters, or the
// numerals then the letters.
int classCount(FieldKind kind);

// A model that failed on a batch, in the operator's words.
struct ModelFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A convolutional character model (ONNX, run by OpenCV's DNN module): read once, then used for
// any number of batches, from any number of threads at once.
class ConvolutionalModel {
public:
    // The model's name after the network it stands beside: English_Num, English_Abh, English_Aln,
    // Bangla_Num or Devnagari_Num; its file adds ".onnx".
    static std::string name(Script script, FieldKind kind);
    static std::string fileName(Script script, FieldKind kind) { return name(script, kind) + ".onnx"; }

    // Reads and checks a model that must give `classes` scores for a 32 x 32 image; nothing, and
    // the operator's `problem` naming the file, when it is missing, unreadable or not such a model.
    static std::unique_ptr<ConvolutionalModel> load(const std::filesystem::path& file, int classes, std::string& problem);

    // Several models, each file with its class count, read and checked as load does, side by side:
    // in the order given, each a model or the operator's problem with it.
    struct Loaded {
        std::unique_ptr<ConvolutionalModel> model;
        std::string problem;
        bool invalid = false;  // refused by validation, before any reader saw it: a set-up fault like a missing file
    };
    static std::vector<Loaded> loadAll(const std::vector<std::pair<std::filesystem::path, int>>& files);

    ~ConvolutionalModel();

    // The class of every input, in order, with softmax confidences; nothing for an input whose
    // scores are not all finite numbers (a model with broken weights). Throws ModelFailure, naming
    // the model, when the model cannot be run on them.
    std::vector<std::optional<Classification>> classify(const std::vector<ConvolutionInput>& inputs) const;

private:
    struct Runner;
    ConvolutionalModel(std::filesystem::path file, std::vector<unsigned char> bytes, int classes);
    // Empty when the model, tried in a child already, reads and runs here on the batch sizes a
    // page gives with finite scores; else the operator's problem.
    std::string checkRunning() const;
    std::unique_ptr<Runner> takeRunner() const;
    void giveBack(std::unique_ptr<Runner> runner) const;

    std::filesystem::path file_;
    std::vector<unsigned char> bytes_;  // the ONNX file, for a runner for each thread at once
    int classes_;
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Runner>> idle_;
};

}  // namespace quillon
