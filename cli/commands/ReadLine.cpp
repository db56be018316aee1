/*
 * Declares the read subcommand and turns its options into the ReadCommandOptions that runRead
 * works from. Most options are bound straight to fields of options_; those that need converting or
 * checking land in separate members, which run resolves first. Pages can come from the command
 * line, from a list or from both, and a keep folder, page list or set of pages that cannot be used
 * ends the command with kUsageError before runRead.
 */
#include <unistd.h>
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "CommandOptions.h"
#include "ExitStatus.h"
#include "ReadCommand.h"
#include "commands/Commands.h"
#include "common/CoresGiven.h"

namespace quillon::cli {

namespace {

// Page names one a line, from a file or from standard input ("-"); blank lines are skipped.
bool readPageList(const std::string& source, std::vector<std::string>& pages) {
    // Declared outside the branch because the reference below may refer to it; it stays unopened
    // when standard input is read.
    std::ifstream file;
    if (source != "-") {
        file.open(source);
        if (!file) return false;
    }
    std::istream& in = source == "-" ? std::cin : file;
    for (std::string line; std::getline(in, line);) {
        // getline removes only the line feed, so a list with CRLF line ends would otherwise leave
        // a carriage return in each file name.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The line is kept as written, so blanks around a name stay part of it. The lines "a.tif",
        // "  " and "b.tif" add two pages.
        if (line.find_first_not_of(" \t") != std::string::npos) pages.push_back(line);
    }
    return true;
}

// The folder the field images are kept in, made when it is not there (and said so); false, having
// said why, when it cannot be.
bool makeKeepFolder(const std::filesystem::path& folder, std::ostream& errors) {
    std::error_code error;
    // The error_code overload reports a missing path by returning false instead of throwing, and
    // the checks below then find out why.
    if (std::filesystem::is_directory(folder, error)) return true;
    // symlink_status does not follow a link, so a link to a missing target counts as present and
    // is refused here rather than handed to create_directories.
    if (std::filesystem::exists(std::filesystem::symlink_status(folder, error))) {
        errors << "quillon read: --keep-images " << folder.string() << " is not a folder\n";
        return false;
    }
    if (!std::filesystem::create_directories(folder, error)) {
        errors << "quillon read: the folder " << folder.string() << " for the field images cannot be made: " << error.message() << "\n";
        return false;
    }
    errors << "quillon read: made the folder " << folder.string() << " for the field images\n";
    return true;
}

class Read final : public Command {
public:
    CLI::App* declare(CLI::App& parent) override {
        CLI::App* command = parent.add_subcommand("read", "Read whole forms: extract every field and recognise it");
        command
            ->add_option("--data", dataDirs_,
                         "Data directory: form definitions and networks (default: the working directory); given more than once, "
                         "each page is read with the form its QR code names, a page without one with the first")
            ->allow_extra_args(false)  // one folder each time it is given: the pages follow
            ->check(CLI::ExistingDirectory);
        addFormatOption(*command, format_);
        addRowSeparatorOption(*command, options_.rowSeparator);
        // The default comes from options_, where jobs is set before this binding, so help can show
        // the real number.
        command
            ->add_option("--jobs", options_.jobs,
                         "Pages read at once, each on a thread of its own (default: the cores this process is given)")
            ->check(CLI::Range(1u, 1024u));
        command->add_flag("--deskew", options_.deskew,
                          "Straighten each page by its registration mark before extracting (adaptive extraction always does)");
        addExtractionOption(*command, options_.extraction);
        addRecognizerOption(*command, options_.recognizer);
        addRuntimeOption(*command, runtime_);
        addContextOption(*command, options_.context,
                         "each field's text chosen as a whole: its words, its rule's pattern and its word list");
        command->add_option("--min-confidence", options_.minConfidence, "Flag characters whose confidence is below this")
            ->capture_default_str()
            ->check(confidenceLevel());
        command->add_option("--keep-images", keepImages_, "Keep the field images here, a folder a page (DIR is made if it is not there)");
        command->add_option("--pages-from", pagesFrom_, "Read the page names from this file, one a line (- for standard input)");
        command->add_flag("--quiet", options_.quiet, "No summary on standard error at the end");
        command->add_option(
            "--db", options_.store,
            "Put the records into this batch store too, for stations to verify: an SQLite file (made if it is not there) or "
            "postgresql://HOST/DATABASE");
        command->add_option("PAGE", pages_, "Scanned pages: TIFF (every page of a multi-page file), PNG, JPEG, HEIF or PDF");
        return command;
    }

    int run(std::ostream& out, std::ostream& errors) override {
        chooseModelRuntime(runtime_);
        // The first --data is the main folder and the rest go to otherDataDirs in the order given:
        // "--data A --data B" gives dataDir from A and one other, B.
        options_.dataDir = dataDirOrWorking(dataDirs_.empty() ? std::string() : dataDirs_[0]);
        options_.dataDirNamed = !dataDirs_.empty();
        for (std::size_t i = 1; i < dataDirs_.size(); ++i) options_.otherDataDirs.push_back(std::filesystem::absolute(dataDirs_[i]));
        options_.format = outputFormatNamed(format_);
        if (!keepImages_.empty() && !makeKeepFolder(keepImages_, errors)) return kUsageError;
        // Set only after the folder is known to exist; made absolute, it no longer depends on the
        // working directory.
        if (!keepImages_.empty()) options_.keepImages = std::filesystem::absolute(keepImages_);
        // Progress is for someone watching a terminal; when standard error goes to a file or a
        // pipe it is turned off.
        options_.progress = isatty(STDERR_FILENO) != 0;
        // The list's names are added after the pages named on the command line, so both are read,
        // in that order.
        if (!pagesFrom_.empty() && !readPageList(pagesFrom_, pages_)) {
            errors << "quillon read: cannot read the page list " << pagesFrom_ << "\n";
            return kUsageError;
        }
        // PAGE is not marked required because --pages-from can supply the pages, so the empty case
        // can be judged only once the list is read.
        if (pages_.empty()) {
            errors << "quillon read: no page to read: name pages or give --pages-from\n";
            return kUsageError;
        }
        return runRead(pages_, options_, out, errors);
    }

private:
    // The lambda changes one default, jobs, and leaves the other fields of ReadCommandOptions at
    // their own.
    ReadCommandOptions options_ = [] {
        ReadCommandOptions defaults;
        defaults.jobs = coresGiven();
        return defaults;
    }();
    std::vector<std::string> pages_, dataDirs_;
    std::string format_ = "jsonl", keepImages_, pagesFrom_;
    // Starts as the runtime already chosen, so run choosing it again changes nothing unless the
    // option was given.
    ModelRuntime runtime_ = chosenModelRuntime();
};

}  // namespace

std::unique_ptr<Command> readCommand() { return std::make_unique<Read>(); }

}  // namespace quillon::cli
