#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace quillon {

// An exclusive advisory lock, held while the object lives, on a lock file beside the file it
// guards (".NAME.lock"), so that two processes that take it never work on that file at once. The
// lock file stays; a lock held by a process ends with the process, whatever ends it.
class FileLock {
public:
    // Takes the lock on `guarded` at once, or nothing with `problem` saying why: another process
    // holds it, or the lock file cannot be made (it is never followed through a link).
    static std::optional<FileLock> tryTake(const std::filesystem::path& guarded, std::string& problem);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    static std::filesystem::path lockFileOf(const std::filesystem::path& guarded);

private:
    explicit FileLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

}  // namespace quillon
