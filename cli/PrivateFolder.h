#pragma once

#include <filesystem>
#include <string>

namespace quillon::cli {

// A new folder in the temporary directory that only this user can enter, removed with
// everything in it when the object goes. Throws when none can be made.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace quillon::cli
