#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "common/RegularFile.h"

namespace quillon {

// Random access to the bytes of a file or of a buffer. Every read states its range, and a range
// that does not lie wholly inside the source is refused, so no offset taken from a file can make
// us read outside it.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills dst with count bytes from offset; false if they are not all there.
    virtual bool readAt(std::uint64_t offset, void* dst, std::size_t count) = 0;

    bool contains(std::uint64_t offset, std::uint64_t count) const { return offset <= size() && count <= size() - offset; }
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool readAt(std::uint64_t offset, void* dst, std::size_t count) override;

private:
    std::span<const std::uint8_t> bytes_;
};

class FileByteSource : public ByteSource {
public:
    // Opens a regular file for reading; isOpen() tells whether that worked.
    explicit FileByteSource(const std::string& path) : file_(path) {}
    bool isOpen() const { return file_.isOpen(); }
    std::uint64_t size() const override { return file_.size(); }
    bool readAt(std::uint64_t offset, void* dst, std::size_t count) override;

private:
    RegularFile file_;
};

}  // namespace quillon
