#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quillon {

// A file opened for reading only when it is a regular file. A FIFO, a device or a folder is
// refused without waiting on it: opening a FIFO for reading would otherwise block until someone
// writes to it.
class RegularFile {
public:
    explicit RegularFile(const std::string& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return isOpen_; }
    std::uint64_t size() const { return size_; }
    // Reads exactly `count` bytes at `offset`; false when the file holds fewer.
    bool readAt(std::uint64_t offset, void* dst, std::size_t count);

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
    bool isOpen_ = false;
};

}  // namespace quillon
