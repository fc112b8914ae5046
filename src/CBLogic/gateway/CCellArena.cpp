/*
 * Carves aligned runs of bytes from a block, and swaps in a fresh block once less than
 * kLargestObject bytes remain in the current one.
 */
#include "CCellArena.h"

#include <cstdint>

void* CCellArena::Block::take(size_t count, size_t align) {
    const auto base = reinterpret_cast<uintptr_t>(bytes.get());
    // Rounds base+used up to a multiple of align and turns it back into an offset: an address
    // ending at 1001 with align 8 gives 1008.
    const size_t at = ((base + used + align - 1) & ~(uintptr_t{align} - 1)) - base;
    if (at > size || count > size - at) return nullptr;
    used = at + count;
    return bytes.get() + at;
}

const std::shared_ptr<CCellArena::Block>& CCellArena::blockWithRoom() {
    if (!m_block || m_block->size - m_block->used < kLargestObject) {
        m_block = std::make_shared<Block>(kBlockBytes);
    }
    return m_block;
}
