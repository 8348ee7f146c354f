#include "db/bulk_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace virno::db {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this, rounding up to a huge page would waste more than it saves.
constexpr std::size_t kSmallestBulk = kHugePage / 2;

std::size_t hugePagesFor(std::size_t bytes) {
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocateBulk(std::size_t bytes) {
    if (bytes < kSmallestBulk) return ::operator new(bytes);
    const std::size_t size = hugePagesFor(bytes);
    void* memory = std::aligned_alloc(kHugePage, size);
    if (!memory) throw std::bad_alloc();
    // Only a hint: where the kernel has no huge pages to give (or none configured), the block
    // stays on ordinary pages and works the same.
    static_cast<void>(madvise(memory, size, MADV_HUGEPAGE));
    return memory;
}

void releaseBulk(void* memory, std::size_t bytes) noexcept {
    if (bytes < kSmallestBulk)
        ::operator delete(memory, bytes);
    else
        std::free(memory);
}

}  // namespace virno::db
