/*
 * Words the messages for a mistyped command or option, offering a likely correction by edit
 * distance. One check looks at the raw first argument and needs the commands declared but not
 * parsed; the other needs a finished parse, as it works from the arguments left over.
 */
#include "UsageHints.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <vector>

namespace quillon::cli {

namespace {

// The number of single-character edits that turn one word into the other.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // Keeps a single row of the distance table: after pass i, row[j] is the distance from the
    // first i characters of a to the first j of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Saves the value up and to the left, which the row overwrites as it goes. A swap of
        // neighbours costs two edits, so --hlep is 2 from --help.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<std::string> firstWordProblem(CLI::App& app, int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string given = argv[1];
    // An option before the command is --help or --version, or a slip for one.
    if (given[0] == '-') {
        if (given == "-h" || given == "--help" || given == "--version") return std::nullopt;
        // The longer word allows 3 edits, the shorter 2; -v is too far from both and gets no
        // suggestion.
        const char* nearest = editDistance(given, "--version") <= 3 ? "--version" : editDistance(given, "--help") <= 2 ? "--help" : nullptr;
        return "quillon: unknown option " + given + (nearest ? std::string(": did you mean ") + nearest + "?" : "") +
               " (quillon --help lists the commands)\n";
    }
    // A first word that is no command is named as such, rather than as an unexpected argument.
    const auto commands = app.get_subcommands([](CLI::App*) { return true; });
    // The list holds every declared command, because a filter was given; without one it would hold
    // only parsed commands.
    if (std::any_of(commands.begin(), commands.end(), [&](CLI::App* c) { return c->get_name() == given; })) return std::nullopt;
    std::string line = "quillon: unknown command \"" + given + "\"; the commands are";
    for (const CLI::App* c : commands) line += " " + c->get_name();
    return line + " (quillon --help tells more)\n";
}

std::string unknownOptionHint(CLI::App& app) {
    CLI::App* command = &app;
    std::string path = "quillon";
    // Follows the parsed commands down to the innermost, whose options are the ones to compare
    // with.
    for (std::vector<CLI::App*> parsed = app.get_subcommands(); !parsed.empty(); parsed = command->get_subcommands()) {
        command = parsed.front();
        path += " " + command->get_name();
    }
    for (const std::string& given : command->remaining(true)) {
        // Plain words and a lone - are not options.
        if (given.size() < 2 || given[0] != '-') continue;
        // Compares the name alone, so the value in --name=value does not count as edits.
        const std::string name = given.substr(0, given.find('='));
        std::string nearest;
        std::size_t distance = name.size();
        for (const CLI::Option* option : command->get_options())
            for (const std::string& known : option->get_lnames()) {
                const std::size_t d = editDistance(name, "--" + known);
                if (d < distance) distance = d, nearest = "--" + known;
            }
        // For --db one edit passes, as 3 is at most 4, but two do not. A distance of 0 is left
        // out, as it would suggest the very word typed.
        if (!nearest.empty() && distance > 0 && 3 * distance <= nearest.size())
            return path + ": unknown option " + name + ": did you mean " + nearest + "? (" + path + " --help lists its options)";
        return path + ": unknown option " + name + " (" + path + " --help lists its options)";
    }
    return {};
}

}  // namespace quillon::cli
