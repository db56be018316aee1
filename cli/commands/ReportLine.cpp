/*
 * Declares the report subcommand and passes the results file and the HTML path to runReport. Both
 * options are required, so parsing fails before run if either is left out.
 */
#include <CLI/CLI.hpp>

#include "ReportCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class Report final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("report", "Write a batch's report: one HTML page to look at, scroll and print");
        // The path is not checked while parsing, so a missing results file is left to runReport.
        command->add_option("RESULTS", results_, "Results of quillon read, or their verified copy (JSON Lines)")->required();
        command->add_option("-o,--out", output_, "The HTML file to write (made, or replaced)")->required();
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override { return runReport(results_, output_, out, errors); }

private:
    std::string results_, output_;
};

}  // namespace

std::unique_ptr<Command> reportCommand() { return std::make_unique<Report>(); }

}  // namespace quillon::cli
