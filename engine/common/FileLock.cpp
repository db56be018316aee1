/*
 * Takes a non-blocking flock on a hidden file beside the guarded one and ties it to an open
 * descriptor. Ownership of that descriptor moves with the object, and -1 marks an object that owns
 * none.
 */
#include "common/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillon {

// For "/data/a.tif" this gives "/data/.a.tif.lock", in the same folder.
std::filesystem::path FileLock::lockFileOf(const std::filesystem::path& guarded) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "." + a string.
    std::string name = ".";
    name += guarded.filename().string();
    name += ".lock";
    return guarded.parent_path() / name;
}

std::optional<FileLock> FileLock::tryTake(const std::filesystem::path& guarded, std::string& problem) {
    const std::filesystem::path lockFile = lockFileOf(guarded);
    const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        problem = "its lock file " + lockFile.string() + " cannot be made: " + std::strerror(errno);
        return std::nullopt;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        problem = error == EWOULDBLOCK ? "another window or program is working on it (it holds " + lockFile.string() + ")"
                                       : "it cannot be locked: " + std::string(std::strerror(error));
        return std::nullopt;
    }
    return FileLock(descriptor);
}

// The source is set to -1 so that its destructor does not close the descriptor now owned here.
FileLock::FileLock(FileLock&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // Any lock already held is released before the other is taken over.
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

FileLock::~FileLock() {
    if (descriptor_ >= 0) ::close(descriptor_);  // closing lets the lock go
}

}  // namespace quillon
