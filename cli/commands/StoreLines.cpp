/*
 * Declares the import and status subcommands, which work on a batch store named by --db. Each
 * binds its options to its own members and passes them to runImport or runStatus.
 */
#include <CLI/CLI.hpp>

#include "StoreCommands.h"
#include "commands/Commands.h"

namespace quillon::cli {

namespace {

// Shared by both commands so that they describe the store in the same words.
constexpr const char* kStoreHelp =
    "The batch store: an SQLite file (made if it is not there), or postgresql://HOST/DATABASE (its password from PGPASSWORD or "
    "~/.pgpass, never in the URL)";

class Import final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("import", "Add the records of read results to a batch store, for stations to verify");
        command->add_option("RESULTS", results_, "Results of quillon read (JSON Lines)")->required();
        // The store is passed on as text and not checked as a file, since it may be a URL or a
        // file that does not exist yet.
        command->add_option("--db", store_, kStoreHelp)->required();
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override { return runImport(results_, store_, out, errors); }

private:
    std::string results_, store_;
};

class Status final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("status", "Say how far the batch in a store has come");
        // Required here too: there is no default store to fall back on.
        command->add_option("--db", store_, kStoreHelp)->required();
        return command;
    }
    int run(std::ostream& out, std::ostream& errors) override { return runStatus(store_, out, errors); }

private:
    std::string store_;
};

}  // namespace

std::unique_ptr<Command> importCommand() { return std::make_unique<Import>(); }
std::unique_ptr<Command> statusCommand() { return std::make_unique<Status>(); }

}  // namespace quillon::cli
