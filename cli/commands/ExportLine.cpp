/*
 * Declares the export command's options and hands the parsed values to the export from a file or
 * from a store. Parsing writes straight into the object's members, so the object must outlive the
 * parse, and run must come after it.
 */
#include <CLI/CLI.hpp>

#include "CommandOptions.h"
#include "ExitStatus.h"
#include "ExportCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Export final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("export", "Write the final values of read (and verified) results");
        CLI::Option* results = command->add_option("RESULTS", results_, "Results of quillon read, or their verified copy (JSON Lines)");
        CLI::Option* store = command->add_option("--db", store_, "Export the batch a store holds instead (see quillon import)");
        // Rules out giving both sources; giving neither is caught in run.
        results->excludes(store);
        addFormatOption(*command, format_);
        addRowSeparatorOption(*command, options_.rowSeparator);
        command->add_flag("--allow-unverified", options_.allowUnverified, "Export even while uncertain characters are not verified");
        command
            ->add_option("--min-confidence", minConfidence_,
                         "Characters below this are uncertain (default: the level each page was read with)")
            ->check(confidenceLevel());
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override {
        // The format is held as text while parsing and turned into its value only here.
        options_.format = outputFormatNamed(format_);
        // Left alone when the option was not given, so that each page's own level applies.
        if (minConfidence_) options_.minConfidence = *minConfidence_;
        if (results_.empty() && store_.empty()) {
            errors << "quillon export: name the RESULTS to export, or give --db STORE\n";
            return kUsageError;
        }
        // Exactly one of the two is set by now, so an empty store means the results file.
        return store_.empty() ? runExport(results_, options_, out, errors) : runExportFromStore(store_, options_, out, errors);
    }

private:
    ExportOptions options_;
    std::string results_, store_, format_ = "jsonl";
    std::optional<float> minConfidence_;  // read as the command line's other levels are
};

}  // namespace

std::unique_ptr<Command> exportCommand() { return std::make_unique<Export>(); }

}  // namespace quillon::cli
