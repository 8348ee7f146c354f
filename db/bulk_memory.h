#pragma once

#include <cstddef>

// Part of the data-access layer (db/), under the queries: the memory that the row store
// (row_store.h) takes its large blocks of values from.

namespace virno::db {

// Memory for the large arrays that a full read of a result fills at once. From 1 MiB on, a block
// takes whole 2 MiB pages, aligned, and is offered to the kernel for transparent huge pages:
// filling it then costs one page fault per 2 MiB instead of one per 4 KiB, which on a read of
// many rows weighs more than the copying of the values itself. Smaller blocks come from the
// ordinary heap.
void* allocateBulk(std::size_t bytes);
// `bytes` is the size given to allocateBulk.
void releaseBulk(void* memory, std::size_t bytes) noexcept;

// allocateBulk for the standard containers.
template <typename T>
struct BulkAllocator {
    using value_type = T;

    BulkAllocator() = default;
    template <typename U>
    BulkAllocator(const BulkAllocator<U>&) {}

    T* allocate(std::size_t n) { return static_cast<T*>(allocateBulk(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { releaseBulk(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const BulkAllocator<U>&) const {
        return true;
    }
};

}  // namespace virno::db
