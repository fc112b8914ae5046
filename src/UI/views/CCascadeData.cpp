/*
 * Walks the choice tree depth-first in pre-order through one recursive helper. Finding the
 * selection is such a walk that stops at the first selected node.
 */
#include "CCascadeData.h"

CCascadeData::Node CCascadeData::curSelectedCellData() const {
    Node found;
    enumerateObjectsUsingBlock([&](const Node& node, unsigned, unsigned, bool* stop) {
        if (!node->selected()) return;
        found = node;
        *stop = true;
    });
    return found;
}

void CCascadeData::enumerateObjectsUsingBlock(const Block& block) const {
    enumerateData(rootData(), 0, 0, block);
}

bool CCascadeData::enumerateData(const Node& node, unsigned level, unsigned index,
                                 const Block& block) const {
    if (!node || !block) return false;
    bool stop = false;
    block(node, level, index, &stop);
    // A stop anywhere ends the whole walk, because true returns up through every enclosing loop.
    if (stop) return true;
    // The count is read again before each step: the block may change the children.
    for (size_t i = 0; i < node->children().size(); ++i) {
        const Node child = node->children()[i];
        // Null children are skipped but keep their index, so later siblings still get their real
        // positions.
        if (child && enumerateData(child, level + 1, static_cast<unsigned>(i), block)) return true;
    }
    return false;
}
