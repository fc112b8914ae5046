#pragma once
// The bookkeeping a table view and a collection view share for one batch update: what it
// deletes, inserts, reloads and moves, in the indexes the platform uses (deletions, reloads
// and move sources as before the update, insertions and move targets as after), the checks
// that the data source's new counts add up, and where an index before the update lands after.
// Every check throws NSInternalInconsistencyException("Invalid update: ...") and changes
// nothing; the view asks its data source in its own order and calls the checks in between.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "NSIndexPath.h"

class NSIndexSet;

class BatchUpdate {
public:
    // How a view names its parts in the messages.
    struct Words {
        const char* item;       // "row"
        const char* items;      // "rows"
        const char* container;  // "table view"
        // Whether the count message of a section also tells the items moved in and out.
        bool tellsMoves;
    };

    explicit BatchUpdate(const Words& words) : m_words(words) {}

    std::vector<int> oldCounts;
    std::set<int> deletedSections;
    std::set<int> insertedSections;
    std::set<int> reloadedSections;
    std::set<NSIndexPath> deletedItems;
    std::set<NSIndexPath> insertedItems;
    std::set<NSIndexPath> reloadedItems;
    std::vector<std::pair<NSIndexPath, NSIndexPath>> movedItems;
    std::vector<std::pair<int, int>> movedSections;

    static void addSections(std::set<int>& into, const NSIndexSet& sections);

    int oldSectionCount() const { return static_cast<int>(oldCounts.size()); }

    // Every section and item named as before the update exists before it.
    void checkOldIndexes() const;
    // Sections before, plus inserted, minus deleted, is newSections.
    void checkSectionCount(int newSections) const;
    // Works out which old section (or none, for an inserted one) each new section comes from.
    void placeSections(int newSections);
    // With the new item count of every section: every item named as after the update exists
    // after it, and every section that stays adds up.
    void checkNewItems(const std::vector<int>& newCounts) const;
    void checkItemCounts(const std::vector<int>& newCounts) const;

    // Where an item before the update is after it (after placeSections); none when it is
    // deleted or its section is gone. Reloaded items keep their place.
    std::optional<NSIndexPath> newPath(const NSIndexPath& p) const;

private:
    [[noreturn]] static void fail(const std::string& reason);
    bool oldItemValid(const NSIndexPath& p) const;
    static bool newItemValid(const NSIndexPath& p, const std::vector<int>& newCounts);

    Words m_words;
    std::vector<int> m_origin;           // new section → old section, or −1 when inserted
    std::map<int, int> m_newIndexOfOld;  // old section → new section
};
