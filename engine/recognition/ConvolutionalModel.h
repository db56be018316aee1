#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "recognition/ConvolutionInput.h"
#include "recognition/ModelLayers.h"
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

// What runs the convolutional models: XNNPACK, an operator library made for small networks on the
// CPU, or OpenCV's DNN module, which also runs a model whose graph XNNPACK's layers do not express.
enum class ModelRuntime { Xnnpack, OpenCv };
// "xnnpack", "opencv", as the command line names them.
const char* runtimeName(ModelRuntime runtime);
// The runtime of the models read from now on in this process (XNNPACK until another is chosen):
// the command line chooses once, before it reads any.
void chooseModelRuntime(ModelRuntime runtime);
ModelRuntime chosenModelRuntime();

// A model that failed on a batch, in the operator's words.
struct ModelFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A convolutional character model (ONNX, run by the chosen runtime): read once, then used for any
// number of batches, from any number of threads at once, each thread with its own runner.
class ConvolutionalModel {
public:
    // The model's name after the network it stands beside: English_Num, English_Abh, English_Aln,
    // Bangla_Num or Devnagari_Num; its file adds ".onnx".
    static std::string name(Script script, FieldKind kind);
    static std::string fileName(Script script, FieldKind kind) { return name(script, kind) + ".onnx"; }

    // Reads and checks a model that must give `classes` scores for a 32 x 32 image; nothing, and
    // the operator's `problem` naming the file, when it is missing, unreadable or not such a model.
    static std::unique_ptr<ConvolutionalModel> load(const std::filesystem::path& file, int classes, std::string& problem,
                                                    ModelRuntime runtime = chosenModelRuntime());

    // Several models, each file with its class count, read and checked as load does, side by side:
    // in the order given, each a model or the operator's problem with it.
    struct Loaded {
        std::unique_ptr<ConvolutionalModel> model;
        std::string problem;
        bool invalid = false;  // refused by validation, before any reader saw it: a set-up fault like a missing file
    };
    static std::vector<Loaded> loadAll(const std::vector<std::pair<std::filesystem::path, int>>& files,
                                       ModelRuntime runtime = chosenModelRuntime());

    ~ConvolutionalModel();

    // The class of every input, in order, with softmax confidences; nothing for an input whose
    // scores are not all finite numbers (a model with broken weights). Throws ModelFailure, naming
    // the model, when the model cannot be run on them.
    std::vector<std::optional<Classification>> classify(const std::vector<ConvolutionInput>& inputs) const;

    // What runs it: OpenCV where XNNPACK was chosen but cannot build the model's graph.
    ModelRuntime runtime() const { return layers_ ? ModelRuntime::Xnnpack : ModelRuntime::OpenCv; }
    // A character's multiply-adds through the model, as its layers count them; 0 when OpenCV runs it.
    std::int64_t multiplyAdds() const { return layers_ ? layers_->multiplyAdds : 0; }

    // One thread's means of running the model; defined with the runtimes.
    struct Runner;

private:
    ConvolutionalModel(std::filesystem::path file, std::vector<unsigned char> bytes, int classes);
    // Has XNNPACK run the model from its layers: the operator's problem when they are too costly;
    // else empty, with the model left to OpenCV when XNNPACK refuses one of them.
    std::string runOnLayers(LayerChain layers);
    // Empty when the model, tried in a child already, reads and runs here on the batch sizes a
    // page gives with finite scores; else the operator's problem.
    std::string checkRunning() const;
    std::unique_ptr<Runner> takeRunner() const;
    void giveBack(std::unique_ptr<Runner> runner) const;

    std::filesystem::path file_;
    std::vector<unsigned char> bytes_;          // the ONNX file, for an OpenCV runner for each thread at once
    std::shared_ptr<const LayerChain> layers_;  // its layers, when XNNPACK runs it
    int classes_;
    mutable std::mutex mutex_;
    mutable std::vector<std::unique_ptr<Runner>> idle_;
};

}  // namespace quillon
