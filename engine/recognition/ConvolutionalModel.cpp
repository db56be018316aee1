#include "recognition/ConvolutionalModel.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/dnn.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>

#include "common/WholeFile.h"
#include "recognition/ModelValidation.h"
#include "recognition/XnnpackNetwork.h"

namespace quillon {

// One thread's means of running the model: OpenCV's network, or XNNPACK's operators.
struct ConvolutionalModel::Runner {
    cv::dnn::Net net;
    std::unique_ptr<XnnpackNetwork> xnnpack;
};

namespace {

// A model is small: anything this large is no model of ours.
constexpr std::size_t kLargestModelFile = 32 * 1024 * 1024;

cv::dnn::Net readNet(const std::vector<unsigned char>& bytes) {
    cv::dnn::Net net = cv::dnn::readNetFromONNX(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
    return net;
}

// What a model that gives the wrong number of scores for a batch throws.
struct WrongScoreCount : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The images of a batch as the models read them: values 0 to 1, one image after another.
std::vector<float> imageValues(const std::vector<ConvolutionInput>& inputs) {
    std::vector<float> values;
    values.reserve(inputs.size() * kConvolutionSide * kConvolutionSide);
    for (const ConvolutionInput& input : inputs)
        for (std::uint8_t v : input) values.push_back(static_cast<float>(v) / 255.0f);
    return values;
}

std::string wrongScoreCount(std::size_t scores, std::size_t rows, std::size_t count, int classes) {
    return "it gives " + std::to_string(scores) + " scores in " + std::to_string(rows) + " rows for " + std::to_string(count) +
           (count == 1 ? " character" : " characters") + ", not a row of " + std::to_string(classes) + " for each";
}

// Scores of a batch through one runner: N x classes, one row a character. A model that ignores
// the batch size, or gives another number of scores, would give rows that belong to no character.
std::vector<float> forward(cv::dnn::Net& net, const std::vector<ConvolutionInput>& inputs, int classes) {
    const int count = static_cast<int>(inputs.size());
    const int sizes[] = {count, 1, kConvolutionSide, kConvolutionSide};
    std::vector<float> values = imageValues(inputs);
    net.setInput(cv::Mat(4, sizes, CV_32F, values.data()));
    const cv::Mat scores = net.forward();
    if (scores.type() != CV_32F || scores.dims < 1 || scores.size[0] != count ||
        scores.total() != static_cast<std::size_t>(count) * static_cast<std::size_t>(classes))
        throw WrongScoreCount(
            wrongScoreCount(scores.total(), scores.dims >= 1 ? static_cast<std::size_t>(scores.size[0]) : 0, inputs.size(), classes));
    const cv::Mat rows = scores.isContinuous() ? scores : scores.clone();
    return {rows.ptr<float>(), rows.ptr<float>() + rows.total()};
}

std::vector<float> forward(XnnpackNetwork& network, const std::vector<ConvolutionInput>& inputs, int classes) {
    if (network.scoresEach() != static_cast<std::size_t>(classes))
        throw WrongScoreCount(wrongScoreCount(inputs.size() * network.scoresEach(), inputs.size(), inputs.size(), classes));
    return network.run(imageValues(inputs));
}

std::vector<float> forward(ConvolutionalModel::Runner& runner, const std::vector<ConvolutionInput>& inputs, int classes) {
    return runner.xnnpack ? forward(*runner.xnnpack, inputs, classes) : forward(runner.net, inputs, classes);
}

// The shipped models read a 32 x 32 image in 3.3 million multiply-adds, with 0.3 MB of working
// values. A model sixty times as costly takes tens of milliseconds a character, too slow for a
// batch: it is refused when it is read rather than found out a character at a time. OpenCV counts
// both from the model's layers and the input's shape, without running it.
constexpr std::int64_t kMostMultiplyAddsPerCharacter = 200'000'000;
constexpr std::size_t kMostWorkingMemoryPerCharacter = 64u << 20;

// Why a model of these costs for one character is too costly to run; empty when it is not.
std::string costProblem(std::int64_t multiplyAdds, std::int64_t workingBytes) {
    if (multiplyAdds > kMostMultiplyAddsPerCharacter)
        return "takes " + std::to_string(multiplyAdds / 1'000'000) +
               " million multiply-adds for one character; a character model may take " +
               std::to_string(kMostMultiplyAddsPerCharacter / 1'000'000) + " million at most";
    if (workingBytes > static_cast<std::int64_t>(kMostWorkingMemoryPerCharacter))
        return "needs " + std::to_string(workingBytes >> 20) + " MB of working memory for one character; a character model may need " +
               std::to_string(kMostWorkingMemoryPerCharacter >> 20) + " MB at most";
    return {};
}

// The cost OpenCV counts for one character from the model's layers and the input's shape,
// without running it.
std::string costProblem(cv::dnn::Net& net) {
    const cv::dnn::MatShape oneCharacter{1, 1, kConvolutionSide, kConvolutionSide};
    const std::int64_t multiplyAdds = net.getFLOPS(oneCharacter) / 2;
    if (multiplyAdds > kMostMultiplyAddsPerCharacter) return costProblem(multiplyAdds, 0);
    std::size_t weights = 0, working = 0;
    net.getMemoryConsumption(oneCharacter, weights, working);
    return costProblem(multiplyAdds, static_cast<std::int64_t>(std::min<std::size_t>(working, INT64_MAX)));
}

// OpenCV's parallel loops run serially on the calling thread. The batch gives every job a thread
// of its own, which beats OpenCV's pool on a busy machine; and a process where no pool thread may
// hold a lock at the moment it forks is one whose forked child can run OpenCV at all (a pool
// thread caught holding a lock hung the model trial's child for good).
void keepOpenCvOnTheCallingThread() {
    static std::once_flag once;
    std::call_once(once, [] {
        cv::setNumThreads(0);
        cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    });
}

// A trial that has not ended by then is taken as a failed one: a model is read and run once in
// well under a second, even under the sanitizers.
constexpr int kTrialMilliseconds = 60'000;

// Waits for the trial child, killing it when it outlasts the trial time; its status.
int awaitTrial(pid_t child, int childAlive) {
    pollfd ended{childAlive, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, kTrialMilliseconds)) < 0 && errno == EINTR) {
    }
    if (ready == 0) ::kill(child, SIGKILL);
    ::close(childAlive);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ready == 0 ? -1 : status;
}

// OpenCV's ONNX reader crashes on some corrupt files instead of throwing (the model-file fuzz
// target found such files). A model the validator passed is therefore first read and run in a
// child process, for what validation cannot see, and taken only when the child comes back sound; a
// crash there costs the child alone.
struct Trial {
    pid_t child = -1;  // none: no process to spare, and the model is read directly
    int alive = -1;    // the reading end of a pipe whose writing end the child holds until it ends
};

// The trial child's status when OpenCV refused the model with an exception, as it refuses a file
// it cannot use; any other failure is a crash.
constexpr int kTrialRefused = 3;

// Started from the one thread that reads models, before that thread reads any: a child forked
// while another thread holds one of OpenCV's locks would wait for it for ever.
Trial startTrial(const std::vector<unsigned char>& bytes) {
    int alive[2];
    if (::pipe2(alive, O_CLOEXEC) != 0) return {};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(alive[0]);
        ::close(alive[1]);
        return {};
    }
    if (child == 0) {
        // A child caught by a lock another thread held at the fork waits for ever: it ends with
        // the parent rather than outlive it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(alive[0]);
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(signal, SIG_DFL);
        try {
            cv::dnn::Net net = readNet(bytes);
            // The cost is counted before the model is run, so that a slow one is not waited for.
            if (!costProblem(net).empty()) ::_exit(0);
            net.setInput(cv::Mat(std::vector<int>{1, 1, kConvolutionSide, kConvolutionSide}, CV_32F, cv::Scalar(0)));
            net.forward();
        } catch (...) {
            ::_exit(kTrialRefused);
        }
        ::_exit(0);
    }
    ::close(alive[1]);
    return {child, alive[0]};
}

// Empty when the trial came back sound (or none could be started), else what went wrong.
std::string finishTrial(const Trial& trial) {
    if (trial.child < 0) return {};
    const int status = awaitTrial(trial.child, trial.alive);
    if (status < 0) return "is not a model that can be run: reading it did not end within a minute";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    if (WIFEXITED(status) && WEXITSTATUS(status) == kTrialRefused) return "is not a model that can be run";
    if (WIFSIGNALED(status)) return "makes the model reader crash (signal " + std::to_string(WTERMSIG(status)) + ")";
    // A sanitizer that caught the reader at a fault ends the child with a status of its own.
    return "makes the model reader crash (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

namespace {
std::atomic<ModelRuntime> chosenRuntime{ModelRuntime::Xnnpack};
}  // namespace

const char* runtimeName(ModelRuntime runtime) { return runtime == ModelRuntime::Xnnpack ? "xnnpack" : "opencv"; }
void chooseModelRuntime(ModelRuntime runtime) { chosenRuntime = runtime; }
ModelRuntime chosenModelRuntime() { return chosenRuntime; }

const char* recognizerName(RecognizerChoice choice) { return choice == RecognizerChoice::Convolutional ? "cnn" : "wavelet"; }

int classCount(FieldKind kind) { return kind == FieldKind::Numerals ? 10 : kind == FieldKind::Letters ? 26 : 36; }

std::string ConvolutionalModel::name(Script script, FieldKind kind) {
    const std::string network = networkName(script, kind);
    return network.substr(network.find('_') + 1);
}

ConvolutionalModel::ConvolutionalModel(std::filesystem::path file, std::vector<unsigned char> bytes, int classes)
    : file_(std::move(file)), bytes_(std::move(bytes)), classes_(classes) {}

ConvolutionalModel::~ConvolutionalModel() = default;

std::unique_ptr<ConvolutionalModel> ConvolutionalModel::load(const std::filesystem::path& file, int classes, std::string& problem,
                                                             ModelRuntime runtime) {
    std::vector<Loaded> loaded = loadAll({{file, classes}}, runtime);
    problem = std::move(loaded.front().problem);
    return std::move(loaded.front().model);
}

std::vector<ConvolutionalModel::Loaded> ConvolutionalModel::loadAll(const std::vector<std::pair<std::filesystem::path, int>>& files,
                                                                    ModelRuntime runtime) {
    keepOpenCvOnTheCallingThread();
    std::vector<Loaded> loaded(files.size());
    std::vector<Trial> trials(files.size());
    // Every file's trial runs while the others' do and while this process checks the files
    // already tried: one model's wait instead of one each.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::filesystem::path& file = files[i].first;
        const std::optional<std::string> text = readWholeFile(file.string(), kLargestModelFile);
        if (!text) {
            loaded[i].problem = "The model file " + file.string() + " cannot be read: it is missing, not a regular file or over " +
                                std::to_string(kLargestModelFile >> 20) + " MB";
            continue;
        }
        std::vector<unsigned char> bytes(text->begin(), text->end());
        // Neither runtime sees a file the validator refuses, not even in a trial.
        ValidatedModel validated = validateModel(bytes, files[i].second);
        if (!validated.problem.empty()) {
            loaded[i].problem = "The model file " + file.string() + " " + validated.problem;
            loaded[i].invalid = true;
            continue;
        }
        loaded[i].model.reset(new ConvolutionalModel(file, std::move(bytes), files[i].second));
        if (runtime == ModelRuntime::Xnnpack && validated.layers) {
            if (std::string tooCostly = loaded[i].model->runOnLayers(std::move(*validated.layers)); !tooCostly.empty()) {
                loaded[i].problem = std::move(tooCostly);
                loaded[i].model.reset();
                continue;
            }
            if (loaded[i].model->layers_) continue;
        }
        trials[i] = startTrial(loaded[i].model->bytes_);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!loaded[i].model) continue;
        if (!loaded[i].model->layers_)
            if (const std::string why = finishTrial(trials[i]); !why.empty()) {
                loaded[i].problem = "The model file " + files[i].first.string() + " " + why;
                loaded[i].model.reset();
                continue;
            }
        if (std::string problem = loaded[i].model->checkRunning(); !problem.empty()) {
            loaded[i].problem = std::move(problem);
            loaded[i].model.reset();
        }
    }
    return loaded;
}

std::string ConvolutionalModel::runOnLayers(LayerChain layers) {
    // Our own code read the layers from the validated model, and their cost is counted before
    // anything is built: no trial child is needed.
    if (const std::string tooCostly = costProblem(layers.multiplyAdds, layers.workingBytes); !tooCostly.empty())
        return "The model file " + file_.string() + " " + tooCostly;
    XnnpackNetwork::packForOwnKernel(layers);
    std::string refused;
    std::unique_ptr<XnnpackNetwork> network = XnnpackNetwork::build(layers, refused);
    if (!network) return {};  // a layer XNNPACK refuses: OpenCV runs the model
    layers_ = std::make_shared<const LayerChain>(std::move(layers));
    giveBack(std::make_unique<Runner>(Runner{{}, std::move(network)}));
    std::vector<unsigned char>().swap(bytes_);  // the layers hold all a runner needs
    return {};
}

std::string ConvolutionalModel::checkRunning() const {
    const std::string file = file_.string();
    // OpenCV throws on a file it cannot parse and may accept one of another shape or cost: a
    // model's cost is counted, and it is tried on batches of the sizes a page gives, before it is
    // taken.
    try {
        std::unique_ptr<Runner> runner;
        if (layers_)
            runner = takeRunner();
        else {
            runner = std::make_unique<Runner>(Runner{readNet(bytes_), nullptr});
            if (const std::string tooCostly = costProblem(runner->net); !tooCostly.empty())
                return "The model file " + file + " " + tooCostly;
        }
        ConvolutionInput ink{};
        ink.fill(255);
        for (const std::size_t batch : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
            std::vector<ConvolutionInput> inputs(batch, ConvolutionInput{});
            inputs.back() = ink;
            const std::vector<float> scores = forward(*runner, inputs, classes_);
            if (!std::all_of(scores.begin(), scores.end(), [](float s) { return std::isfinite(s); }))
                return "The model file " + file + " gives scores that are not numbers: its weights are broken";
        }
        giveBack(std::move(runner));
    } catch (const WrongScoreCount& e) {
        return "The model file " + file + " is not a character model of " + std::to_string(classes_) + " classes: " + e.what();
    } catch (const std::exception& e) {
        return "The model file " + file + " is not a model that can be run: " + e.what();
    }
    return {};
}

std::unique_ptr<ConvolutionalModel::Runner> ConvolutionalModel::takeRunner() const {
    {
        const std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            std::unique_ptr<Runner> runner = std::move(idle_.back());
            idle_.pop_back();
            return runner;
        }
    }
    // read, built and checked once already
    if (!layers_) return std::make_unique<Runner>(Runner{readNet(bytes_), nullptr});
    std::string refused;
    std::unique_ptr<XnnpackNetwork> network = XnnpackNetwork::build(*layers_, refused);
    if (!network) throw std::runtime_error(refused);
    return std::make_unique<Runner>(Runner{{}, std::move(network)});
}

void ConvolutionalModel::giveBack(std::unique_ptr<Runner> runner) const {
    const std::lock_guard lock(mutex_);
    idle_.push_back(std::move(runner));
}

std::vector<std::optional<Classification>> ConvolutionalModel::classify(const std::vector<ConvolutionInput>& inputs) const {
    std::vector<std::optional<Classification>> results;
    if (inputs.empty()) return results;
    std::vector<float> scores;
    try {
        std::unique_ptr<Runner> runner = takeRunner();
        scores = forward(*runner, inputs, classes_);
        giveBack(std::move(runner));
    } catch (const std::exception& e) {
        throw ModelFailure("The model file " + file_.string() + " failed on " + std::to_string(inputs.size()) +
                           (inputs.size() == 1 ? " character: " : " characters: ") + e.what());
    }
    for (std::size_t n = 0; n < inputs.size(); ++n) {
        // Softmax in double, over scores shifted by their greatest.
        const float* row = scores.data() + n * static_cast<std::size_t>(classes_);
        if (!std::all_of(row, row + classes_, [](float s) { return std::isfinite(s); })) {
            results.emplace_back();
            continue;
        }
        const float greatest = *std::max_element(row, row + classes_);
        std::vector<double> p(static_cast<std::size_t>(classes_));
        double sum = 0.0;
        for (int k = 0; k < classes_; ++k) sum += p[static_cast<std::size_t>(k)] = std::exp(static_cast<double>(row[k] - greatest));
        Classification c;
        c.index = static_cast<int>(std::max_element(row, row + classes_) - row);
        c.confidence = static_cast<float>(p[static_cast<std::size_t>(c.index)] / sum);
        for (int k = 0; k < classes_; ++k)
            if (k != c.index && (c.runnerUp < 0 || row[k] > row[c.runnerUp])) c.runnerUp = k;
        if (c.runnerUp >= 0) c.runnerUpConfidence = static_cast<float>(p[static_cast<std::size_t>(c.runnerUp)] / sum);
        c.probabilities.resize(p.size());
        for (std::size_t k = 0; k < p.size(); ++k) c.probabilities[k] = static_cast<float>(p[k] / sum);
        results.push_back(c);
    }
    return results;
}

}  // namespace quillon
