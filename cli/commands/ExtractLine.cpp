/*
 * Declares the extract subcommand and hands its parsed values to runExtract. The options are bound
 * to members by reference, so parsing fills them after declare returns, and the object has to stay
 * alive until run has used them.
 */
#include <CLI/CLI.hpp>

#include "CommandOptions.h"
#include "ExtractCommand.h"
#include "ReadCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Extract final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("extract", "Extract the field images of a page");
        command->add_option("--data", dataDir_, "Data directory: form definitions, and where field images go")
            ->check(CLI::ExistingDirectory);
        command->add_option("PAGE", page_, "Scanned page: TIFF, PNG, JPEG, HEIF or PDF")->required();
        addPageNumberOption(*command, pageNumber_);
        addExtractionOption(*command, extraction_);
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override {
        // The last argument says whether --data was given, which the folder passed before it
        // cannot tell once an empty name has been resolved.
        return runExtract(page_, pageNumber_, dataDirOrWorking(dataDir_), extraction_, out, errors, !dataDir_.empty());
    }

private:
    std::string page_, dataDir_;
    int pageNumber_ = 1;
    ExtractionMode extraction_ = kDefaultExtraction;
};

}  // namespace

std::unique_ptr<Command> extractCommand() { return std::make_unique<Extract>(); }

}  // namespace quillon::cli
