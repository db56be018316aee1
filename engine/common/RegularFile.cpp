#include "common/RegularFile.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace quillon {

#ifdef _WIN32
// Windows has neither FIFOs to block on nor pread: the file is read at its offset under a seek.
namespace {
int openForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
long long readAtOffset(int descriptor, char* bytes, std::size_t count, std::uint64_t offset) {
    if (::_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    return ::_read(descriptor, bytes, static_cast<unsigned>(count));
}
}  // namespace

RegularFile::RegularFile(const std::string& path) {
    descriptor_ = openForReading(path);
    if (descriptor_ < 0) return;
    struct _stat64 status {};
    if (::_fstat64(descriptor_, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return;
    size_ = static_cast<std::uint64_t>(status.st_size);
    isOpen_ = true;
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) ::_close(descriptor_);
}

bool RegularFile::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    if (!isOpen_ || offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<char*>(dst);
    while (count > 0) {
        const long long got = readAtOffset(descriptor_, bytes, count, offset);
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}
#else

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

#endif

}  // namespace quillon
