/*
 * Declares the learn subcommand and passes its two paths to runFormLearn, whose status becomes the
 * command's.
 */
#include <CLI/CLI.hpp>

#include "FormLearnCommand.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

class FormLearn final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("learn", "Learn a template from a blank scan of a form made elsewhere");
        // The scan is checked while the line is parsed, so a missing file ends as a usage error
        // before run is called; the output path has no such check.
        command->add_option("BLANK_SCAN", scan_, "A blank scan of the form at 300 dpi")->required()->check(CLI::ExistingFile);
        command->add_option("-o,--output", template_, "The template to write")->required();
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override { return runFormLearn(scan_, template_, out, errors); }

private:
    std::string scan_, template_;
};

}  // namespace

std::unique_ptr<Command> formLearnCommand() { return std::make_unique<FormLearn>(); }

}  // namespace quillon::cli
