#pragma once

#include <optional>
#include <span>
#include <string>

#include "recognition/ModelLayers.h"

namespace quillon {

// Why the bytes of a model file are not a character model that may be handed to OpenCV's ONNX
// reader, which trusts what a file says of itself (a tensor's stored data shorter than its
// dimensions say is read past its end); empty when they are one. The file must parse as ONNX,
// pass the ONNX library's checker, and beyond it: every tensor stored whole in the file, its data
// exactly as long as its type and dimensions say; only the operators character models are built
// of; one input, a batch of 1 x 32 x 32 gray images, and one output of `classes` scores a
// character where its shape is given. The problem is in the operator's words, after the file's
// name ("... is not an ONNX model ...").
std::string modelValidationProblem(std::span<const unsigned char> bytes, int classes);

// The same check, and from the very model it parsed, the model's layers for a runtime of our own.
struct ValidatedModel {
    std::string problem;               // as modelValidationProblem gives it; empty when the model passed
    std::optional<LayerChain> layers;  // when it passed and its graph is a chain of layers such a runtime builds
    std::string whyNoLayers;           // else, when it passed, why not
};
ValidatedModel validateModel(std::span<const unsigned char> bytes, int classes);

}  // namespace quillon
