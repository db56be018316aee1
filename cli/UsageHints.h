#pragma once

#include <iosfwd>
#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace quillon::cli {

// What the command line says before parsing when its first word is neither a command of `app`
// nor --help or --version (nor a likely slip for one): the line, ending in a line break; nothing
// when the first word is fine.
std::optional<std::string> firstWordProblem(CLI::App& app, int argc, char** argv);

// For an option the parsed command does not have: the line naming the nearest it has, when one is
// a likely slip of the keyboard (a third of its letters or fewer changed); empty otherwise.
std::string unknownOptionHint(CLI::App& app);

}  // namespace quillon::cli
