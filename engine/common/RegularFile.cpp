#include "common/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillon {

RegularFile::RegularFile(const std::string& path) {
    // Non-blocking, so that a FIFO is opened at once and then refused rather than waited on.
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor_ < 0) return;
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return;
    size_ = static_cast<std::uint64_t>(status.st_size);
    isOpen_ = true;
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

bool RegularFile::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    if (!isOpen_ || offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<char*>(dst);
    while (count > 0) {
        const ssize_t got = ::pread(descriptor_, bytes, count, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool isRegularFile(const std::string& path) { return RegularFile(path).isOpen(); }

}  // namespace quillon
