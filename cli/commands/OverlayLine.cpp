/*
 * Declares the overlay subcommand and passes the page, the form's data directory and the picture's
 * path to runOverlay. As the other commands do, it binds its options to members that parsing fills
 * before run is called.
 */
#include <CLI/CLI.hpp>

#include "CommandOptions.h"
#include "OverlayCommand.h"
#include "ReadCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Overlay final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("overlay", "Draw where the mark, the boxes and the regions were found on a page");
        command->add_option("--data", dataDir_, "Data directory: form definitions (default: the working directory)")
            ->check(CLI::ExistingDirectory);
        command->add_option("-o,--output", output_, "PNG picture to write")->required();
        command->add_option("PAGE", page_, "Scanned page: TIFF, PNG, JPEG, HEIF or PDF")->required();
        addPageNumberOption(*command, pageNumber_);
        addExtractionOption(*command, extraction_);
        return command;
    }
    // The output stream is left unnamed because the result goes to the file named by --output;
    // only errors is passed on.
    int run(std::ostream&, std::ostream& errors) override {
        return runOverlay(page_, pageNumber_, dataDirOrWorking(dataDir_), extraction_, output_, errors, !dataDir_.empty());
    }

private:
    std::string page_, dataDir_, output_;
    int pageNumber_ = 1;
    // This is the value extraction has when the option bound to it is not given.
    ExtractionMode extraction_ = kDefaultExtraction;
};

}  // namespace

std::unique_ptr<Command> overlayCommand() { return std::make_unique<Overlay>(); }

}  // namespace quillon::cli
