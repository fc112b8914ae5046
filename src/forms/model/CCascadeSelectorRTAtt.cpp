/*
 * Builds the selection tree of a cascade selector from data-source rows and maps its selected
 * leaves to and from text. setDataWith builds either a flat list under one root (type 0) or a
 * parent-id tree (type 1), then applies the stored text again to the new nodes. SetText records
 * whether text names ids or titles and marks the matching leaves. GetText and description join the
 * selected leaves in pre-order. The root pointer and the text kind are read and written under one
 * mutex.
 */
#include "CCascadeSelectorRTAtt.h"

#include <algorithm>
#include <unordered_map>

#include "Text.h"

namespace {

using CascadeNode = CCascadeSelectorCellData::Ptr;

// The positions of the named columns in the first row, or nothing when a name is unset or the
// row has no such column: a tree is never read from a column that is not there.
std::optional<std::vector<size_t>> cascadeAttColumns(
    const ObjectArray<CRowObj>& rows, const std::vector<std::optional<std::string>>& names) {
    // Column names are looked up in the first row only; every later row is read at the same
    // positions.
    if (rows.empty() || !rows.front()) return std::nullopt;
    std::vector<size_t> positions;
    for (const auto& name : names) {
        if (!name || name->empty()) return std::nullopt;
        const size_t index = rows.front()->IndexOfColName(*name);
        if (index == CRowObj::kNotFound) return std::nullopt;
        positions.push_back(index);
    }
    return positions;
}

// The cells of a row at the positions, or nothing for a row too short to have them.
std::optional<std::vector<std::string>> cascadeAttCells(const std::shared_ptr<CRowObj>& row,
                                                        const std::vector<size_t>& positions) {
    if (!row || !row->arRow()) return std::nullopt;
    const auto& cells = *row->arRow();
    std::vector<std::string> values;
    for (size_t position : positions) {
        if (position >= cells.size()) return std::nullopt;
        const auto& cell = cells[position];
        // A cell without a name reads as an empty string, so the row still yields a node.
        values.push_back(cell && cell->szItemname() ? *cell->szItemname() : std::string());
    }
    return values;
}

// Only choice nodes count as leaves; branches are never selected or reported.
bool cascadeAttIsLeaf(const CascadeNode& node) {
    return node->type() == CascadeNodeTypeSingleChoice ||
           node->type() == CascadeNodeTypeMultipleChoice;
}

}  // namespace

void CCascadeSelectorRTAtt::walkPreOrder(const CascadeNode& root,
                                         const std::function<void(const CascadeNode&)>& block) {
    if (!root) return;
    // An explicit stack walks the tree without recursion. Children are pushed in reverse so they
    // pop in order: a root with A(a1) and B visits root, A, a1, B. Null children are skipped.
    std::vector<CascadeNode> stack{root};
    while (!stack.empty()) {
        CascadeNode node = std::move(stack.back());
        stack.pop_back();
        block(node);
        const auto& children = node->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) stack.push_back(*it);
        }
    }
}

CascadeNode CCascadeSelectorRTAtt::createDataWithDataSource(
    const ObjectArray<CRowObj>& rows) const {
    // Each cells vector then holds the title at 0 and the id at 1.
    const auto positions = cascadeAttColumns(rows, {szTitleColName(), szIdColName()});
    if (!positions) return nullptr;
    auto root = std::make_shared<CCascadeSelectorCellData>();
    root->setTitle(m_szTitle().value_or(""));
    // Any nonzero operate type makes the leaves multiple choice.
    const int leafType =
        contentOperateType() != 0 ? CascadeNodeTypeMultipleChoice : CascadeNodeTypeSingleChoice;
    // Each readable row becomes a leaf directly under the root, in row order; duplicate ids are
    // kept as separate leaves.
    for (const auto& row : rows) {
        const auto cells = cascadeAttCells(row, *positions);
        if (!cells) continue;
        auto node = std::make_shared<CCascadeSelectorCellData>();
        node->setTitle((*cells)[0]);
        node->setSzId((*cells)[1]);
        node->setParent(root);
        node->setType(leafType);
        root->children().push_back(std::move(node));
    }
    return root;
}

CascadeNode CCascadeSelectorRTAtt::NodeDictionary::objectForKey(const std::string& key) const {
    const auto found = m_index.find(key);
    // m_index maps a key to its list entry, so lookups are by hash while allValues keeps insertion
    // order.
    return found == m_index.end() ? nullptr : found->second->second;
}

bool CCascadeSelectorRTAtt::NodeDictionary::addObject(const CascadeNode& node,
                                                      const std::string& key) {
    // A key that is already present is refused, so the first node stored under a key stays.
    if (m_index.count(key)) return false;
    m_entries.emplace_back(key, node);
    // std::prev of end is the entry just appended. List iterators stay valid when other entries
    // are erased.
    m_index.emplace(key, std::prev(m_entries.end()));
    return true;
}

void CCascadeSelectorRTAtt::NodeDictionary::removeObjectForKey(const std::string& key) {
    const auto found = m_index.find(key);
    if (found == m_index.end()) return;
    m_entries.erase(found->second);
    m_index.erase(found);
}

std::vector<CascadeNode> CCascadeSelectorRTAtt::NodeDictionary::allValues() const {
    std::vector<CascadeNode> values;
    values.reserve(m_entries.size());
    for (const auto& entry : m_entries) values.push_back(entry.second);
    return values;
}

bool CCascadeSelectorRTAtt::findParentDataForData(const CascadeNode& data,
                                                  NodeDictionary& inAllParentItem,
                                                  NodeDictionary& allFreeItem) {
    if (!data) return false;
    const std::string& parentId = data->parentId();
    // The parent is looked for first among nodes already known as parents, then among the free
    // ones.
    CascadeNode parent = inAllParentItem.objectForKey(parentId);
    bool wasFree = false;
    if (!parent) {
        parent = allFreeItem.objectForKey(parentId);
        wasFree = parent != nullptr;
    }
    if (!parent) return false;
    // Refused: a node as its own parent or below itself would close a cycle.
    for (auto above = parent; above; above = above->parent()) {
        if (above == data) return false;
    }
    // A free node that gains a child moves to the parents dictionary, so later lookups find it
    // there first.
    if (wasFree) {
        allFreeItem.removeObjectForKey(parentId);
        inAllParentItem.addObject(parent, parentId);
    }
    data->setParent(parent);
    parent->children().push_back(data);
    return true;
}

CascadeNode CCascadeSelectorRTAtt::createMulFilterTreeWithDataSource(
    const ObjectArray<CRowObj>& rows) const {
    const auto positions =
        cascadeAttColumns(rows, {szParentidColName(), szTitleColName(), szIdColName()});
    if (!positions) return nullptr;

    NodeDictionary freeNodes;
    NodeDictionary parents;
    // A later row with an id already given is no node of the dictionaries: the first node of
    // an id is the one its children join, so duplicate ids give a smaller tree. It is still
    // linked below its own parent.
    std::vector<CascadeNode> duplicates;
    // The id of the first readable row decides the tree: its top ancestor becomes the root.
    std::optional<std::string> firstId;
    for (const auto& row : rows) {
        const auto cells = cascadeAttCells(row, *positions);
        if (!cells) continue;
        auto node = std::make_shared<CCascadeSelectorCellData>();
        node->setParentId((*cells)[0]);
        node->setTitle((*cells)[1]);
        node->setSzId((*cells)[2]);
        if (!firstId) firstId = node->szId();
        // The duplicate check covers both dictionaries, because a node may already have moved from
        // free to parents.
        if (freeNodes.objectForKey(node->szId()) || parents.objectForKey(node->szId()))
            duplicates.push_back(node);
        else
            freeNodes.addObject(node, node->szId());
        // Linking is tried at once; it fails while the parent's row is still unread.
        findParentDataForData(node, parents, freeNodes);
    }
    // If no row is readable, there is no tree.
    if (!firstId) return nullptr;

    // Parents that came after their children: the free nodes still without a parent are linked
    // again, then the parents still without one.
    for (const auto& node : freeNodes.allValues()) {
        if (!node->parent()) findParentDataForData(node, parents, freeNodes);
    }
    for (const auto& node : duplicates) {
        if (!node->parent()) findParentDataForData(node, parents, freeNodes);
    }
    // This pass handles rows p (under r), c (under p) and r: p moves to the parents when c joins
    // it, so it is skipped in the free pass and linked below r only here.
    for (const auto& node : parents.allValues()) {
        if (!node->parent()) findParentDataForData(node, parents, freeNodes);
    }

    // The first row must name a branch; the root is the top above it.
    CascadeNode root = parents.objectForKey(*firstId);
    // A first row whose node has no children gives no tree at all.
    if (!root) return nullptr;
    while (const auto above = root->parent()) root = above;
    root->setParent(nullptr);

    const int leafType =
        contentOperateType() != 0 ? CascadeNodeTypeMultipleChoice : CascadeNodeTypeSingleChoice;
    walkPreOrder(root, [&](const CascadeNode& node) {
        // Types are set only after all linking, once it is known which nodes have children.
        node->setType(node->children().empty() ? leafType : CascadeNodeTypeBranch);
    });
    return root;
}

void CCascadeSelectorRTAtt::setDataWith(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    const bool hasRows = output && output->arOutput() && !output->arOutput()->empty();
    if (!hasRows) {
        // No rows clears the tree; a data source type other than 0 or 1 keeps the current tree.
        setRootData(nullptr);
    } else if (dataSourceType() == 1) {
        setRootData(createMulFilterTreeWithDataSource(*output->arOutput()));
    } else if (dataSourceType() == 0) {
        setRootData(createDataWithDataSource(*output->arOutput()));
    }
    const auto text = m_szText();
    // The stored text is applied again with its stored kind, so the new nodes show the existing
    // value as selected.
    if (text && !text->empty()) updateWithText(text, m_curTextType());
}

CascadeNode CCascadeSelectorRTAtt::rootData() const {
    std::lock_guard lock(m_treeMutex);
    // Only the pointer is copied under the lock; callers walk the nodes after it is released.
    return m_root;
}

void CCascadeSelectorRTAtt::setRootData(CascadeNode root) {
    std::lock_guard lock(m_treeMutex);
    m_root = std::move(root);
}

std::vector<CascadeNode> CCascadeSelectorRTAtt::data() const {
    auto root = rootData();
    if (!root) return {};
    return {root};
}

int CCascadeSelectorRTAtt::m_curTextType() const {
    std::lock_guard lock(m_treeMutex);
    return m_textType;
}

int CCascadeSelectorRTAtt::partForType(int type) const {
    for (const auto& [valueType, part] : dicKVType()) {
        // Only a value type mapped to kPartId reads ids; an unmapped type, or any other part,
        // reads titles.
        if (valueType == type) return part == kPartId ? kPartId : kPartTitle;
    }
    return kPartTitle;
}

std::vector<CascadeNode> CCascadeSelectorRTAtt::selectedLeaves() const {
    std::vector<CascadeNode> chosen;
    walkPreOrder(rootData(), [&](const CascadeNode& node) {
        if (cascadeAttIsLeaf(node) && node->selected()) chosen.push_back(node);
    });
    return chosen;
}

std::string CCascadeSelectorRTAtt::GetText(int type) const {
    return GetTextWithType(partForType(type));
}

std::string CCascadeSelectorRTAtt::GetTextWithType(int part) const {
    std::string text;
    const auto leaves = selectedLeaves();
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) text += ",";
        // Entries are joined with a bare comma: selected leaves titled A and B give "A,B" for
        // titles.
        text += part == kPartId ? leaves[i]->szId() : leaves[i]->title();
    }
    return text;
}

void CCascadeSelectorRTAtt::SetText(const std::optional<std::string>& text, int type) {
    // The base stores the raw text first, so m_szText later returns it for setDataWith.
    CRichTextCtrlAtt::SetText(text, type);
    const int part = partForType(type);
    {
        std::lock_guard lock(m_treeMutex);
        m_textType = part;
    }
    updateWithText(text, part);
}

void CCascadeSelectorRTAtt::updateWithText(const std::optional<std::string>& text, int part) {
    auto root = rootData();
    if (!root) return;
    std::vector<std::string> wanted;
    // An empty entry names nothing, so a leaf without a title is never chosen by "".
    for (auto& entry : text::componentsSeparatedByString(text.value_or(""), ",")) {
        if (!entry.empty()) wanted.push_back(std::move(entry));
    }
    walkPreOrder(root, [&](const CascadeNode& node) {
        if (!cascadeAttIsLeaf(node)) return;
        // Each leaf is cleared first, so a leaf the text does not name loses its selection.
        node->setSelected(false);
        const std::string& key = part == kPartId ? node->szId() : node->title();
        const auto match = std::find(wanted.begin(), wanted.end(), key);
        if (match == wanted.end()) return;
        node->setSelected(true);
        // A matched entry is used up: the text "x" with two leaves titled x selects only the first
        // in pre-order, while "x,x" selects both.
        wanted.erase(match);
    });
}

std::string CCascadeSelectorRTAtt::description() const {
    std::string text;
    const auto leaves = selectedLeaves();
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) text += ", ";
        // The description always uses titles joined by ", ", whatever kind of text was stored.
        text += leaves[i]->title();
    }
    return text;
}
