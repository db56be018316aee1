/*
 * Opens a path, accepts it only when the descriptor turns out to be a regular file, and reads from
 * it at given offsets. The platform's calls are wrapped in four functions, so the class itself is
 * the same everywhere. The size is taken once, on opening, and later reads are checked against it.
 */
#include "common/RegularFile.h"

#include <cerrno>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quillon {

namespace {

#ifdef _WIN32
// Windows has no FIFOs to block on, and no pread: a read seeks first.
int openForReading(const std::string& path) { return ::_open(path.c_str(), _O_RDONLY | _O_BINARY); }
bool regularSize(int descriptor, std::uint64_t& size) {
    struct _stat64 status {};
    if (::_fstat64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}
// This moves the descriptor's file position, so two reads on one descriptor must not overlap in
// time; pread below leaves the position alone.
long long readSome(int descriptor, char* bytes, std::size_t count, std::uint64_t offset) {
    if (::_lseeki64(descriptor, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    return ::_read(descriptor, bytes, static_cast<unsigned>(count));
}
void closeDescriptor(int descriptor) { ::_close(descriptor); }
#else
// Non-blocking, so that a FIFO is opened at once and then refused rather than waited on.
int openForReading(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
bool regularSize(int descriptor, std::uint64_t& size) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}
long long readSome(int descriptor, char* bytes, std::size_t count, std::uint64_t offset) {
    ssize_t got = 0;
    do got = ::pread(descriptor, bytes, count, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}
void closeDescriptor(int descriptor) { ::close(descriptor); }
#endif

}  // namespace

RegularFile::RegularFile(const std::string& path) {
    descriptor_ = openForReading(path);
    // A refused file keeps its descriptor until the destructor, which therefore tests descriptor_
    // and not isOpen_.
    isOpen_ = descriptor_ >= 0 && regularSize(descriptor_, size_);
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0) closeDescriptor(descriptor_);
}

bool RegularFile::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    // The order keeps size_ - offset from wrapping. With a size of 10 and an offset of 8, a count
    // of 3 is refused and 2 is read.
    if (!isOpen_ || offset > size_ || count > size_ - offset) return false;
    auto* bytes = static_cast<char*>(dst);
    while (count > 0) {
        const long long got = readSome(descriptor_, bytes, count, offset);
        // Fewer bytes than asked for is normal and the loop goes on; 0 means the file ended before
        // the size taken on opening.
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace quillon
