// The launcher: the reply rule, where it finds the form reader, and what it deletes afterwards,
// run for real against a stand-in form reader in a folder whose name a shell would misread.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <fstream>
#include <sstream>

#include "Launcher.h"
#include "TempDir.h"

namespace quillon::launcher {
namespace {

namespace fs = std::filesystem;

// The first non-blank character decides: "  Y  " continues, "Nope" stops. Input with no such
// character, empty or only whitespace, counts as a refusal, so a closed standard input never
// starts a run. The 100,000-character replies check that length changes nothing, with or without a
// closing newline.
TEST(LauncherReply, OnlyAWordBeginningWithNStops) {
    const struct {
        std::string input;
        bool continues;
    } cases[] = {
        {"y\n", true},
        {"yes\n", true},
        {"x\n", true},
        {"  Y  \n", true},
        {"no\n", false},
        {"Nope\n", false},
        {"N", false},
        {"", false},
        {" \n\t\n", false},
        {std::string(100000, 'y') + "\n", true},
        {std::string(100000, 'n'), false},
    };
    for (const auto& c : cases) {
        std::istringstream replies(c.input);
        // The size is printed in place of the text because two of the replies are 100,000
        // characters long.
        EXPECT_EQ(operatorContinues(replies), c.continues) << "reply of " << c.input.size() << " characters";
    }
}

TEST(LauncherFindsFormReader, WorkingDirectoryFirstThenBesideTheLauncher) {
    test::TempDir work, installed;
    EXPECT_FALSE(findFormReader(work.path(), installed.path()));
    // Streaming an empty string still creates the file, so an empty file of the right name is
    // enough to be found.
    std::ofstream(installed.path() / formReaderFileName()) << "";
    EXPECT_EQ(findFormReader(work.path(), installed.path()), installed.path() / formReaderFileName());
    std::ofstream(work.path() / formReaderFileName()) << "";
    // Both folders hold the file by now, so only the order of search can decide this result.
    EXPECT_EQ(findFormReader(work.path(), installed.path()), work.path() / formReaderFileName());
}

TEST(LauncherDeletes, OnlyRegularFilesOfThePatternDirectlyInTheFolder) {
    test::TempDir outside, dir;
    const fs::path target = outside.path() / "keep.tif";
    std::ofstream(target) << "not a field image";
    // The first three match Name_*.tif: the star may stand for nothing (Name_.tif) or span a dot
    // (Name_0.tif.tif). The others each miss in one way: no underscore, lower case, a longer
    // extension, another prefix.
    for (const char* name : {"Name_0.tif", "Name_.tif", "Name_0.tif.tif", "Name0.tif", "name_1.tif", "Name_1.tiff", "Pin_0.tif"})
        std::ofstream(dir.path() / name) << "";
    fs::create_symlink(target, dir.path() / "Name_1.tif");
    // A folder whose own name matches, holding a file that matches too: neither may go, which
    // shows that the search does not descend.
    fs::create_directory(dir.path() / "Name_x.tif");
    std::ofstream(dir.path() / "Name_x.tif" / "Name_2.tif") << "";

    std::ostringstream notices;
    deleteFieldImages(dir.path(), {"Name_"}, notices);
    // A link or folder passed over is not reported when other files matched.
    EXPECT_EQ(notices.str(), "");
    for (const char* gone : {"Name_0.tif", "Name_.tif", "Name_0.tif.tif"}) EXPECT_FALSE(fs::exists(dir.path() / gone)) << gone;
    for (const char* kept : {"Name0.tif", "name_1.tif", "Name_1.tiff", "Pin_0.tif", "Name_x.tif/Name_2.tif"})
        EXPECT_TRUE(fs::exists(dir.path() / kept)) << kept;
    // exists() would follow the link to its target; is_symlink() looks at the link itself.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "Name_1.tif"));
    EXPECT_TRUE(fs::exists(target));

    deleteFieldImages(dir.path(), {"Address_"}, notices);
    // The stream was still empty after the first call, so this one line is all that the second
    // call wrote.
    EXPECT_EQ(notices.str(), "Could Not Find " + (dir.path() / "Address_*.tif").string() + "\n");
}

struct LauncherRun {
    // Stays -1 unless the child exited by itself, so death by a signal cannot pass for an exit
    // code.
    int status = -1;
    std::string output;
};

// Runs the copy of vestibule in `scratch` (so that no form reader is installed beside it) in `dir`
// with `reply` on its standard input; standard output and error go to a file in `scratch`.
LauncherRun runVestibule(const fs::path& dir, const std::string& reply, const fs::path& scratch) {
    const fs::path input = scratch / "reply", output = scratch / "output";
    const fs::path vestibule = scratch / "vestibule";
    std::ofstream(input) << reply;
    const pid_t child = fork();
    // The child leaves only through execl or _exit. A plain exit would run the test program's own
    // exit handlers and flush its copied buffers a second time.
    if (child == 0) {
        const int in = open(input.c_str(), O_RDONLY);
        // Truncating matters when one test runs the launcher twice in the same scratch folder: the
        // second output replaces the first.
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
        execl(vestibule.c_str(), "vestibule", static_cast<char*>(nullptr));
        _exit(127);
    }
    LauncherRun run;
    int status = 0;
    // Waiting comes before reading, so that the launcher has finished writing its output.
    waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(output);
    run.output.assign(std::istreambuf_iterator<char>(file), {});
    return run;
}

class LauncherRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A shell given this path unquoted or badly quoted would split it or run the touch,
        // leaving a file named pwned behind.
        dir_ = scratch_.path() / "forms of 'Ann' \"B\" $(touch pwned) `id` ;x";
        fs::create_directory(dir_);
        fs::copy_file(QUILLON_STAND_IN_FORM_READER, dir_ / formReaderFileName());
        fs::copy_file(QUILLON_VESTIBULE, scratch_.path() / "vestibule");
        std::ofstream(scratch_.path() / "outside.tif") << "keep";
        fs::create_symlink(scratch_.path() / "outside.tif", dir_ / "Name_1.tif");
        fs::create_directory(dir_ / "Pin_x.tif");
        // Pin_2.tif is the one file here that the launcher should delete; it is there before the
        // form reader runs.
        for (const char* name : {"Name0.tif", "name_1.tif", "Name_1.tiff", "Pin_2.tif"}) std::ofstream(dir_ / name) << "";
    }
    test::TempDir scratch_;
    fs::path dir_;
};

TEST_F(LauncherRunTest, RunsTheFormReaderThenDeletesItsAddressNameAndPinImages) {
    const LauncherRun run = runVestibule(dir_, "y\n", scratch_.path());
    EXPECT_EQ(run.status, 0);
    // Equality also rules out notices: each of the three patterns found a file to delete.
    EXPECT_EQ(run.output, std::string(kDisclaimer) + "Please wait...");
    EXPECT_TRUE(fs::exists(dir_ / "form-reader-ran"));
    for (const char* gone : {"Address_0.tif", "Address_12.tif", "Name_0.tif", "Pin_5.tif", "Pin_2.tif"})
        EXPECT_FALSE(fs::exists(dir_ / gone)) << gone;
    for (const char* kept : {"Signature_0.tif", "Name0.tif", "name_1.tif", "Name_1.tiff"}) EXPECT_TRUE(fs::exists(dir_ / kept)) << kept;
    EXPECT_TRUE(fs::is_symlink(dir_ / "Name_1.tif"));
    EXPECT_TRUE(fs::is_directory(dir_ / "Pin_x.tif"));
    EXPECT_TRUE(fs::exists(scratch_.path() / "outside.tif"));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    EXPECT_FALSE(fs::exists(scratch_.path() / "pwned"));
}

TEST_F(LauncherRunTest, ANoOrNoReplyAtAllEndsAtOnce) {
    // The empty reply is end of input at once. Both replies can share one folder because neither
    // run may change it.
    for (const char* reply : {"Nope\n", ""}) {
        const LauncherRun run = runVestibule(dir_, reply, scratch_.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, kDisclaimer);
        EXPECT_FALSE(fs::exists(dir_ / "form-reader-ran"));
        EXPECT_TRUE(fs::exists(dir_ / "Pin_2.tif"));
    }
}

TEST_F(LauncherRunTest, WithoutAFormReaderItStillCleansUpAndSaysWhatMatchedNothing) {
    // The launcher runs from the scratch folder, which has no form reader either, so both places
    // searched come up empty.
    fs::remove(dir_ / formReaderFileName());
    const LauncherRun run = runVestibule(dir_, "yes\n", scratch_.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Cannot find the form reader"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Could Not Find " + (dir_ / "Address_*.tif").string()), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir_ / "Pin_2.tif"));
}

}  // namespace
}  // namespace quillon::launcher
