#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "db/bulk_memory.h"
#include "engine/cleanup.h"
#include "engine/value.h"

// Part of the data-access layer under db::Query: where a query keeps the values of the rows it
// read, each row at an address that stays put while more rows are read.

namespace virno::db {

// The values of a query's rows as read, `width` values a row, in blocks of many rows that never
// move, so that a row is known by the address of its first value. Each value is built where it
// stays, straight from what makes it: reading a row writes each value once, with no null to
// fill in first and no value to move in afterwards. The first block is small, for the queries
// that read few rows; each further one is four times the size of the one before, up to a bound,
// so that a read of many rows soon asks for large blocks only (see allocateBulk). Room not yet
// filled costs no memory until it is written.
class RowStore {
  public:
    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    // Drops every row; the rows to come have `width` values.
    void reset(std::size_t width) {
        blocks_.clear();
        width_ = width;
    }

    // A new row whose value i is `valueOf(i)`. When making a value throws, the values made so
    // far are destroyed and the store stays as it was.
    template <typename MakeValue>
    engine::Value* add(MakeValue&& valueOf) {
        Block& block = blockWithRoom();
        engine::Value* row = block.values + block.built;
        std::size_t made = 0;
        engine::onFailure(
            [&] {
                // The placement new takes the returned value as its initialiser: it is built in
                // place, never moved.
                for (; made < width_; ++made)
                    ::new (static_cast<void*>(row + made)) engine::Value(valueOf(made));
            },
            [&] { std::destroy_n(row, made); });
        block.built += width_;
        return row;
    }

    // A new row of nulls.
    engine::Value* addNulls() {
        return add([](std::size_t) { return engine::Value(); });
    }

    std::size_t blockCount() const { return blocks_.size(); }

  private:
    static constexpr std::size_t kFirstBlockRows = 256;
    static constexpr std::size_t kLargestBlockBytes = std::size_t{8} << 20;

    // Room for `capacity` values, of which the first `built` are made.
    struct Block {
        explicit Block(std::size_t capacity)
            : values(BulkAllocator<engine::Value>().allocate(capacity)), capacity(capacity) {}
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
        ~Block() {
            std::destroy_n(values, built);
            BulkAllocator<engine::Value>().deallocate(values, capacity);
        }

        engine::Value* values;
        std::size_t capacity;
        std::size_t built = 0;
    };

    Block& blockWithRoom() {
        if (blocks_.empty() || blocks_.back()->built + width_ > blocks_.back()->capacity)
            blocks_.push_back(std::make_unique<Block>(nextBlockRows() * rowSize()));
        return *blocks_.back();
    }

    // A block holds at least one value: rows without values share the address of its start.
    std::size_t rowSize() const { return std::max<std::size_t>(width_, 1); }

    std::size_t nextBlockRows() const {
        if (blocks_.empty()) return kFirstBlockRows;
        const std::size_t largest =
            std::max(kFirstBlockRows, kLargestBlockBytes / (rowSize() * sizeof(engine::Value)));
        return std::min(blocks_.back()->capacity / rowSize() * 4, largest);
    }

    std::size_t width_ = 0;
    std::vector<std::unique_ptr<Block>> blocks_;
};

}  // namespace virno::db
