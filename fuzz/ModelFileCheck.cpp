// A convolutional model file of any bytes, read for each runtime: refused with a message naming it
// (by the validator, by the layers' own checks, or by OpenCV's reader without a fault), or, when
// taken, one that gives one class of ten a picture with a probability.
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "FuzzChecks.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon {

std::string checkModelFile(std::span<const std::uint8_t> bytes) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quillon-fuzz-model-" + std::to_string(::getpid()) + ".onnx");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    for (const ModelRuntime runtime : {ModelRuntime::Xnnpack, ModelRuntime::OpenCv}) {
        std::string problem;
        const std::unique_ptr<ConvolutionalModel> model = ConvolutionalModel::load(file, 10, problem, runtime);
        if (!model) {
            if (problem.find(file.string()) == std::string::npos) return "a refusal that does not name the file: " + problem;
            // What the validator passes, OpenCV's reader must read without a fault (in the trial
            // child, where a sanitizer's report ends the child with a status of its own).
            if (problem.starts_with("The model file " + file.string() + " makes the model reader crash"))
                return "the validator passed a file the reader faults on: " + problem;
            continue;
        }
        ConvolutionInput ink{};
        ink.fill(255);
        for (const std::optional<Classification>& c : model->classify({ConvolutionInput{}, ink}))
            if (c && (c->index < 0 || c->index >= 10 || !(c->confidence >= 0.0f && c->confidence <= 1.0f)))
                return std::string(runtimeName(runtime)) + " gives a class or confidence out of range: " + std::to_string(c->index) + " " +
                       std::to_string(c->confidence);
    }
    return {};
}

}  // namespace quillon
