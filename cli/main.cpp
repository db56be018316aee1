#include <CLI/CLI.hpp>
#include <iostream>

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

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }

    if (inspect->parsed()) return quillon::cli::runInspect(inspectPages, std::cout, std::cerr);
    return kUsageError;
}
