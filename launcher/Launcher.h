#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::launcher {

// The disclaimer and its prompt, written without a line end after it.
extern const std::string_view kDisclaimer;

// Reads the operator's reply word. A word beginning with n or N is a no, and so is the end of
// input before any word; every other word is a yes.
bool operatorContinues(std::istream& replies);

// The form reader's file name on this system ("GUI", or "GUI.exe" on Windows).
std::string formReaderFileName();

// Where the form reader is: in the working directory if it is there, otherwise beside the
// launcher itself.
std::optional<std::filesystem::path> findFormReader(const std::filesystem::path& workDir, const std::filesystem::path& launcherDir);

// Starts `program` in the current working directory, with no arguments and without a shell, and
// waits for it to end. False, with the reason on `errors`, if it could not be started.
bool runAndWait(const std::filesystem::path& program, std::ostream& errors);

// The field image patterns deleted after the form reader has ended, in order.
struct FieldImagePattern {
    std::string_view prefix;  // the pattern is prefix + "*" + ".tif"
};
inline constexpr FieldImagePattern kDeletedFieldImages[] = {{"Address_"}, {"Name_"}, {"Pin_"}};

// Deletes the regular files directly in `dir` whose names begin with the pattern's prefix and end
// in ".tif": no symbolic link is followed or removed, no directory entered. A pattern that
// matched nothing, or a file that could not be deleted, is reported on `notices`.
void deleteFieldImages(const std::filesystem::path& dir, const FieldImagePattern& pattern, std::ostream& notices);

}  // namespace quillon::launcher
