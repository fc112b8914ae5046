#pragma once
// A drill-down choice tree with the way its leaves are chosen. The tree does not own its
// root: whoever builds the nodes keeps them; once they are released the tree reads as
// empty (no root, nothing walked, nothing chosen).

#include <functional>
#include <memory>

#include "CCascadeSelectorCellData.h"

// How a tree's choice is made and confirmed.
enum CascadeOperateType : int {
    // Confirmed by tapping a single-choice leaf.
    CascadeOperateTypeSingle = 0,
    // Any other value: confirmed with the chooser's confirm bar.
    CascadeOperateTypeMultiple = 1,
};

class CCascadeData {
public:
    using Node = CCascadeSelectorCellData::Ptr;
    // Called with each node, its depth, its position among its parent's children and a
    // stop flag the block may set to end the walk.
    using Block = std::function<void(const Node& node, unsigned level, unsigned index, bool* stop)>;

    // The root is never shown as a row: its children form the first level and its title
    // is the first title of the path.
    Node rootData() const { return m_rootData.lock(); }
    void setRootData(const Node& root) { m_rootData = root; }
    int operateType() const { return m_operateType; }
    void setOperateType(int type) { m_operateType = type; }

    // The first node, in pre-order from the root (the root included), that is selected;
    // none when no node is.
    Node curSelectedCellData() const;

    // The walk of enumerateData from the root, at level 0 and index 0.
    void enumerateObjectsUsingBlock(const Block& block) const;
    // Walks the node and its descendants in pre-order, giving the node the level and
    // index passed, each generation one level more and each child its position among its
    // parent's children. True when the block stopped the walk.
    bool enumerateData(const Node& node, unsigned level, unsigned index, const Block& block) const;

private:
    std::weak_ptr<CCascadeSelectorCellData> m_rootData;
    int m_operateType = CascadeOperateTypeSingle;
};
