#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

namespace CLI {
class App;
}

namespace quillon::cli {

// One command of quillon's command line. It declares its options once, on its own subcommand,
// each bound to what the command runs with, and runs once the line has been parsed into them.
class Command {
public:
    virtual ~Command() = default;
    // Adds the command to `parent` (quillon, or a command of commands such as form) and returns it.
    virtual CLI::App* declare(CLI::App& parent) = 0;
    // The exit status.
    virtual int run(std::ostream& out, std::ostream& errors) = 0;
};

using Commands = std::vector<std::unique_ptr<Command>>;

}  // namespace quillon::cli
