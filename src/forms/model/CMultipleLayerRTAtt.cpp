/*
 * Builds and searches the two trees that the drill-down controls walk. The multiple group searches
 * the form's own queue-dictionary tree, whose pairs map a node id to a title-and-node pair. The
 * multiple filter turns data-source rows into a tree of CMultipleFilterData: rows are grouped
 * under their parent-id cell and expanded from a root parent id. Layer lookups are then answered
 * from that tree, and node lookups straight from the rows. The tree is built outside the mutex,
 * then stored together with its result under it; readers copy under the same mutex, so a lookup
 * works on whichever tree was complete when it started.
 */
#include "CMultipleLayerRTAtt.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

// ---- Multiple group ---------------------------------------------------------------------------

std::string CMultipleGroupRTAtt::titleOfPair(const CQueueDictionary::PairPtr& pair) {
    // The pair's value is itself a key-value pair: its key is the title shown and its value the
    // node (a subtree, a link or nothing); a null pair or any other value gives an empty title.
    const auto inner = pair ? pair->idValue().objectAs<CKvPair>() : nullptr;
    return inner ? inner->idKey().stringValue() : std::string();
}

Value CMultipleGroupRTAtt::nodeOfPair(const CQueueDictionary::PairPtr& pair) {
    const auto inner = pair ? pair->idValue().objectAs<CKvPair>() : nullptr;
    return inner ? inner->idValue() : Value();
}

Value CMultipleGroupRTAtt::FindTreeNodesWithID(const std::string& nodeId) const {
    const auto tree = m_qdTree();
    // An empty id asks for the root level; nil when no tree was set.
    if (nodeId.empty()) return tree ? Value(tree) : Value();
    return FindTreeNodesWithID(tree, nodeId);
}

Value CMultipleGroupRTAtt::FindTreeNodesWithID(const std::shared_ptr<CQueueDictionary>& tree,
                                               const std::string& nodeId) {
    if (!tree) return Value();
    // Pairs are searched in queue order, each pair's own key before its subtree, so the first
    // match in depth-first order wins.
    for (const auto& pair : tree->arQueue()) {
        if (!pair) continue;
        const Value node = nodeOfPair(pair);
        if (pair->idKey().stringValue() == nodeId) {
            auto subtree = node.objectAs<CQueueDictionary>();
            if (!subtree) return node;  // a leaf link, or nothing
            // A lone child is opened at once: follow single children down.
            while (subtree->arQueue().size() == 1) {
                // Example: id A holding one pair B whose subtree holds C and D returns B's
                // subtree; if B held a link or an empty subtree, A's own one-pair subtree is
                // returned instead.
                const auto child =
                    nodeOfPair(subtree->arQueue().front()).objectAs<CQueueDictionary>();
                if (!child || child->arQueue().empty()) break;
                subtree = child;
            }
            return Value(subtree);
        }
        if (const auto subtree = node.objectAs<CQueueDictionary>()) {
            // A nil result from a subtree counts as no match there, so the search goes on with the
            // next sibling.
            Value found = FindTreeNodesWithID(subtree, nodeId);
            if (!found.isNil()) return found;
        }
    }
    return Value();
}

// ---- Multiple filter --------------------------------------------------------------------------

namespace {

// Precondition: position lies within the row, which multipleFilterRowReaches checks first; a
// missing cell or item name reads as an empty text.
std::string multipleFilterCell(const CRowObj& row, size_t position) {
    const auto& cell = (*row.arRow())[position];
    return cell && cell->szItemname() ? *cell->szItemname() : std::string();
}

// last is the highest of the three column positions, so this one check covers all three cells.
bool multipleFilterRowReaches(const std::shared_ptr<CRowObj>& row, size_t last) {
    return row && row->arRow() && row->arRow()->size() > last;
}

}  // namespace

std::optional<CMultipleFilterRTAtt::Columns> CMultipleFilterRTAtt::columns(
    const ObjectArray<CRowObj>& rows) const {
    // Column positions come from the first row's names and are used for every row; a missing or
    // empty column name, or a name the first row lacks, gives no columns.
    if (rows.empty() || !rows.front()) return std::nullopt;
    const auto at = [&](const std::optional<std::string>& name) -> std::optional<size_t> {
        if (!name || name->empty()) return std::nullopt;
        const size_t index = rows.front()->IndexOfColName(*name);
        if (index == CRowObj::kNotFound) return std::nullopt;
        return index;
    };
    const auto title = at(m_szTitlecol()), id = at(m_szSubidcol()), parent = at(m_szParentidcol());
    if (!title || !id || !parent) return std::nullopt;
    return Columns{*title, *id, *parent};
}

// The node carries the row's whole dictionary but no children; setM_datasource fills m_arSubData
// afterwards.
CMultipleFilterData::Ptr CMultipleFilterRTAtt::CreateMulFilterData(const CRowObj& row,
                                                                   const Columns& at) {
    auto node = std::make_shared<CMultipleFilterData>();
    node->m_szTitle = multipleFilterCell(row, at.title);
    node->m_szID = multipleFilterCell(row, at.id);
    node->m_szParentid = multipleFilterCell(row, at.parent);
    node->m_infoDictionary = row.ToDictionary();
    return node;
}

std::shared_ptr<CDataSourceMessageOutputObj> CMultipleFilterRTAtt::m_datasource() const {
    // Read under the mutex that setM_datasource stores under, so the result and tree are never
    // seen half replaced.
    std::lock_guard lock(m_treeMutex);
    return m_output;
}

CMultipleFilterRTAtt::Nodes CMultipleFilterRTAtt::m_arTree() const {
    std::lock_guard lock(m_treeMutex);
    return m_tree;
}

void CMultipleFilterRTAtt::setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output) {
    Nodes tree;
    // A null result, a result without rows or rows without the three columns leave an empty tree,
    // which is still stored with the result below.
    const auto* rows = output && output->arOutput() ? &*output->arOutput() : nullptr;
    const auto at = rows ? columns(*rows) : std::nullopt;
    if (rows && at) {
        const size_t last = std::max({at->title, at->id, at->parent});
        // Parent id -> its rows, in row order: each level is found without a scan.
        std::unordered_map<std::string, std::vector<const CRowObj*>> byParent;
        std::string firstParent;
        for (const auto& row : *rows) {
            if (!multipleFilterRowReaches(row, last)) continue;
            const std::string parent = multipleFilterCell(*row, at->parent);
            // Keeps being replaced while empty, so it ends as the first non-empty parent id in row
            // order.
            if (firstParent.empty()) firstParent = parent;
            byParent[parent].push_back(row.get());
        }
        // The value text stays root only when some row names it as parent; otherwise the first
        // parent id takes its place and is written back, so the text matches the root used. With
        // no non-empty parent id at all, the text stays as it was.
        std::string rootParent = m_szText().value_or("");
        if (rootParent.empty() || !byParent.count(rootParent)) {
            if (!firstParent.empty()) {
                rootParent = firstParent;
                setM_szText(rootParent);
            }
        }
        // Depth first in row order; a parent id met again (a cycle, a duplicate id) stays
        // without children.
        std::unordered_set<std::string> expanded;
        const auto childrenOf = [&](const std::string& parent) {
            Nodes nodes;
            // A parent already expanded gives no children, which ends cycles: rows (id 2, parent
            // 1) and (id 1, parent 2) with root 1 give node 2 at the top and node 1 under it
            // without children.
            if (!expanded.insert(parent).second) return nodes;
            const auto found = byParent.find(parent);
            if (found == byParent.end()) return nodes;
            for (const CRowObj* row : found->second)
                nodes.push_back(CreateMulFilterData(*row, *at));
            return nodes;
        };
        tree = childrenOf(rootParent);
        // An explicit stack rather than recursion; children are pushed in reverse so they are
        // popped, and expanded, in row order, which decides which of two nodes with the same id
        // receives the children.
        std::vector<CMultipleFilterData::Ptr> stack(tree.rbegin(), tree.rend());
        while (!stack.empty()) {
            auto node = std::move(stack.back());
            stack.pop_back();
            node->m_arSubData = childrenOf(node->m_szID);
            for (auto it = node->m_arSubData.rbegin(); it != node->m_arSubData.rend(); ++it)
                stack.push_back(*it);
        }
    }
    // The tree was built outside the lock, so readers wait only for this swap.
    std::lock_guard lock(m_treeMutex);
    m_output = std::move(output);
    m_tree = std::move(tree);
}

CMultipleFilterRTAtt::Nodes CMultipleFilterRTAtt::FindTreeNodesWithParentID(
    const std::string& parentId) const {
    // Searches the copy of the root list taken under the lock; its nodes were finished before they
    // were stored.
    return FindTreeNodesWithTree(m_arTree(), parentId);
}

CMultipleFilterRTAtt::Nodes CMultipleFilterRTAtt::FindTreeNodesWithTree(
    const Nodes& nodes, const std::string& parentId) {
    if (nodes.empty()) return {};
    // Only the first node's parent id is tested, since siblings come from one byParent entry and
    // share it.
    if (nodes.front()->m_szParentid == parentId) {
        // Example: parent P with one child X whose children are Y and Z returns [Y, Z]; a lone
        // child without children is returned as a one-node level.
        const Nodes* level = &nodes;
        // A lone branch opens at once.
        while (level->size() == 1 && !level->front()->m_arSubData.empty())
            level = &level->front()->m_arSubData;
        return *level;
    }
    for (const auto& node : nodes) {
        // Depth first, so the first matching level in row order is returned.
        Nodes found = FindTreeNodesWithTree(node->m_arSubData, parentId);
        if (!found.empty()) return found;
    }
    return {};
}

CMultipleFilterData::Ptr CMultipleFilterRTAtt::FindMultipleFilterDataWithID(
    const std::string& nodeId) const {
    // Looks in the rows rather than the tree, so rows outside the root's branch, or under an id
    // expanded earlier, are found too; the new node has no children.
    const auto output = m_datasource();
    const auto* rows = output && output->arOutput() ? &*output->arOutput() : nullptr;
    const auto at = rows ? columns(*rows) : std::nullopt;
    if (!at) return nullptr;
    const size_t last = std::max({at->title, at->id, at->parent});
    for (const auto& row : *rows) {
        if (multipleFilterRowReaches(row, last) && multipleFilterCell(*row, at->id) == nodeId)
            return CreateMulFilterData(*row, *at);
    }
    return nullptr;
}
