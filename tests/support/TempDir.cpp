/*
 * Makes uniquely named temporary folders that delete themselves, and copies flat data folders.
 */
#include "TempDir.h"

#include <atomic>
#include <random>
#include <stdexcept>

namespace quillon::test {

TempDir::TempDir() {
    static std::atomic<unsigned> serial{0};
    std::random_device seed;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The serial tells the folders of one process apart, the random number those of processes
        // running at once.
        path_ = base / ("quillon-test-" + std::to_string(seed()) + "-" + std::to_string(serial++));
        // False means the name is taken, so another is tried; other errors throw.
        if (std::filesystem::create_directory(path_)) return;
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // A destructor must not throw, so a failed removal passes silently.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path testDataDir() { return QUILLON_TEST_DATA_DIR; }

void copyDataFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    // A link to a file counts as a regular file; subfolders are skipped.
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(from))
        if (entry.is_regular_file() && entry.path().extension() != ".tif")
            std::filesystem::copy_file(entry.path(), to / entry.path().filename());
}

}  // namespace quillon::test
