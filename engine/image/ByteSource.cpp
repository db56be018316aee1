/*
 * Serves reads from a buffer after checking their range, or passes them on to the opened file.
 */
#include "image/ByteSource.h"

#include <cstring>

namespace quillon {

bool MemoryByteSource::readAt(std::uint64_t offset, void* dst, std::size_t count) {
    if (!contains(offset, count)) return false;
    // An empty buffer may have a null pointer, which memcpy must not be given even for no bytes.
    if (count > 0) std::memcpy(dst, bytes_.data() + offset, count);
    return true;
}

bool FileByteSource::readAt(std::uint64_t offset, void* dst, std::size_t count) { return file_.readAt(offset, dst, count); }

}  // namespace quillon
