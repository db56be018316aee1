/*
 * Adds the options that commands share to a CLI11 subcommand, so that each is spelled, checked and
 * explained alike wherever it appears. Options are bound by reference to the caller's variables,
 * which must therefore outlive the parsing and already hold their defaults, since an option left
 * off the line writes nothing. Checks run while the line is parsed, before a value is stored. The
 * format is kept as text and turned into its enum by a separate call afterwards.
 */
#include "CommandOptions.h"

namespace quillon::cli {

void addRecognizerOption(CLI::App& command, RecognizerChoice& choice) {
    addChoiceOption(command, "--recognizer", choice, {RecognizerChoice::Convolutional, RecognizerChoice::Wavelet}, recognizerName,
                    "cnn (a convolutional model, NAME.onnx beside the networks) or wavelet (the networks' own)");
}

void addRuntimeOption(CLI::App& command, ModelRuntime& runtime) {
    addChoiceOption(command, "--runtime", runtime, {ModelRuntime::Xnnpack, ModelRuntime::OpenCv}, runtimeName,
                    "What runs the convolutional models: xnnpack (built for small networks on the CPU) or opencv (OpenCV's DNN "
                    "module, which also runs a model whose layers XNNPACK does not build)");
}

void addExtractionOption(CLI::App& command, ExtractionMode& mode) {
    addChoiceOption(command, "--extraction", mode, {ExtractionMode::Adaptive, ExtractionMode::Classic}, extractionModeName,
                    "adaptive (frames found and erased where they lie, ink judged against the page's own paper; a tilted "
                    "page straightened first) or classic (the form reader's own)");
}

void addContextOption(CLI::App& command, bool& context, const char* what) {
    command
        .add_option_function<std::string>(
            "--context", [&context](const std::string& value) { context = value == "on"; },
            std::string("on (the default: ") + what + ") or off (each box by itself, as the recogniser reads it)")
        ->check(CLI::IsMember({"on", "off"}))
        ->default_str("on");
}

void addPageNumberOption(CLI::App& command, int& page) {
    // PositiveNumber would say "not in range 0 to 1.797e308" of a 0.
    static const CLI::Validator pageNumber(
        [](std::string& text) -> std::string {
            // Nine digits at most keep the number within a 32-bit int, so std::stoi cannot
            // overflow and throw. "-1" and "2.5" fail on their characters, while "0" passes here
            // and is refused by the next line.
            const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stoi(text) >= 1) return {};
            return "a page number is a whole number from 1 (the file's first page), not " + text;
        },
        "PAGE >= 1");
    command.add_option("--page", page, "Which page of a file of several, from 1")->check(pageNumber);
}

void addRowSeparatorOption(CLI::App& command, std::string& separator) {
    command.add_option("--row-separator", separator, "In a CSV cell, what joins the rows of a field's text (default \" / \")");
}

void addFormatOption(CLI::App& command, std::string& format) {
    command
        .add_option("--format", format,
                    "jsonl (one JSON object a page), csv, or xlsx (an Excel workbook, a sheet a form, every field a text cell so "
                    "that leading zeros stay; send it to a file: > results.xlsx)")
        ->check(CLI::IsMember({"jsonl", "csv", "xlsx"}));
}

OutputFormat outputFormatNamed(const std::string& name) {
    // Whatever is neither csv nor xlsx becomes JSON Lines, an empty name included; a misspelt
    // format is caught by the option's own check, not here.
    return name == "csv" ? OutputFormat::Csv : name == "xlsx" ? OutputFormat::Xlsx : OutputFormat::JsonLines;
}
const CLI::Validator& confidenceLevel() {
    // Range alone lets "nan" through: every comparison with it is false.
    static const CLI::Validator level(
        [](std::string& text) -> std::string {
            try {
                std::size_t used = 0;
                const float value = std::stof(text, &used);
                // Comparing used with the length refuses trailing text: for "0.9x" std::stof reads
                // 3 of the 4 characters. Text that is no number, or is out of a float's range,
                // makes it throw and ends in the same message.
                if (used == text.size() && value >= 0.0f && value <= 1.0f) return {};
            } catch (const std::exception&) {
            }
            return "the confidence floor is a number from 0 to 1, not " + text;
        },
        "FLOAT in [0 - 1]");
    return level;
}

std::filesystem::path dataDirOrWorking(const std::string& named) {
    // An empty name means the working directory. A relative one is resolved against it now, so a
    // later change of directory does not move the result; whether the folder exists is not
    // checked.
    return std::filesystem::absolute(named.empty() ? std::filesystem::current_path() : std::filesystem::path(named));
}

}  // namespace quillon::cli
