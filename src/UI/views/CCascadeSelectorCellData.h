#pragma once
// One node of a drill-down choice tree: a titled branch that opens a further level, or a
// leaf that can be chosen alone (single choice) or together with others (multiple
// choice). A node owns its children; the link back to its parent does not own, so a tree
// is released with its root. Nodes are made with std::make_shared (the walks hand the
// blocks shared pointers).

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What a node is, and what a tap on its row does.
enum CascadeNodeType : int {
    // Opens the level of its children.
    CascadeNodeTypeBranch = 0,
    // Becomes the one current choice of the whole tree and confirms at once.
    CascadeNodeTypeSingleChoice = 1,
    // Toggles its own `selected` flag.
    CascadeNodeTypeMultipleChoice = 2,
};

class CCascadeSelectorCellData : public std::enable_shared_from_this<CCascadeSelectorCellData> {
public:
    using Ptr = std::shared_ptr<CCascadeSelectorCellData>;
    // Called with each node and a stop flag the block may set to end the walk.
    using Block = std::function<void(const Ptr& node, bool* stop)>;

    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    const std::string& szId() const { return m_szId; }
    void setSzId(std::string szId) { m_szId = std::move(szId); }
    const std::string& parentId() const { return m_parentId; }
    void setParentId(std::string parentId) { m_parentId = std::move(parentId); }
    // None for the root, and for a node whose parent is gone.
    Ptr parent() const { return m_parent.lock(); }
    void setParent(const Ptr& parent) { m_parent = parent; }
    // In display order; empty for a leaf.
    std::vector<Ptr>& children() { return m_children; }
    const std::vector<Ptr>& children() const { return m_children; }
    void setChildren(std::vector<Ptr> children) { m_children = std::move(children); }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }

    // Walks this node and its descendants depth first, each node before its children.
    // True when the block set the stop flag (which ends the walk at every level), false
    // after a complete walk. A node not held by a shared pointer walks nothing.
    bool enumerateDataUsingBlock(const Block& block);

private:
    static bool walk(const Ptr& node, const Block& block);

    bool m_selected = false;
    std::string m_title;
    std::string m_szId;
    std::string m_parentId;
    std::weak_ptr<CCascadeSelectorCellData> m_parent;
    std::vector<Ptr> m_children;
    int m_type = CascadeNodeTypeBranch;
};
