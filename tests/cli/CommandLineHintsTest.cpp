// The mistakes a new user is likely to make at the command line, each answered by a line that
// says what to do: run as the user would, through the programs themselves.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <algorithm>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "QuietCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;

// Splits a file into lines without their line ends. An empty line is kept as an empty string, a
// last line without a line end still counts, and a file that cannot be opened gives no lines.
std::vector<std::string> linesOf(const std::string& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The status is the exit code, or -1 if the shell that ran the command did not exit normally.
struct ProgramRun {
    int status = -1;
    std::vector<std::string> out, errors;
};

// `command` in the folder `dir`, without a display.
ProgramRun runIn(const fs::path& dir, const std::string& command) {
    // Both files lie in the folder the program runs in, and the shell creates them before the
    // program starts. The paths are used after the cd, so `dir` must be absolute; it must also
    // hold no single quote, which would end the quoting.
    const std::string out = (dir / "out.txt").string(), errors = (dir / "errors.txt").string();
    // The display variables are removed for this command alone, so the result is the same on a
    // desktop as on a build machine. As env starts the command, it has to be a single program with
    // its arguments, not a pipeline.
    const int status = std::system(("cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + command +
                                    " > '" + out + "' 2> '" + errors + "'")
                                       .c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, linesOf(out), linesOf(errors)};
}

// One row of the table below: how to prepare the folder, what to run there, and the exit status
// and line that must come back. An empty setUp leaves the folder bare.
struct Mistake {
    const char* what;
    std::function<void(const fs::path&)> setUp;  // in the working directory; its form, if any, in ./form
    std::string command;                         // {page} and {dir} stand for a kit page and the working directory
    int status;
    bool onStandardOutput;
    std::string expected;  // a whole line; {dir} as above
};

std::string filledIn(std::string text, const fs::path& dir) {
    // Replaces each placeholder wherever it occurs, {page} before {dir}. With /tmp/a as the
    // folder, "{dir}/form/ImageFile.txt" becomes "/tmp/a/form/ImageFile.txt". Other braces, as in
    // {adaptive,classic}, stay as they are. A value must not contain its own placeholder, or the
    // inner loop would not end.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{page}", test::kitPage(1).string()}, {"{dir}", dir.string()}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    return text;
}

// Copies the kit's data files into ./form, so a row can spoil one of them without touching the kit
// itself.
void formOf(const fs::path& dir) {
    fs::create_directory(dir / "form");
    test::copyDataFiles(test::kKit, dir / "form");
}

// The sample form with one of its files written over with `text`.
std::function<void(const fs::path&)> formWith(const std::string& file, const std::string& text) {
    // The strings are captured by copy because the function runs long after formWith has returned.
    // The stream replaces the file's content, or creates the file if the kit has none of that
    // name, and closes at the end of the statement, so the text is on disk before the program
    // starts.
    return [=](const fs::path& dir) {
        formOf(dir);
        std::ofstream(dir / "form" / file) << text;
    };
}

// Must stay above kMistakes, whose rows are built from it: within one source file such objects are
// initialized in the order they are defined.
const std::string kQuillon = QUILLON_PROGRAM;

// The expected text is compared as a whole line, so a reworded message in a program has to be
// changed here too. Status is part of each answer: the same missing definitions end read with 2
// and extract with 1, while a keep folder that had to be made is only reported and ends with 0.
// The window's rows are built only when QUILLON_GUI_PROGRAM is defined.
const std::vector<Mistake> kMistakes{
    {"no --data outside a data directory", nullptr, kQuillon + " read {page}", 2, false,
     "quillon read: the working directory {dir} holds no form's definitions (no roifile.txt): give --data DIR to name the folder "
     "that defines the form (data/form-0420 for the sample form)"},
    {"extract likewise", nullptr, kQuillon + " extract {page}", 1, false,
     "quillon extract: the working directory {dir} holds no form's definitions (no roifile.txt): give --data DIR to name the "
     "folder that defines the form (data/form-0420 for the sample form)"},
    {"an option one letter short", formOf, kQuillon + " read --data form --keep-image . {page}", 2, false,
     "quillon read: unknown option --keep-image: did you mean --keep-images? (quillon read --help lists its options)"},
    {"an option misspelt", formOf, kQuillon + " read --data form --min-confidance 0.8 {page}", 2, false,
     "quillon read: unknown option --min-confidance: did you mean --min-confidence? (quillon read --help lists its options)"},
    {"an option like none", formOf, kQuillon + " read --data form --colour {page}", 2, false,
     "quillon read: unknown option --colour (quillon read --help lists its options)"},
    {"a choice given by a number rather than its name", formOf, kQuillon + " read --data form --extraction 0 {page}", 2, false,
     "--extraction: 0 not in {adaptive,classic}"},
    {"a keep folder not made yet", formOf, kQuillon + " read --quiet --data form --keep-images images/new {page}", 0, false,
     "quillon read: made the folder images/new for the field images"},
    {"a keep folder that is a file", formWith("notes.txt", "x"), kQuillon + " read --data form --keep-images form/notes.txt {page}", 2,
     false, "quillon read: --keep-images form/notes.txt is not a folder"},
    {"a program option misspelt", nullptr, kQuillon + " --verison", 2, false,
     "quillon: unknown option --verison: did you mean --version? (quillon --help lists the commands)"},
    {"ImageFile.txt without two of its lines", formWith("ImageFile.txt", "Name 1 0\n"), kQuillon + " read --data form {page}", 2, false,
     "quillon read: {dir}/form/ImageFile.txt: the box fields Address and Pin have no line; each box field has one: its name, its "
     "kind (0 digits, 1 letters, 2 letters and digits) and its script (0 English, 1 Bangla, 2 Devanagari), as in \"Name 1 0\""},
    {"a box file written as text", formWith("Boxes_0420.txt", "10 413 865 460 916\n"), kQuillon + " read --data form {page}", 2, false,
     "quillon read: {dir}/form/Boxes_0420.txt holds text, but Boxes_0420.txt is binary: 4-byte little-endian counts and corners; "
     "quillon form make writes it"},
#ifdef QUILLON_GUI_PROGRAM
    {"the window's usage without a display", nullptr, std::string(QUILLON_GUI_PROGRAM) + " --help", 0, true,
     "Usage: GUI [DOCUMENT | --verify RESULTS_FILE | --verify --db STORE [--station NAME]]"},
    {"the window's version without a display", nullptr, std::string(QUILLON_GUI_PROGRAM) + " --version", 0, true, "GUI " QUILLON_VERSION},
    {"the window without a display", nullptr, QUILLON_GUI_PROGRAM, 1, false,
     "GUI: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); quillon reads pages without one"},
#endif
};

TEST(CommandLineHints, EachLikelyMistakeIsAnsweredOnceWithWhatToDo) {
    for (const Mistake& mistake : kMistakes) {
        SCOPED_TRACE(mistake.what);
        test::TempDir dir;
        // Resolves symbolic links in the temporary path. Some messages name the working directory,
        // and a process that asks the system for it gets the resolved path, which {dir} has to
        // match.
        const fs::path work = fs::canonical(dir.path());
        if (mistake.setUp) mistake.setUp(work);
        const ProgramRun run = runIn(work, filledIn(mistake.command, work));
        EXPECT_EQ(run.status, mistake.status);
        const std::vector<std::string>& said = mistake.onStandardOutput ? run.out : run.errors;
        const std::string expected = filledIn(mistake.expected, work);
        // Exactly one equal line is required: a missing answer gives 0 and a repeated one 2, and
        // both fail. A line that merely contains the expected text does not count. On failure the
        // first line actually said is shown.
        EXPECT_EQ(std::count(said.begin(), said.end(), expected), 1) << "said instead:\n"
                                                                     << (said.empty() ? std::string("nothing") : said.front());
        // No line on standard error may appear twice, not just the expected one. This holds as
        // well for rows whose answer goes to standard output.
        for (std::size_t i = 0; i < run.errors.size(); ++i)
            EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), run.errors[i]), 1) << "said twice: " << run.errors[i];
    }
}

// inspect takes a page as read takes it: a black-and-white page's black is ink, a page of another
// resolution is brought to the form's, so both find one mark.
TEST(CommandLineHints, InspectFindsTheMarkReadFinds) {
    test::TempDir dir;
    const fs::path work = fs::canonical(dir.path());
    const std::string page = test::kitPage(1).string();
    // Three variants of one kit page are made with ImageMagick: two-level pixels packed as Group
    // 4, the same threshold stored uncompressed at 8 bits, and the page resampled to 200 pixels
    // per inch, which changes its size in pixels. A failed conversion stops the test, since the
    // programs would have nothing to read.
    ASSERT_EQ(test::runQuietly("convert '" + page + "' -threshold 75% -compress Group4 '" + (work / "g4.tif").string() + "'"), 0);
    ASSERT_EQ(test::runQuietly("convert '" + page + "' -threshold 75% -depth 8 -compress None '" + (work / "bi-level.tif").string() + "'"),
              0);
    ASSERT_EQ(test::runQuietly("convert '" + page + "' -units PixelsPerInch -resample 200 '" + (work / "at-200-dpi.tif").string() + "'"),
              0);
    for (const char* name : {"g4.tif", "bi-level.tif", "at-200-dpi.tif"}) {
        SCOPED_TRACE(name);
        const ProgramRun inspected = runIn(work, kQuillon + " inspect " + name);
        // This run writes over the out.txt and errors.txt of the one before, whose lines are
        // already held in `inspected`. Only read is given the form's folder.
        const ProgramRun read = runIn(work, kQuillon + " read --quiet --data '" + test::kKit.string() + "' " + name);
        ASSERT_EQ(inspected.status, 0);
        ASSERT_EQ(read.status, 0);
        // The first line of output must be a complete JSON document for both programs. With no
        // output at all, at(0) throws and the test fails.
        const nlohmann::json inspection = nlohmann::json::parse(inspected.out.at(0)), record = nlohmann::json::parse(read.out.at(0));
        for (const char* key : {"x", "y", "armH", "armV"}) EXPECT_EQ(inspection["mark"][key], record["mark"][key]) << key;
        // Equal values alone could also mean that both programs failed to find the mark in the
        // same way, so the arm must have a real length too.
        EXPECT_GT(inspection["mark"]["armH"], 300);
    }
}

}  // namespace
}  // namespace quillon::cli
