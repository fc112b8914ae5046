/*
 * Checks a batch update against the counts before it and the data source's counts after it, and
 * maps old item paths to new ones. The view fills the public sets and calls, in order,
 * checkOldIndexes, checkSectionCount, placeSections, then checkNewItems and checkItemCounts.
 * placeSections must come before checkItemCounts and newPath because both read m_origin and
 * m_newIndexOfOld, which only it fills. Each check stops at the first problem by throwing through
 * fail.
 */
#include "BatchUpdate.h"

#include <algorithm>

#include "NSIndexSet.h"
#include "NSInternalInconsistencyException.h"

namespace {

// Formats a path as "{section, row}", e.g. "{1, 2}", for the messages.
std::string batchUpdatePathText(const NSIndexPath& p) {
    return "{" + std::to_string(p.section()) + ", " + std::to_string(p.row()) + "}";
}

}  // namespace

void BatchUpdate::addSections(std::set<int>& into, const NSIndexSet& sections) {
    // Each index is cast from size_t to int, and repeated indexes collapse in the set.
    sections.enumerateIndexesUsingBlock([&](size_t i, bool&) { into.insert(static_cast<int>(i)); });
}

void BatchUpdate::fail(const std::string& reason) {
    // fail is [[noreturn]], so a check never goes past its first failing index.
    throw NSInternalInconsistencyException("Invalid update: " + reason);
}

bool BatchUpdate::oldItemValid(const NSIndexPath& p) const {
    // The section range is tested first, so oldCounts is only indexed with a valid section.
    return p.section() >= 0 && p.section() < oldSectionCount() && p.row() >= 0 &&
           p.row() < oldCounts[static_cast<size_t>(p.section())];
}

bool BatchUpdate::newItemValid(const NSIndexPath& p, const std::vector<int>& newCounts) {
    return p.section() >= 0 && p.section() < static_cast<int>(newCounts.size()) && p.row() >= 0 &&
           p.row() < newCounts[static_cast<size_t>(p.section())];
}

void BatchUpdate::checkOldIndexes() const {
    const int oldSections = oldSectionCount();
    for (int s : deletedSections) {
        if (s < 0 || s >= oldSections)
            fail("attempt to delete section " + std::to_string(s) + ", but there are only " +
                 std::to_string(oldSections) + " sections before the update");
    }
    for (int s : reloadedSections) {
        if (s < 0 || s >= oldSections)
            fail("attempt to reload section " + std::to_string(s) + ", but there are only " +
                 std::to_string(oldSections) + " sections before the update");
    }
    // The word is held as a std::string so that "literal " + item concatenates text rather than
    // adding a pointer to a literal.
    const std::string item = m_words.item;
    for (const auto& p : deletedItems) {
        if (!oldItemValid(p))
            fail("attempt to delete " + item + " " + batchUpdatePathText(p) +
                 " which does not exist before the update");
    }
    for (const auto& p : reloadedItems) {
        if (!oldItemValid(p))
            fail("attempt to reload " + item + " " + batchUpdatePathText(p) +
                 " which does not exist before the update");
    }
    // Only move sources are checked here; targets are indexes after the update and are checked in
    // checkNewItems.
    for (const auto& [from, to] : movedItems) {
        if (!oldItemValid(from))
            fail("attempt to move " + item + " " + batchUpdatePathText(from) +
                 " which does not exist before the update");
    }
    for (const auto& [from, to] : movedSections) {
        if (from < 0 || from >= oldSections)
            fail("attempt to move section " + std::to_string(from) +
                 " which does not exist before the update");
    }
}

void BatchUpdate::checkSectionCount(int newSections) const {
    const int oldSections = oldSectionCount();
    // Moves do not change the count. For example, 4 sections with 1 inserted and 2 deleted must
    // become 3.
    const int expectedSections = oldSections + static_cast<int>(insertedSections.size()) -
                                 static_cast<int>(deletedSections.size());
    if (newSections == expectedSections) return;
    const std::string container = m_words.container;
    fail("invalid number of sections. The number of sections contained in the " + container +
         " after the update (" + std::to_string(newSections) +
         ") must be equal to the number of sections contained in the " + container +
         " before the update (" + std::to_string(oldSections) +
         "), plus or minus the number of sections inserted or deleted (" +
         std::to_string(insertedSections.size()) + " inserted, " +
         std::to_string(deletedSections.size()) + " deleted).");
}

void BatchUpdate::placeSections(int newSections) {
    std::vector<int> origin;
    std::set<int> movedFrom;
    std::map<int, int> movedTo;  // new index → old index
    for (const auto& [from, to] : movedSections) {
        movedFrom.insert(from);
        movedTo[to] = from;
    }
    // Starts with the old sections that stay where they are, in their old order, with deleted and
    // moved-away sections left out.
    for (int s = 0; s < oldSectionCount(); ++s) {
        if (deletedSections.count(s) == 0 && movedFrom.count(s) == 0) origin.push_back(s);
    }
    // A std::map iterates in ascending new index, so each arrival is inserted after the lower ones
    // are already in place. For example, with 3 old sections, section 1 deleted and one inserted
    // at 0, origin goes from [0, 2] to [-1, 0, 2].
    std::map<int, int> arrivals;  // new index → old index or −1
    // Move targets are written after insertions, so a move onto an inserted index replaces the -1.
    for (int s : insertedSections) arrivals[s] = -1;
    for (const auto& [to, from] : movedTo) arrivals[to] = from;
    for (const auto& [index, from] : arrivals) {
        // An index is valid only if it reaches no further than one past the sections placed so
        // far.
        if (index < 0 || index > static_cast<int>(origin.size())) {
            fail("attempt to insert section " + std::to_string(index) + " but there are only " +
                 std::to_string(newSections) + " sections after the update");
        }
        origin.insert(origin.begin() + index, from);
    }
    // Two moves onto one index, or a move onto an inserted section, leave a section after the
    // update with no place; refuse that rather than read past the end.
    if (static_cast<int>(origin.size()) < newSections) {
        fail("attempt to place more than one section at the same index: only " +
             std::to_string(origin.size()) + " of the " + std::to_string(newSections) +
             " sections after the update have a place");
    }
    m_origin = std::move(origin);
    m_newIndexOfOld.clear();
    // This loop reads m_origin up to newSections, which the length check above guarantees.
    for (int s = 0; s < newSections; ++s) {
        if (m_origin[static_cast<size_t>(s)] >= 0)
            m_newIndexOfOld[m_origin[static_cast<size_t>(s)]] = s;
    }
}

// Both insertions and move targets must fall inside the new counts, which hold one entry per
// section after the update.
void BatchUpdate::checkNewItems(const std::vector<int>& newCounts) const {
    const std::string item = m_words.item;
    for (const auto& p : insertedItems) {
        if (!newItemValid(p, newCounts))
            fail("attempt to insert " + item + " " + batchUpdatePathText(p) +
                 " which does not exist after the update");
    }
    for (const auto& [from, to] : movedItems) {
        if (!newItemValid(to, newCounts))
            fail("attempt to move " + item + " to " + batchUpdatePathText(to) +
                 " which does not exist after the update");
    }
}

void BatchUpdate::checkItemCounts(const std::vector<int>& newCounts) const {
    const std::string items = m_words.items;
    for (int s = 0; s < static_cast<int>(newCounts.size()); ++s) {
        // Assumes newCounts has no more entries than m_origin, that is, one per section after the
        // update.
        const int from = m_origin[static_cast<size_t>(s)];
        // Inserted sections have no count before the update to compare with. Reloaded sections may
        // change their count freely.
        if (from < 0 || reloadedSections.count(from) != 0) continue;
        // Insertions and move targets are counted in the new section s. Deletions and move sources
        // are counted in its old section from. For example, 5 rows before, 1 inserted, 2 deleted
        // and 1 moved in must give 5 after.
        int inserted = 0, deleted = 0, movedIn = 0, movedOut = 0;
        for (const auto& p : insertedItems) inserted += p.section() == s;
        for (const auto& p : deletedItems) deleted += p.section() == from;
        for (const auto& [a, b] : movedItems) {
            movedOut += a.section() == from;
            movedIn += b.section() == s;
        }
        const int before = oldCounts[static_cast<size_t>(from)];
        const int after = newCounts[static_cast<size_t>(s)];
        if (after == before + inserted - deleted + movedIn - movedOut) continue;
        std::string reason =
            "invalid number of " + items + " in section " + std::to_string(s) + ". The number of " +
            items + " contained in an existing section after the update (" + std::to_string(after) +
            ") must be equal to the number of " + items +
            " contained in that section before the update (" + std::to_string(before) +
            "), plus or minus the number of " + items + " inserted or deleted from that section (" +
            std::to_string(inserted) + " inserted, " + std::to_string(deleted) + " deleted)";
        if (m_words.tellsMoves) {
            reason += " and plus or minus the number of " + items +
                      " moved into or out of that section (" + std::to_string(movedIn) +
                      " moved in, " + std::to_string(movedOut) + " moved out)";
        }
        fail(reason + ".");
    }
}

std::optional<NSIndexPath> BatchUpdate::newPath(const NSIndexPath& p) const {
    // Returns none for an item that is deleted itself or whose whole section is deleted.
    if (deletedItems.count(p) || deletedSections.count(p.section())) return std::nullopt;
    // An item moved more than once goes where its first move takes it.
    for (const auto& [from, to] : movedItems) {
        if (from == p) return to;
    }
    auto section = m_newIndexOfOld.find(p.section());
    // Returns none when the old section has no new index.
    if (section == m_newIndexOfOld.end()) return std::nullopt;
    int row = p.row();
    // The row first drops by one for each deletion and each move source above it in the same old
    // section.
    for (const auto& d : deletedItems) row -= (d.section() == p.section() && d.row() < p.row());
    for (const auto& [a, b] : movedItems) row -= (a.section() == p.section() && a.row() < p.row());
    // Then it rises by one for each insertion or move target in the new section at or above the
    // running row, taken in ascending order. For example, old row 3 with row 1 deleted becomes 2;
    // an insertion at 0 brings it back to 3; an insertion at 5 leaves it.
    std::vector<int> arrivals;
    for (const auto& i : insertedItems) {
        if (i.section() == section->second) arrivals.push_back(i.row());
    }
    for (const auto& [a, b] : movedItems) {
        if (b.section() == section->second) arrivals.push_back(b.row());
    }
    std::sort(arrivals.begin(), arrivals.end());
    for (int r : arrivals) row += (r <= row);
    return NSIndexPath(section->second, row);
}
