/*
 * Declares the make subcommand and passes its paths to runFormMake. Parsing writes into the
 * members bound in declare, and an option left out keeps its member's initial value.
 */
#include <CLI/CLI.hpp>

#include "FormMakeCommand.h"
#include "commands/Commands.h"
#include "common/ProgramPlace.h"

namespace quillon::cli {

namespace {

// A form is made with its printable PDF and reference page, drawn with Qt.
class FormMake final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("make", "Make a form's data directory, printable PDF and reference page from a template");
        command->add_option("TEMPLATE", template_, "The form's template (JSON; README tells its keys)")->required();
        command->add_option("--out", out_, "Folder to make the form in (made if it is not there)")->required();
        command
            ->add_option("--networks", networks_, "Folder whose networks and models the fields are read with (default: the shipped ones)")
            ->check(CLI::ExistingDirectory);
        // Left out, this stays an empty string, and that is how runFormMake is told that no
        // reference scan was given.
        command
            ->add_option("--reference", reference_,
                         "A blank scan of the form printed elsewhere: positions are taken on it, and no PDF is made")
            ->check(CLI::ExistingFile);
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override { return runFormMake(template_, out_, networks_, out, errors, reference_); }

private:
    // The shipped folder is set at construction, before parsing; ExistingDirectory tests only a
    // value given on the command line, so this default reaches run unchecked.
    std::string template_, out_, networks_ = (shippedDataDir() / "form-0420").string(), reference_;
};

}  // namespace

std::unique_ptr<Command> formMakeCommand() { return std::make_unique<FormMake>(); }

}  // namespace quillon::cli
