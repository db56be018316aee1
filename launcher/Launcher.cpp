/*
 * Supplies the launcher's steps as functions that share no changing state and take their folders
 * and streams from the caller. main fixes the order: ask the operator, find the form reader, run
 * it to its end, then delete images once per pattern. The deletion has to come after the wait,
 * because images written later would stay behind. A failed start, folder listing or deletion
 * becomes a line on the caller's stream.
 */
#include "Launcher.h"

#include <istream>
#include <ostream>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace quillon::launcher {

namespace fs = std::filesystem;

const std::string_view kDisclaimer =
    "Public distribution of this demo software\ncarry NO guarantee/warranty...\n"
    "One has to run this software at his/her own risk only\n\n\nContinue (y/n)...";

bool operatorContinues(std::istream& replies) {
    std::string word;
    // Leading blanks and empty lines are skipped, and success means at least one character, so
    // front() below is valid. "Nope" is a no, "xyz" a yes.
    if (!(replies >> word)) return false;
    return word.front() != 'n' && word.front() != 'N';
}

std::string formReaderFileName() {
#ifdef _WIN32
    return "GUI.exe";
#else
    return "GUI";
#endif
}

std::optional<fs::path> findFormReader(const fs::path& workDir, const fs::path& launcherDir) {
    for (const fs::path& dir : {workDir, launcherDir}) {
        // With an error code, an absent file gives false instead of an exception, and the search
        // moves on.
        std::error_code error;
        const fs::path candidate = dir / formReaderFileName();
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

bool runAndWait(const fs::path& program, std::ostream& errors) {
#ifdef _WIN32
    const std::wstring path = program.wstring();
    const wchar_t* argv[] = {path.c_str(), nullptr};
    if (_wspawnv(_P_WAIT, path.c_str(), argv) == -1) {
        errors << "Cannot start " << program.string() << "\n";
        return false;
    }
    return true;
#else
    std::string path = program.string();
    char* argv[] = {path.data(), nullptr};
    pid_t child = 0;
    if (const int failure = posix_spawn(&child, path.c_str(), nullptr, nullptr, argv, environ); failure != 0) {
        errors << "Cannot start " << path << ": " << std::generic_category().message(failure) << "\n";
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR, so it is repeated. The child's own exit status
    // does not affect the result.
    while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
    }
    return true;
#endif
}

namespace {

bool matches(const std::string& name, std::string_view prefix) {
    constexpr std::string_view suffix = ".tif";
    // The length test keeps prefix and suffix from sharing characters. "Pin_.tif" has 8 = 4 + 4
    // and matches.
    return name.size() >= prefix.size() + suffix.size() && name.starts_with(prefix) && name.ends_with(suffix);
}

}  // namespace

void deleteFieldImages(const fs::path& dir, const FieldImagePattern& pattern, std::ostream& notices) {
    // Paths are collected first, since removing files during the walk may change what the iterator
    // shows.
    std::vector<fs::path> doomed;
    std::error_code error;
    for (fs::directory_iterator entry(dir, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code statusError;
        if (!entry->is_regular_file(statusError) || entry->is_symlink(statusError)) continue;
        if (matches(entry->path().filename().string(), pattern.prefix)) doomed.push_back(entry->path());
    }
    const fs::path shownPattern = dir / (std::string(pattern.prefix) + "*.tif");
    // A listing that broke off deletes nothing, not even the matches already found.
    if (error) {
        notices << "Cannot read the folder " << dir.string() << ": " << error.message() << "\n";
        return;
    }
    if (doomed.empty()) {
        notices << "Could Not Find " << shownPattern.string() << "\n";
        return;
    }
    for (const fs::path& file : doomed)
        if (!fs::remove(file, error) && error) notices << "Cannot delete " << file.string() << ": " << error.message() << "\n";
}

}  // namespace quillon::launcher
