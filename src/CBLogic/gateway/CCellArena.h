#pragma once
// Makes the objects of many result rows (the rows and their cells) out of shared blocks of
// memory instead of one heap allocation each: a select of 100,000 rows of ten columns
// otherwise spends most of its time allocating and freeing a million small objects one by
// one.
//
// Every object is an ordinary shared_ptr (shared_from_this works, and it may be kept, passed
// on and released on any thread). Its memory is part of a block that goes when the last
// object made in it goes; a block holds some 64 KiB, so an object kept beyond its result keeps
// that much. One arena is used by one thread at a time.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

class CCellArena {
public:
    // The bytes of one block, and the most one object may take of it (larger objects get
    // memory of their own).
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kLargestObject = 1024;

    // A run of memory that objects are carved from, front to back.
    struct Block {
        explicit Block(size_t bytes) : bytes(new std::byte[bytes]), size(bytes) {}
        // Memory for `count` bytes aligned to `align`, or nullptr when the rest is too short.
        void* take(size_t count, size_t align);
        bool holds(const void* pointer) const {
            const auto* at = static_cast<const std::byte*>(pointer);
            return at >= bytes.get() && at < bytes.get() + size;
        }
        std::unique_ptr<std::byte[]> bytes;
        size_t size;
        size_t used = 0;
    };

    // The allocator that the objects' shared_ptr control blocks keep: it holds the block
    // alive and never frees a part of it.
    template <class T>
    class Allocator {
    public:
        using value_type = T;
        explicit Allocator(std::shared_ptr<Block> block) : m_block(std::move(block)) {}
        template <class U>
        Allocator(const Allocator<U>& other) : m_block(other.block()) {}

        T* allocate(size_t count) {
            if (void* at = m_block->take(count * sizeof(T), alignof(T))) return static_cast<T*>(at);
            return static_cast<T*>(::operator new(count * sizeof(T)));
        }
        void deallocate(T* pointer, size_t) noexcept {
            if (!m_block->holds(pointer)) ::operator delete(pointer);
        }
        const std::shared_ptr<Block>& block() const { return m_block; }
        template <class U>
        bool operator==(const Allocator<U>& other) const {
            return m_block == other.block();
        }

    private:
        std::shared_ptr<Block> m_block;
    };

    CCellArena() = default;
    CCellArena(const CCellArena&) = delete;
    CCellArena& operator=(const CCellArena&) = delete;

    // A new T made from the arguments, in the current block.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        static_assert(sizeof(T) + 64 <= kLargestObject, "too large for the arena");
        return std::allocate_shared<T>(Allocator<T>(blockWithRoom()), std::forward<Args>(args)...);
    }

private:
    // The current block, or a new one when the current one has less than kLargestObject left.
    const std::shared_ptr<Block>& blockWithRoom();

    std::shared_ptr<Block> m_block;
};
