#include "CCascadeSelectorCellData.h"

bool CCascadeSelectorCellData::enumerateDataUsingBlock(const Block& block) {
    auto self = weak_from_this().lock();
    if (!self || !block) return false;
    return walk(self, block);
}

bool CCascadeSelectorCellData::walk(const Ptr& node, const Block& block) {
    bool stop = false;
    block(node, &stop);
    if (stop) return true;
    // The count is read again before each step: the block may change the children.
    for (size_t i = 0; i < node->m_children.size(); ++i) {
        const Ptr child = node->m_children[i];
        if (child && walk(child, block)) return true;
    }
    return false;
}
