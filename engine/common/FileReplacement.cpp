#include "common/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>

namespace quillon {

std::string replaceFileContents(const std::string& name, std::string_view bytes, Durability durability) {
    static std::atomic<unsigned> serial{0};
    static const unsigned salt = std::random_device{}();
    const std::filesystem::path target(name);
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about a chain of + on strings.
    std::string partName = ".";
    partName += target.filename().string();
    partName += '.';
    partName += std::to_string(salt);
    partName += '-';
    partName += std::to_string(serial++);
    partName += ".part";
    const std::filesystem::path part = target.parent_path() / partName;
    std::FILE* file = std::fopen(part.string().c_str(), "wbx");
    if (!file) return kCannotCreateFile;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The new contents keep the permissions the file had: one made read-only for others stays so.
    struct stat before {};
    if (written && ::lstat(name.c_str(), &before) == 0 && S_ISREG(before.st_mode))
        written = ::fchmod(fileno(file), before.st_mode & 07777) == 0;
    if (written && durability == Durability::PowerCut) written = std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) std::filesystem::rename(part, target, error);
    if (!written || !closed || error) {
        std::filesystem::remove(part, error);
        return written && closed ? kCannotCreateFile : "writing failed (is the disk full?)";
    }
    return {};
}

}  // namespace quillon
