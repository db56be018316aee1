#include "image/ByteSource.h"

#include <cstring>
#include <filesystem>

namespace quillon {

bool MemoryByteSource::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    if (!contains(offset, count)) return false;
    if (count > 0) std::memcpy(dst, bytes_.data() + offset, count);
    return true;
}

FileByteSource::FileByteSource(const std::string& path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) return;  // a folder opens, but reads nothing
    stream_.open(path, std::ios::binary);
    if (!stream_) return;
    stream_.seekg(0, std::ios::end);
    const std::streamoff end = stream_.tellg();
    if (!stream_ || end < 0) return;
    size_ = static_cast<std::uint64_t>(end);
    isOpen_ = true;
}

bool FileByteSource::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    if (!isOpen_ || !contains(offset, count)) return false;
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(static_cast<char*>(dst), static_cast<std::streamsize>(count));
    return stream_.gcount() == static_cast<std::streamsize>(count);
}

}  // namespace quillon
