#pragma once

#include <filesystem>
#include <string>

namespace quillon::test {

// A fresh folder for one test, removed with everything in it when the test ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The folder of the test data that ships with the sources.
std::filesystem::path testDataDir();

// Copies the files of a data directory (following its links to the networks) into `to`, but not
// its pages: the definition files and networks a test reads a form with.
void copyDataFiles(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quillon::test
