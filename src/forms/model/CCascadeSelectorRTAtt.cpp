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
        values.push_back(cell && cell->szItemname() ? *cell->szItemname() : std::string());
    }
    return values;
}

bool cascadeAttIsLeaf(const CascadeNode& node) {
    return node->type() == CascadeNodeTypeSingleChoice ||
           node->type() == CascadeNodeTypeMultipleChoice;
}

}  // namespace

void CCascadeSelectorRTAtt::walkPreOrder(const CascadeNode& root,
                                         const std::function<void(const CascadeNode&)>& block) {
    if (!root) return;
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
    const auto positions = cascadeAttColumns(rows, {szTitleColName(), szIdColName()});
    if (!positions) return nullptr;
    auto root = std::make_shared<CCascadeSelectorCellData>();
    root->setTitle(m_szTitle().value_or(""));
    const int leafType =
        contentOperateType() != 0 ? CascadeNodeTypeMultipleChoice : CascadeNodeTypeSingleChoice;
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

CascadeNode CCascadeSelectorRTAtt::createMulFilterTreeWithDataSource(
    const ObjectArray<CRowObj>& rows) const {
    const auto positions =
        cascadeAttColumns(rows, {szParentidColName(), szTitleColName(), szIdColName()});
    if (!positions) return nullptr;

    // Every usable row becomes a node; the first node of an id is the one its children join,
    // so duplicate ids give a smaller tree rather than a tangled one.
    std::vector<CascadeNode> nodes;
    nodes.reserve(rows.size());
    std::unordered_map<std::string, size_t> byId;
    byId.reserve(rows.size());
    for (const auto& row : rows) {
        const auto cells = cascadeAttCells(row, *positions);
        if (!cells) continue;
        auto node = std::make_shared<CCascadeSelectorCellData>();
        node->setParentId((*cells)[0]);
        node->setTitle((*cells)[1]);
        node->setSzId((*cells)[2]);
        byId.emplace(node->szId(), nodes.size());
        nodes.push_back(std::move(node));
    }
    if (nodes.empty()) return nullptr;

    // Parents may come after their children in the rows: link by index once all are known.
    constexpr size_t kNone = static_cast<size_t>(-1);
    std::vector<size_t> parentOf(nodes.size(), kNone);
    std::vector<size_t> childCount(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        const auto found = byId.find(nodes[i]->parentId());
        if (found == byId.end() || found->second == i) continue;
        parentOf[i] = found->second;
        ++childCount[found->second];
    }
    // The first row must name a branch; the root is the top above it. A cycle above it is cut
    // where the walk comes back to a node it has seen.
    if (childCount[0] == 0) return nullptr;
    std::vector<bool> seen(nodes.size(), false);
    size_t rootIndex = 0;
    seen[0] = true;
    while (parentOf[rootIndex] != kNone && !seen[parentOf[rootIndex]]) {
        rootIndex = parentOf[rootIndex];
        seen[rootIndex] = true;
    }
    parentOf[rootIndex] = kNone;

    std::vector<std::vector<size_t>> children(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (parentOf[i] != kNone) children[parentOf[i]].push_back(i);
    }
    // Only nodes reachable from the root join the tree; each has one parent, so every node is
    // reached once and cycles away from the root stay out.
    const int leafType =
        contentOperateType() != 0 ? CascadeNodeTypeMultipleChoice : CascadeNodeTypeSingleChoice;
    std::vector<size_t> stack{rootIndex};
    while (!stack.empty()) {
        const size_t index = stack.back();
        stack.pop_back();
        const CascadeNode& node = nodes[index];
        node->setType(children[index].empty() ? leafType : CascadeNodeTypeBranch);
        for (size_t child : children[index]) {
            nodes[child]->setParent(node);
            node->children().push_back(nodes[child]);
            stack.push_back(child);
        }
    }
    return nodes[rootIndex];
}

void CCascadeSelectorRTAtt::setDataWith(
    const std::shared_ptr<CDataSourceMessageOutputObj>& output) {
    const bool hasRows = output && output->arOutput() && !output->arOutput()->empty();
    if (!hasRows) {
        setRootData(nullptr);
    } else if (dataSourceType() == 1) {
        setRootData(createMulFilterTreeWithDataSource(*output->arOutput()));
    } else if (dataSourceType() == 0) {
        setRootData(createDataWithDataSource(*output->arOutput()));
    }
    const auto text = m_szText();
    if (text && !text->empty()) updateWithText(text, m_curTextType());
}

CascadeNode CCascadeSelectorRTAtt::rootData() const {
    std::lock_guard lock(m_treeMutex);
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
        text += part == kPartId ? leaves[i]->szId() : leaves[i]->title();
    }
    return text;
}

void CCascadeSelectorRTAtt::SetText(const std::optional<std::string>& text, int type) {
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
        node->setSelected(false);
        const std::string& key = part == kPartId ? node->szId() : node->title();
        const auto match = std::find(wanted.begin(), wanted.end(), key);
        if (match == wanted.end()) return;
        node->setSelected(true);
        wanted.erase(match);
    });
}

std::string CCascadeSelectorRTAtt::description() const {
    std::string text;
    const auto leaves = selectedLeaves();
    for (size_t i = 0; i < leaves.size(); ++i) {
        if (i > 0) text += ", ";
        text += leaves[i]->title();
    }
    return text;
}
