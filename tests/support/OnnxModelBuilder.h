#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

// Small ONNX models written byte by byte (the protobuf wire format), for models that no training
// would make: far too slow, or blind to the batch size.

// A 1 x 32 x 32 input through `convolutions` 3 x 3 convolutions of `channels` channels (sharing
// one weight tensor, so the file stays small), averaged and mapped to `classes` scores.
std::string slowConvolutionModel(int classes, int convolutions, int channels);

// Scores for `classes` whatever the batch: every batch comes out as two rows.
std::string twoRowModel(int classes);

}  // namespace quillon::test
