/*
 * Makes a randomly named folder under the temporary directory and ties its life to the object.
 */
#include "PrivateFolder.h"

#include <random>
#include <stdexcept>

namespace quillon::cli {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    const fs::path parent = fs::temp_directory_path();
    // A failed attempt leaves path_ empty, so another number is tried, at most 100 times.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        const fs::path candidate = parent / (prefix + std::to_string(random()));
        std::error_code error;
        // create_directory fails on a name that exists, so nobody else's folder is taken over.
        if (fs::create_directory(candidate, error)) {
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            path_ = candidate;
        }
    }
    if (path_.empty()) throw std::runtime_error("cannot make a private folder in " + parent.string());
}

PrivateFolder::~PrivateFolder() {
    // With an error code remove_all reports a failed removal there instead of throwing a
    // filesystem error out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

}  // namespace quillon::cli
