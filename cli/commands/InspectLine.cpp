/*
 * Declares the inspect subcommand, which takes one or more pages and, if wanted, a form's data
 * directory, and passes them to runInspect. Parsing fills the bound members before run reads them.
 */
#include <CLI/CLI.hpp>

#include "InspectCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Inspect final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("inspect", "Print the size, depth, byte order and thresholds of pages");
        command->add_option("PAGE", pages_, "Scanned pages: TIFF, PNG, JPEG, HEIF or PDF")->required();
        command
            ->add_option("--data", dataDir_,
                         "Data directory of the form the pages are: each page prepared at its size and registered as read "
                         "registers it (by its mark or on its print), and how well said")
            ->check(CLI::ExistingDirectory);
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override {
        // Without --data an empty optional is passed, not the working directory as in other
        // commands, so leaving it out means that no form is named.
        return runInspect(pages_, out, errors, dataDir_.empty() ? std::nullopt : std::optional<std::filesystem::path>(dataDir_));
    }

private:
    std::vector<std::string> pages_;
    std::string dataDir_;
};

}  // namespace

std::unique_ptr<Command> inspectCommand() { return std::make_unique<Inspect>(); }

}  // namespace quillon::cli
