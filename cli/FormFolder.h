#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::cli {

// A form made beside the one a folder holds, then put in its place whole: every file is written
// into a hidden folder of its own inside the form's folder, checked as a batch checks a data
// directory, and only then moved in, together with the removal of the earlier form's files that
// the new form does not make. Until `moveIntoPlace` the earlier form stays as it was; a folder
// the make created is removed again if nothing is moved into it.
class FormFolder {
public:
    // False, with `problem`, when `dir` cannot be made or written into.
    bool open(const std::filesystem::path& dir, std::string& problem);
    ~FormFolder();
    FormFolder() = default;
    FormFolder(const FormFolder&) = delete;
    FormFolder& operator=(const FormFolder&) = delete;

    // Where the new form's files are written.
    const std::filesystem::path& staging() const { return staging_; }
    // What a batch would refuse in the form as written: each problem naming the form's folder, not
    // the staging one. Empty when the form can be read.
    std::vector<std::string> readingProblems() const;
    // Moves the new form in; false, with `problem` and nothing moved, when a file in the way cannot
    // be replaced (a folder of that name, say).
    bool moveIntoPlace(std::string& problem);

private:
    std::filesystem::path dir_, staging_;
    bool createdDir_ = false;
    bool moved_ = false;
};

}  // namespace quillon::cli
