/*
 * Builds the command line, parses it and runs the one command chosen. Each Command declares its
 * own subcommand, and the pair kept for it links the parsed CLI::App to the object that runs it.
 * Errors in the line end with kUsageError, and exceptions that escape a command are caught in
 * main.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "ExitStatus.h"
#include "UsageHints.h"
#include "commands/Commands.h"

namespace {

using namespace quillon::cli;

int run(int argc, char** argv) {
    CLI::App app{"quillon: reads scanned, hand-filled forms"};
    app.set_version_flag("--version", "quillon " QUILLON_VERSION);
    // Set before any subcommand is added, because a subcommand copies its parent's option defaults
    // when it is created.
    app.option_defaults()->always_capture_default();
    app.require_subcommand(1);

    // Owns the commands until run returns; the options hold references into them, so they must
    // outlive the parse.
    std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> commands;
    const auto add = [&](CLI::App& parent, std::unique_ptr<Command> command) {
        CLI::App* declared = command->declare(parent);
        commands.emplace_back(declared, std::move(command));
    };
    add(app, inspectCommand());
    add(app, extractCommand());
    add(app, recognizeCommand());
    add(app, readCommand());
    add(app, exportCommand());
    add(app, reportCommand());
    add(app, importCommand());
    add(app, statusCommand());
#ifdef QUILLON_WITH_QT_DRAWING
    add(app, overlayCommand());
#endif
    CLI::App* form = app.add_subcommand("form", "Make a form of your own");
    form->require_subcommand(1);
    add(*form, formLearnCommand());
#ifdef QUILLON_WITH_QT_DRAWING
    add(*form, formMakeCommand());
#endif

    if (const std::optional<std::string> problem = firstWordProblem(app, argc, argv)) {
        std::cerr << *problem;
        return kUsageError;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ExtrasError& e) {
        // ExtrasError derives from ParseError, so its handler has to come first. A hint, when
        // there is one, replaces CLI11's own message.
        if (const std::string hint = unknownOptionHint(app); !hint.empty()) {
            std::cerr << hint << "\n";
            return kUsageError;
        }
        app.exit(e);
        return kUsageError;
    } catch (const CLI::ParseError& e) {
        // Help and version requests arrive here as exceptions too; exit prints their text and
        // gives 0, while other statuses become kUsageError.
        const int status = app.exit(e);
        return status == 0 ? 0 : kUsageError;
    }
    // For "form learn" the pair holds the nested learn subcommand, so form itself needs no entry.
    for (const auto& [declared, command] : commands)
        if (declared->parsed()) return command->run(std::cout, std::cerr);
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever a command did not foresee ends in one line and a status, not an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "quillon: " << e.what() << "\n";
        return kUsageError;
    }
}
