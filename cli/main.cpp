#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "ExtractCommand.h"
#include "InspectCommand.h"
#include "RecognizeCommand.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"quillon: reads scanned, hand-filled forms"};
    app.require_subcommand(1);

    std::vector<std::string> inspectPages;
    CLI::App* inspect =
        app.add_subcommand("inspect", "Print the size, depth, byte order and thresholds of pages");
    inspect->add_option("PAGE", inspectPages, "TIFF pages")->required();

    std::string extractPage;
    std::string dataDir;
    CLI::App* extract = app.add_subcommand("extract", "Extract the field images of a page");
    extract->add_option("--data", dataDir, "Data directory: form definitions, and where field images go")
        ->check(CLI::ExistingDirectory);
    extract->add_option("PAGE", extractPage, "TIFF page")->required();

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

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }

    if (inspect->parsed()) return quillon::cli::runInspect(inspectPages, std::cout, std::cerr);
    if (extract->parsed()) {
        const std::filesystem::path dir = dataDir.empty() ? std::filesystem::current_path() : std::filesystem::path(dataDir);
        return quillon::cli::runExtract(extractPage, std::filesystem::absolute(dir), std::cout, std::cerr);
    }
    if (recognize->parsed()) {
        using quillon::FieldKind;
        using quillon::Script;
        const FieldKind kind = kindName == "numeral" ? FieldKind::Numerals
                               : kindName == "letter" ? FieldKind::Letters
                                                      : FieldKind::Alphanumeric;
        const Script script = scriptName == "bangla"       ? Script::Bangla
                              : scriptName == "devanagari" ? Script::Devnagari
                                                           : Script::English;
        const std::filesystem::path networks = networksDir.empty() ? std::filesystem::current_path() : std::filesystem::path(networksDir);
        return quillon::cli::runRecognize(recognizeImages, script, kind, networks, std::cout, std::cerr);
    }
    return kUsageError;
}
