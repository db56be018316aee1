#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "ExtractCommand.h"
#include "InspectCommand.h"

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
    return kUsageError;
}
