#pragma once

#include <cstddef>

namespace quillon::test {

// Watches the global allocator while it lives and remembers the largest single request, so a
// test can show that a small hostile file never makes the reader reserve a lot of memory.
class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    std::size_t bytes() const;
};

}  // namespace quillon::test
