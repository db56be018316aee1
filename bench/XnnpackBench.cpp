// The networks' shapes run by XNNPACK, Debian's operator library, on the batch BM_ModelCharacter
// times OpenCV's DNN module on (the shipped English_Abh model is the "wide" shape): which runtime
// reads a character faster. The weights are random (time does not depend on them) and batch norm
// is folded into each convolution's bias, as a runtime would fold it.
#include <benchmark/benchmark.h>
#include <xnnpack.h>

#include <limits>
#include <random>
#include <vector>

namespace quillon::bench {
namespace {

// Halved by each pooling, so it has to divide evenly by 2 as often as a shape pools: 32, 16, 8, 4
// for four convolutions.
constexpr std::size_t kSide = 32;

// The shipped layers: 3 x 3 convolutions with ReLU (the first three each followed by 2 x 2 max
// pooling), then two fully connected layers.
struct Shape {
    std::vector<std::size_t> channels;  // of each convolution's output
    std::size_t hidden;
    std::size_t classes;
};
constexpr std::size_t kBatch = 22;  // as BM_ModelCharacter's

// The constructor builds the graph, turns it into a runtime and binds the buffers. Any early
// return leaves ready_ false, so ready() must be asked before run(), which would otherwise invoke
// a null or unbound runtime.
class XnnpackNetwork {
public:
    explicit XnnpackNetwork(const Shape& shape) {
        if (xnn_initialize(nullptr) != xnn_status_success) return;
        // Two external values are reserved: id 0 for the input and id 1 for the scores. The
        // tensors and the bindings below must use these same ids.
        if (xnn_create_subgraph(2, 0, &subgraph_) != xnn_status_success) return;
        std::mt19937 random(1);
        std::normal_distribution<float> weight(0.0f, 0.05f);
        const auto staticTensor = [&](std::vector<std::size_t> dims) {
            std::size_t count = 1;
            for (std::size_t d : dims) count *= d;
            // XNNPACK keeps the pointer to static data instead of copying it, so the values live
            // in weights_ as long as the runtime. When weights_ grows, its inner vectors are moved
            // and their buffers stay where they are.
            auto& values = weights_.emplace_back(count);
            for (float& v : values) v = weight(random);
            std::uint32_t id = XNN_INVALID_VALUE_ID;
            xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), values.data(), XNN_INVALID_VALUE_ID, 0, &id);
            return id;
        };
        const auto valueTensor = [&](std::vector<std::size_t> dims, std::uint32_t external, std::uint32_t flags) {
            std::uint32_t id = XNN_INVALID_VALUE_ID;
            xnn_define_tensor_value(subgraph_, xnn_datatype_fp32, dims.size(), dims.data(), nullptr, external, flags, &id);
            return id;
        };
        const float inf = std::numeric_limits<float>::infinity();
        std::size_t side = kSide, channels = 1;
        // Tensors are laid out batch, height, width, channels, here 22 x 32 x 32 x 1.
        std::uint32_t value = valueTensor({kBatch, side, side, 1}, 0, XNN_VALUE_FLAG_EXTERNAL_INPUT);
        for (std::size_t layer = 0; layer < shape.channels.size(); ++layer) {
            const std::size_t out = shape.channels[layer];
            const std::uint32_t convolved = valueTensor({kBatch, side, side, out}, XNN_INVALID_VALUE_ID, 0);
            // A padding of 1 on every side lets the 3 x 3 kernel keep the side unchanged, and the
            // output range from 0 to infinity is the ReLU. Filters are ordered output channels,
            // height, width, input channels.
            xnn_define_convolution_2d(subgraph_, 1, 1, 1, 1, 3, 3, 1, 1, 1, 1, 1, channels, out, 0.0f, inf, value,
                                      staticTensor({out, 3, 3, channels}), staticTensor({out}), convolved, 0);
            value = convolved;
            channels = out;
            // No pooling follows the last convolution, so with four of them the last one works on
            // 4 x 4 maps.
            if (layer + 1 < shape.channels.size()) {
                side /= 2;
                const std::uint32_t pooled = valueTensor({kBatch, side, side, out}, XNN_INVALID_VALUE_ID, 0);
                xnn_define_max_pooling_2d(subgraph_, 0, 0, 0, 0, 2, 2, 2, 2, 1, 1, -inf, inf, value, pooled, 0);
                value = pooled;
            }
        }
        // For the wide shape 4 x 4 x 64 = 1024 features a character, for the half one 4 x 4 x 32 =
        // 512.
        const std::size_t features = side * side * channels;
        const std::uint32_t hidden = valueTensor({kBatch, shape.hidden}, XNN_INVALID_VALUE_ID, 0);
        // The reshape flag flattens the maps of each character into one row of features, so no
        // separate reshape node is needed.
        xnn_define_fully_connected(subgraph_, 0.0f, inf, value, staticTensor({shape.hidden, features}), staticTensor({shape.hidden}),
                                   hidden, XNN_FLAG_TENSORFLOW_RESHAPE_2D);
        const std::uint32_t scores = valueTensor({kBatch, shape.classes}, 1, XNN_VALUE_FLAG_EXTERNAL_OUTPUT);
        // An unbounded range leaves the scores raw; there is no softmax after them.
        xnn_define_fully_connected(subgraph_, -inf, inf, hidden, staticTensor({shape.classes, shape.hidden}), staticTensor({shape.classes}),
                                   scores, 0);
        if (xnn_create_runtime(subgraph_, &runtime_) != xnn_status_success) return;
        input_.assign(kBatch * kSide * kSide, 0.5f);
        output_.assign(kBatch * shape.classes, 0.0f);
        // The runtime is given the addresses of these buffers, so neither vector may be resized
        // from here on.
        const xnn_external_value externals[] = {{0, input_.data()}, {1, output_.data()}};
        ready_ = xnn_setup_runtime(runtime_, 2, externals) == xnn_status_success;
    }
    ~XnnpackNetwork() {
        // Both handles start as null, so a constructor that stopped early frees just what it had
        // created.
        if (runtime_) xnn_delete_runtime(runtime_);
        if (subgraph_) xnn_delete_subgraph(subgraph_);
    }
    // A copy would hold the same handles and delete them a second time.
    XnnpackNetwork(const XnnpackNetwork&) = delete;
    XnnpackNetwork& operator=(const XnnpackNetwork&) = delete;

    bool ready() const { return ready_; }
    bool run() { return xnn_invoke_runtime(runtime_) == xnn_status_success; }

private:
    xnn_subgraph_t subgraph_ = nullptr;
    xnn_runtime_t runtime_ = nullptr;
    std::vector<std::vector<float>> weights_;
    std::vector<float> input_, output_;
    bool ready_ = false;
};

// tools/cnn/train_cnn.py's "wide" (shipped) and "half" letter networks
void BM_LetterNetworkXnnpack(benchmark::State& state) {
    XnnpackNetwork network(state.range(0) == 0 ? Shape{{16, 32, 64, 64}, 128, 26} : Shape{{8, 16, 32, 32}, 96, 26});
    if (!network.ready()) {
        state.SkipWithError("XNNPACK cannot build the network on this machine");
        return;
    }
    for (auto _ : state)
        if (!network.run()) state.SkipWithError("XNNPACK failed to run the network");
    // An item is one character, not one batch: 100 iterations count as 2,200.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBatch));
}

BENCHMARK(BM_LetterNetworkXnnpack)->ArgName("half")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon::bench
