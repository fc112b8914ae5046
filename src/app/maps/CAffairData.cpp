/*
 * Builds the affair list's two-level tree from a catalogue of directory and form-list pairs, and
 * answers index lookups against it. updateDataWithDoubleArray sorts each directory into a group by
 * the bracket part of its name and hands the statistics form to the shared statistics object. It
 * builds the new list locally and then swaps it in under m_mutex. Every reader goes through
 * arData, which copies the list under the same mutex, so each lookup works on a snapshot.
 */
#include "CAffairData.h"

#include "CDirectoryObj.h"

namespace {

// Adds one affair cell per form, in array order, and skips entries that are not CWorkflowObj as
// well as hidden forms; a value that is not an array adds nothing.
void CAffairDataAddForms(CAffairData::Cells& into, const Value& forms) {
    const Array* list = forms.array();
    if (!list) return;
    for (const auto& item : *list) {
        auto workflow = item.objectAs<CWorkflowObj>();
        if (!workflow || workflow->bHidden()) continue;
        into.push_back(
            CAffairDataCell::affairDataCellWithTitle(workflow->szWorkflowname(), workflow));
    }
}

// Titles follow cell order, and an untitled cell gives "".
std::vector<std::string> CAffairDataTitles(const CAffairData::Cells& cells) {
    std::vector<std::string> titles;
    titles.reserve(cells.size());
    for (const auto& cell : cells) titles.push_back(cell->title().value_or(""));
    return titles;
}

}  // namespace

void CAffairData::updateDataWithDoubleArray(const std::shared_ptr<CDoubleArray>& catalogue) {
    if (!catalogue) return;
    Cells groups;
    // The "无分类" bucket is filled during the loop but appended only after it, so it trails every
    // bracketed group and is dropped when nothing lands in it.
    auto ungrouped = CAffairDataCell::affairDataCellWithTitle(kUngroupedTitle, Cells{});
    for (int32_t i = 0; i < catalogue->Size(); ++i) {
        Value key;
        Value forms;
        catalogue->GetAt(i, key, forms);
        auto directory = key.objectAs<CDirectoryObj>();
        // A key that is not a directory gives the empty name, which has no group, so its forms
        // become an untitled child of the ungrouped bucket.
        const std::string name = directory ? directory->szNodename().value_or("") : "";
        const Array* list = forms.array();
        const bool empty = !list || list->empty();
        // This runs before the hide test because the statistics name "<...>" is itself hidden: its
        // first form is handed over, but the directory never becomes a group.
        if (name == kStatisticDirectory && !empty) {
            m_statisticData->setWorkflowObj(list->front().objectAs<CWorkflowObj>());
        }
        if (empty || isHideGroup(name)) continue;
        const std::optional<std::string> group = affairGroupName(name);
        const std::string child = affairChildGroupName(name);
        // Example: "[HR]Leave" gives group "HR" and child "Leave"; "[HR]" puts the forms straight
        // into HR; "[]X" has an empty group, so it goes to the ungrouped bucket as child "X".
        if (group && !group->empty()) {
            // Directories with the same group name merge into the first cell made for it, in order
            // of first appearance. Child cells are not merged: two "[HR]Leave" directories give
            // two children.
            auto groupCell = cellForTitle(*group, groups);
            if (!groupCell) {
                groupCell = CAffairDataCell::affairDataCellWithTitle(*group, Cells{});
                groups.push_back(groupCell);
            }
            if (!child.empty()) {
                auto childCell = CAffairDataCell::affairDataCellWithTitle(child, Cells{});
                CAffairDataAddForms(childCell->cells(), forms);
                groupCell->cells().push_back(childCell);
            } else {
                CAffairDataAddForms(groupCell->cells(), forms);
            }
        } else {
            auto childCell = CAffairDataCell::affairDataCellWithTitle(child, Cells{});
            CAffairDataAddForms(childCell->cells(), forms);
            ungrouped->cells().push_back(childCell);
        }
    }
    if (!ungrouped->cells().empty()) groups.push_back(ungrouped);
    // Only the finished list is published, so a reader never sees a half-built tree.
    std::lock_guard lock(m_mutex);
    m_arData = std::move(groups);
}

// This copies the vector of shared pointers, so the list is a snapshot but its cells are the live
// ones.
CAffairData::Cells CAffairData::arData() const {
    std::lock_guard lock(m_mutex);
    return m_arData;
}

// Both ends are required, so "<x>" and "<>" are hidden but "<x" is not.
bool CAffairData::isHideGroup(const std::string& name) {
    return !name.empty() && name.front() == '<' && name.back() == '>';
}

// Only the first of each bracket counts. "a]b[c]" has its first ']' before its first '[' and gives
// nullopt; "[]x" gives an engaged empty string.
std::optional<std::string> CAffairData::affairGroupName(const std::string& name) {
    const size_t open = name.find('[');
    const size_t close = name.find(']');
    if (open == std::string::npos || close == std::string::npos || open > close) {
        return std::nullopt;
    }
    return name.substr(open + 1, close - open - 1);
}

// Example: "[HR]Leave" gives "Leave". A name without brackets comes back whole.
std::string CAffairData::affairChildGroupName(const std::string& name) {
    if (!affairGroupName(name)) return name;
    return name.substr(name.find(']') + 1);
}

// Returns the first match in order. Null cells are skipped, and an untitled cell never equals a
// title.
std::shared_ptr<CAffairDataCell> CAffairData::cellForTitle(const std::string& title,
                                                           const Cells& group) {
    for (const auto& cell : group) {
        if (cell && cell->title() == title) return cell;
    }
    return nullptr;
}

std::vector<std::string> CAffairData::affairGroupNames() const {
    return CAffairDataTitles(arData());
}

std::vector<std::string> CAffairData::affairNamesAtGroup(int32_t group) const {
    return CAffairDataTitles(affairsAtGroup(group));
}

// Child groups and direct affairs of a group share one list, so this returns the same as
// affairNamesAtGroup(group).
std::vector<std::string> CAffairData::affairChildGroupNamesAtGroup(int32_t group) const {
    return affairNamesAtGroup(group);
}

// When that entry is an affair rather than a child group, its cell list is empty, and so is the
// result.
std::vector<std::string> CAffairData::affairNamesAtGroup(int32_t group, int32_t childGroup) const {
    auto child = affairAtGroup(group, childGroup);
    return child ? CAffairDataTitles(child->cells()) : std::vector<std::string>{};
}

int32_t CAffairData::affairNumberAtGroup(int32_t group) const {
    return static_cast<int32_t>(affairsAtGroup(group).size());
}

std::shared_ptr<CAffairDataCell> CAffairData::affairAtGroup(int32_t group, int32_t index) const {
    const Cells cells = affairsAtGroup(group);
    if (index < 0 || static_cast<size_t>(index) >= cells.size()) return nullptr;
    return cells[static_cast<size_t>(index)];
}

std::shared_ptr<CAffairDataCell> CAffairData::affairAtGroup(int32_t group, int32_t childGroup,
                                                            int32_t index) const {
    auto child = affairAtGroup(group, childGroup);
    if (!child || index < 0 || static_cast<size_t>(index) >= child->cells().size()) {
        return nullptr;
    }
    return child->cells()[static_cast<size_t>(index)];
}

// Each call takes a fresh snapshot, so lookups spread over several calls can straddle a rebuild.
CAffairData::Cells CAffairData::affairsAtGroup(int32_t group) const {
    const Cells groups = arData();
    if (group < 0 || static_cast<size_t>(group) >= groups.size()) return {};
    return groups[static_cast<size_t>(group)]->cells();
}
