#include <unistd.h>
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <thread>

#include "ExitStatus.h"
#include "ExportCommand.h"
#include "ExtractCommand.h"
#include "FormLearnCommand.h"
#include "InspectCommand.h"
#include "ReadCommand.h"
#ifdef QUILLON_WITH_QT_DRAWING
#include "FormMakeCommand.h"
#include "OverlayCommand.h"
#endif
#include "RecognizeCommand.h"
#include "common/CoresGiven.h"
#include "recognition/ConvolutionalModel.h"

namespace {

using quillon::ExtractionMode;
using quillon::RecognizerChoice;
using quillon::cli::kDefaultExtraction;
using quillon::cli::kDefaultRecognizer;
using quillon::cli::kUsageError;

// An option choosing one of `values` by the name `nameOf` gives it, in any case; by its name only,
// never by the number the value happens to be.
template <typename Value>
void addChoiceOption(CLI::App* command, const char* option, Value& choice, std::initializer_list<Value> values,
                     const char* (*nameOf)(Value), const std::string& help) {
    std::map<std::string, Value> byName;
    std::vector<std::string> names;
    for (const Value each : values) byName[nameOf(each)] = each, names.push_back(nameOf(each));
    command
        ->add_option_function<std::string>(
            option, [&choice, byName](const std::string& name) { choice = byName.at(name); }, help)
        ->transform(CLI::IsMember(names, CLI::ignore_case))  // the name as listed, whatever its case
        ->type_name("NAME")
        ->default_str(nameOf(choice));
}

// --recognizer cnn|wavelet.
void addRecognizerOption(CLI::App* command, RecognizerChoice& choice) {
    addChoiceOption(command, "--recognizer", choice, {RecognizerChoice::Convolutional, RecognizerChoice::Wavelet}, quillon::recognizerName,
                    "cnn (a convolutional model, NAME.onnx beside the networks) or wavelet (the networks' own)");
}

// --runtime xnnpack|opencv: what runs the convolutional models.
void addRuntimeOption(CLI::App* command, quillon::ModelRuntime& runtime) {
    addChoiceOption(command, "--runtime", runtime, {quillon::ModelRuntime::Xnnpack, quillon::ModelRuntime::OpenCv}, quillon::runtimeName,
                    "What runs the convolutional models: xnnpack (built for small networks on the CPU) or opencv (OpenCV's DNN "
                    "module, which also runs a model whose layers XNNPACK does not build)");
}

// --extraction adaptive|classic.
void addExtractionOption(CLI::App* command, ExtractionMode& mode) {
    addChoiceOption(command, "--extraction", mode, {ExtractionMode::Adaptive, ExtractionMode::Classic}, quillon::extractionModeName,
                    "adaptive (frames found and erased where they lie, ink judged against the page's own paper; a tilted "
                    "page straightened first) or classic (the form reader's own)");
}

// --context on|off.
void addContextOption(CLI::App* command, bool& context, const char* what) {
    command
        ->add_option_function<std::string>(
            "--context", [&context](const std::string& value) { context = value == "on"; },
            std::string("on (the default: ") + what + ") or off (each box by itself, as the recogniser reads it)")
        ->check(CLI::IsMember({"on", "off"}))
        ->default_str("on");
}

// Page names one a line, from a file or from standard input ("-"); blank lines are skipped.
bool readPageList(const std::string& source, std::vector<std::string>& pages) {
    std::ifstream file;
    if (source != "-") {
        file.open(source);
        if (!file) return false;
    }
    std::istream& in = source == "-" ? std::cin : file;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) pages.push_back(line);
    }
    return true;
}

// The number of single-character edits that turn one word into the other.
std::size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// For an option the command does not have: the line naming the nearest it has, when one is a
// likely slip of the keyboard (a third of its letters or fewer changed); empty otherwise.
std::string unknownOptionHint(CLI::App& app) {
    CLI::App* command = &app;
    std::string path = "quillon";
    for (std::vector<CLI::App*> parsed = app.get_subcommands(); !parsed.empty(); parsed = command->get_subcommands()) {
        command = parsed.front();
        path += " " + command->get_name();
    }
    for (const std::string& given : command->remaining(true)) {
        if (given.size() < 2 || given[0] != '-') continue;
        const std::string name = given.substr(0, given.find('='));
        std::string nearest;
        std::size_t distance = name.size();
        for (const CLI::Option* option : command->get_options())
            for (const std::string& known : option->get_lnames()) {
                const std::size_t d = editDistance(name, "--" + known);
                if (d < distance) distance = d, nearest = "--" + known;
            }
        if (!nearest.empty() && distance > 0 && 3 * distance <= nearest.size())
            return path + ": unknown option " + name + ": did you mean " + nearest + "? (" + path + " --help lists its options)";
        return path + ": unknown option " + name + " (" + path + " --help lists its options)";
    }
    return {};
}

int run(int argc, char** argv) {
    CLI::App app{"quillon: reads scanned, hand-filled forms"};
    app.set_version_flag("--version", "quillon " QUILLON_VERSION);
    app.option_defaults()->always_capture_default();
    app.require_subcommand(1);

    std::vector<std::string> inspectPages;
    CLI::App* inspect = app.add_subcommand("inspect", "Print the size, depth, byte order and thresholds of pages");
    inspect->add_option("PAGE", inspectPages, "Scanned pages: TIFF, PNG, JPEG, HEIF or PDF")->required();
    std::string inspectData;
    inspect
        ->add_option("--data", inspectData,
                     "Data directory of the form the pages are: each page prepared at its size and registered as read "
                     "registers it (by its mark or on its print), and how well said")
        ->check(CLI::ExistingDirectory);

    std::string extractPage;
    std::string dataDir;
    CLI::App* extract = app.add_subcommand("extract", "Extract the field images of a page");
    extract->add_option("--data", dataDir, "Data directory: form definitions, and where field images go")->check(CLI::ExistingDirectory);
    extract->add_option("PAGE", extractPage, "Scanned page: TIFF, PNG, JPEG, HEIF or PDF")->required();
    int extractPageNumber = 1;
    // PositiveNumber would say "not in range 0 to 1.797e308" of a 0.
    const CLI::Validator pageNumber(
        [](std::string& text) -> std::string {
            const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
            if (digits && std::stoi(text) >= 1) return {};
            return "a page number is a whole number from 1 (the file's first page), not " + text;
        },
        "PAGE >= 1");
    extract->add_option("--page", extractPageNumber, "Which page of a file of several, from 1")->check(pageNumber);
    ExtractionMode extractMode = kDefaultExtraction;
    addExtractionOption(extract, extractMode);

    std::vector<std::string> recognizeImages;
    std::string kindName = "numeral", scriptName = "english", networksDir;
    CLI::App* recognize = app.add_subcommand("recognize", "Recognise the character of field images");
    recognize->add_option("--kind", kindName, "numeral, letter or alphanumeric")
        ->check(CLI::IsMember({"numeral", "letter", "alphanumeric"}))
        ->required();
    recognize->add_option("--script", scriptName, "english, bangla or devanagari")
        ->check(CLI::IsMember({"english", "bangla", "devanagari"}));
    recognize->add_option("--networks", networksDir, "Folder of the network files (default: the working directory)")
        ->check(CLI::ExistingDirectory);
    recognize->add_option("IMAGE", recognizeImages, "Field images (TIFF)")->required();
    RecognizerChoice recognizeWith = kDefaultRecognizer;
    addRecognizerOption(recognize, recognizeWith);
    quillon::ModelRuntime modelRuntime = quillon::chosenModelRuntime();
    addRuntimeOption(recognize, modelRuntime);
    bool recognizeContext = true;
    addContextOption(recognize, recognizeContext,
                     "the images are one row of a field in the order given, and each word of an alphanumeric field is "
                     "read as all letters or all digits unless each of its boxes is sure");

    std::vector<std::string> readPages;
    std::vector<std::string> readData;
    std::string readFormat = "jsonl", keepImages;
    unsigned readJobs = quillon::coresGiven();
    bool readDeskew = false;
    float minConfidence = quillon::cli::kDefaultMinConfidence;
    CLI::App* read = app.add_subcommand("read", "Read whole forms: extract every field and recognise it");
    read->add_option("--data", readData,
                     "Data directory: form definitions and networks (default: the working directory); given more than once, "
                     "each page is read with the form its QR code names, a page without one with the first")
        ->allow_extra_args(false)  // one folder each time it is given: the pages follow
        ->check(CLI::ExistingDirectory);
    read->add_option("--format", readFormat, "jsonl (one JSON object a page) or csv")->check(CLI::IsMember({"jsonl", "csv"}));
    std::string readRowSeparator = quillon::cli::kDefaultRowSeparator;
    read->add_option("--row-separator", readRowSeparator, "In a CSV cell, what joins the rows of a field's text (default \" / \")");
    read->add_option("--jobs", readJobs, "Pages read at once, each on a thread of its own (default: the cores this process is given)")
        ->check(CLI::Range(1u, 1024u));
    read->add_flag("--deskew", readDeskew,
                   "Straighten each page by its registration mark before extracting (adaptive extraction always does)");
    ExtractionMode readMode = kDefaultExtraction;
    addExtractionOption(read, readMode);
    RecognizerChoice readWith = kDefaultRecognizer;
    addRecognizerOption(read, readWith);
    addRuntimeOption(read, modelRuntime);
    bool readContext = true;
    addContextOption(read, readContext, "each field's text chosen as a whole: its words, its rule's pattern and its word list");
    // Range alone lets "nan" through: every comparison with it is false.
    const CLI::Validator confidence(
        [](std::string& text) -> std::string {
            try {
                std::size_t used = 0;
                const float value = std::stof(text, &used);
                if (used == text.size() && value >= 0.0f && value <= 1.0f) return {};
            } catch (const std::exception&) {
            }
            return "the confidence floor is a number from 0 to 1, not " + text;
        },
        "FLOAT in [0 - 1]");
    read->add_option("--min-confidence", minConfidence, "Flag characters whose confidence is below this")
        ->capture_default_str()
        ->check(confidence);
    read->add_option("--keep-images", keepImages, "Keep the field images here, a folder a page")->check(CLI::ExistingDirectory);
    std::string pagesFrom;
    bool quiet = false;
    read->add_option("--pages-from", pagesFrom, "Read the page names from this file, one a line (- for standard input)");
    read->add_flag("--quiet", quiet, "No summary on standard error at the end");
    read->add_option("PAGE", readPages, "Scanned pages: TIFF (every page of a multi-page file), PNG, JPEG, HEIF or PDF");

    std::string exportResults, exportFormat = "jsonl";
    bool allowUnverified = false;
    std::optional<float> exportConfidence;
    CLI::App* exportCommand = app.add_subcommand("export", "Write the final values of read (and verified) results");
    exportCommand->add_option("RESULTS", exportResults, "Results of quillon read, or their verified copy (JSON Lines)")->required();
    exportCommand->add_option("--format", exportFormat, "jsonl (one JSON object a page) or csv")->check(CLI::IsMember({"jsonl", "csv"}));
    std::string exportRowSeparator = quillon::cli::kDefaultRowSeparator;
    exportCommand->add_option("--row-separator", exportRowSeparator,
                              "In a CSV cell, what joins the rows of a field's text (default \" / \")");
    exportCommand->add_flag("--allow-unverified", allowUnverified, "Export even while uncertain characters are not verified");
    exportCommand
        ->add_option("--min-confidence", exportConfidence,
                     "Characters below this are uncertain (default: the level each page was read with)")
        ->check(confidence);

#ifdef QUILLON_WITH_QT_DRAWING
    std::string overlayPage, overlayData, overlayOutput;
    CLI::App* overlay = app.add_subcommand("overlay", "Draw where the mark, the boxes and the regions were found on a page");
    overlay->add_option("--data", overlayData, "Data directory: form definitions (default: the working directory)")
        ->check(CLI::ExistingDirectory);
    overlay->add_option("-o,--output", overlayOutput, "PNG picture to write")->required();
    overlay->add_option("PAGE", overlayPage, "Scanned page: TIFF, PNG, JPEG, HEIF or PDF")->required();
    int overlayPageNumber = 1;
    overlay->add_option("--page", overlayPageNumber, "Which page of a file of several, from 1")->check(CLI::PositiveNumber);
    ExtractionMode overlayMode = kDefaultExtraction;
    addExtractionOption(overlay, overlayMode);
#endif

    CLI::App* form = app.add_subcommand("form", "Make a form of your own");
    form->require_subcommand(1);
    std::string learnScan, learnTemplate;
    CLI::App* formLearn = form->add_subcommand("learn", "Learn a template from a blank scan of a form made elsewhere");
    formLearn->add_option("BLANK_SCAN", learnScan, "A blank scan of the form at 300 dpi")->required()->check(CLI::ExistingFile);
    formLearn->add_option("-o,--output", learnTemplate, "The template to write")->required();
#ifdef QUILLON_WITH_QT_DRAWING  // a form is made with its printable PDF and reference page, drawn with Qt
    std::string formTemplate, formOut, formNetworks = "data/form-0420";
    CLI::App* formMake = form->add_subcommand("make", "Make a form's data directory, printable PDF and reference page from a template");
    formMake->add_option("TEMPLATE", formTemplate, "The form's template (JSON; README tells its keys)")->required();
    formMake->add_option("--out", formOut, "Folder to make the form in")->required();
    formMake->add_option("--networks", formNetworks, "Folder whose networks and models the fields are read with")
        ->check(CLI::ExistingDirectory);
    std::string formReference;
    formMake
        ->add_option("--reference", formReference,
                     "A blank scan of the form printed elsewhere: positions are taken on it, and no PDF is made")
        ->check(CLI::ExistingFile);
#endif

    // An option before the command is --help or --version, or a slip for one.
    if (argc > 1 && argv[1][0] == '-') {
        const std::string given = argv[1];
        if (given != "-h" && given != "--help" && given != "--version") {
            const char* nearest = editDistance(given, "--version") <= 3 ? "--version"
                                  : editDistance(given, "--help") <= 2  ? "--help"
                                                                        : nullptr;
            std::cerr << "quillon: unknown option " << given << (nearest ? std::string(": did you mean ") + nearest + "?" : "")
                      << " (quillon --help lists the commands)\n";
            return kUsageError;
        }
    }
    // A first word that is no command is named as such, rather than as an unexpected argument.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string command = argv[1];
        const auto commands = app.get_subcommands([](CLI::App*) { return true; });
        const bool known = std::any_of(commands.begin(), commands.end(), [&](CLI::App* c) { return c->get_name() == command; });
        if (!known) {
            std::cerr << "quillon: unknown command \"" << command << "\"; the commands are";
            for (const CLI::App* c : commands) std::cerr << " " << c->get_name();
            std::cerr << " (quillon --help tells more)\n";
            return kUsageError;
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& e) {
        if (const std::string hint = unknownOptionHint(app); !hint.empty()) {
            std::cerr << hint << "\n";
            return kUsageError;
        }
        app.exit(e);
        return kUsageError;
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }

    quillon::chooseModelRuntime(modelRuntime);
    if (inspect->parsed())
        return quillon::cli::runInspect(inspectPages, std::cout, std::cerr,
                                        inspectData.empty() ? std::nullopt : std::optional<std::filesystem::path>(inspectData));
    if (extract->parsed()) {
        const std::filesystem::path dir = dataDir.empty() ? std::filesystem::current_path() : std::filesystem::path(dataDir);
        return quillon::cli::runExtract(extractPage, extractPageNumber, std::filesystem::absolute(dir), extractMode, std::cout, std::cerr,
                                        !dataDir.empty());
    }
#ifdef QUILLON_WITH_QT_DRAWING
    if (overlay->parsed()) {
        const std::filesystem::path dir = overlayData.empty() ? std::filesystem::current_path() : std::filesystem::path(overlayData);
        return quillon::cli::runOverlay(overlayPage, overlayPageNumber, std::filesystem::absolute(dir), overlayMode, overlayOutput,
                                        std::cerr, !overlayData.empty());
    }
    if (formMake->parsed()) return quillon::cli::runFormMake(formTemplate, formOut, formNetworks, std::cout, std::cerr, formReference);
#endif
    if (formLearn->parsed()) return quillon::cli::runFormLearn(learnScan, learnTemplate, std::cout, std::cerr);
    if (read->parsed()) {
        quillon::cli::ReadCommandOptions options;
        options.dataDir =
            std::filesystem::absolute(readData.empty() ? std::filesystem::current_path() : std::filesystem::path(readData[0]));
        options.dataDirNamed = !readData.empty();
        for (std::size_t i = 1; i < readData.size(); ++i) options.otherDataDirs.push_back(std::filesystem::absolute(readData[i]));
        options.csv = readFormat == "csv";
        options.rowSeparator = readRowSeparator;
        options.jobs = readJobs;
        options.deskew = readDeskew;
        options.extraction = readMode;
        options.recognizer = readWith;
        options.minConfidence = minConfidence;
        options.context = readContext;
        if (!keepImages.empty()) options.keepImages = std::filesystem::absolute(keepImages);
        options.progress = isatty(STDERR_FILENO) != 0;
        options.quiet = quiet;
        if (!pagesFrom.empty() && !readPageList(pagesFrom, readPages)) {
            std::cerr << "quillon read: cannot read the page list " << pagesFrom << "\n";
            return kUsageError;
        }
        if (readPages.empty()) {
            std::cerr << "quillon read: no page to read: name pages or give --pages-from\n";
            return kUsageError;
        }
        return quillon::cli::runRead(readPages, options, std::cout, std::cerr);
    }
    if (exportCommand->parsed()) {
        quillon::cli::ExportOptions options;
        options.csv = exportFormat == "csv";
        options.rowSeparator = exportRowSeparator;
        options.allowUnverified = allowUnverified;
        if (exportConfidence) options.minConfidence = *exportConfidence;
        return quillon::cli::runExport(exportResults, options, std::cout, std::cerr);
    }
    if (recognize->parsed()) {
        using quillon::FieldKind;
        using quillon::Script;
        const FieldKind kind = kindName == "numeral"  ? FieldKind::Numerals
                               : kindName == "letter" ? FieldKind::Letters
                                                      : FieldKind::Alphanumeric;
        const Script script = scriptName == "bangla" ? Script::Bangla : scriptName == "devanagari" ? Script::Devanagari : Script::English;
        const std::filesystem::path networks = networksDir.empty() ? std::filesystem::current_path() : std::filesystem::path(networksDir);
        return quillon::cli::runRecognize(recognizeImages, script, kind, networks, recognizeWith, recognizeContext, std::cout, std::cerr);
    }
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever a command did not foresee ends in one line and a status, not an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "quillon: " << e.what() << "\n";
        return kUsageError;
    }
}
