#pragma once
// The attribute of a cascade selector: the tree of choices built from data-source rows (a flat
// list under one root, or a tree whose rows name their parents by id) and the leaves chosen in
// it. The value is the chosen leaves in pre-order, joined by ",", as titles or as ids ("tv"
// says which for each value type); the display text is their titles joined by ", ".

#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CCascadeSelectorCellData.h"
#include "CDataSourceMessageOutputObj.h"
#include "CRichTextAttClass.h"
#include "CRichTextCtrlAtt.h"

class CCascadeSelectorRTAtt : public CRichTextCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CCascadeSelectorRTAtt)

    // Which part of a chosen leaf a value gives.
    static constexpr int kPartTitle = 0;
    static constexpr int kPartId = 1;

    OBRIN_RT_FIELD(std::optional<std::string>, szTitleColName, setSzTitleColName)
    OBRIN_RT_FIELD(std::optional<std::string>, szIdColName, setSzIdColName)
    OBRIN_RT_FIELD(std::optional<std::string>, szParentidColName, setSzParentidColName)
    // 1 shows a flat single-choice list as a popup menu.
    OBRIN_RT_FIELD(int, contentDisplayType, setContentDisplayType, 0)
    // 0 single choice; any other value multiple choice, and 1 restores the previous choice
    // when the list is closed without confirming.
    OBRIN_RT_FIELD(int, contentOperateType, setContentOperateType, 0)
    // 0 flat rows, 1 a tree by id and parent id.
    OBRIN_RT_FIELD(int, dataSourceType, setDataSourceType, 0)
    OBRIN_RT_FIELD(bool, dataChangeable, setDataChangeable, false)
    // Value type -> part (kPartTitle or kPartId); a type not listed gives titles.
    OBRIN_RT_FIELD(RTNumberMap, dicKVType, setDicKVType)

    // Builds the tree from the rows (none without rows) and chooses again from the value
    // text, if there is one.
    void setDataWith(const std::shared_ptr<CDataSourceMessageOutputObj>& output);
    // The tree builders; each answers the root or none.
    CCascadeSelectorCellData::Ptr createDataWithDataSource(const ObjectArray<CRowObj>& rows) const;
    CCascadeSelectorCellData::Ptr createMulFilterTreeWithDataSource(
        const ObjectArray<CRowObj>& rows) const;

    // Nodes by id, enumerated in the order they were put in.
    class NodeDictionary {
    public:
        CCascadeSelectorCellData::Ptr objectForKey(const std::string& key) const;
        // The first node put in under a key keeps it; answers whether this one was put in.
        bool addObject(const CCascadeSelectorCellData::Ptr& node, const std::string& key);
        void removeObjectForKey(const std::string& key);
        // The nodes in the order they were put in.
        std::vector<CCascadeSelectorCellData::Ptr> allValues() const;

    private:
        std::list<std::pair<std::string, CCascadeSelectorCellData::Ptr>> m_entries;
        std::unordered_map<
            std::string, std::list<std::pair<std::string, CCascadeSelectorCellData::Ptr>>::iterator>
            m_index;
    };
    // Links the node to its parent: looked up by its parent id among the parents, else among
    // the free nodes, whence a parent found moves to the parents. A parent that is the node
    // itself or one of its descendants is refused, so the nodes never form a cycle.
    static bool findParentDataForData(const CCascadeSelectorCellData::Ptr& data,
                                      NodeDictionary& inAllParentItem, NodeDictionary& allFreeItem);

    CCascadeSelectorCellData::Ptr rootData() const;
    void setRootData(CCascadeSelectorCellData::Ptr root);
    // The root alone, or nothing.
    std::vector<CCascadeSelectorCellData::Ptr> data() const;
    int m_curTextType() const;

    // The part a value type gives.
    int partForType(int type) const;
    std::string GetText(int type) const override;
    std::string GetTextWithType(int part) const;
    void SetText(const std::optional<std::string>& text, int type) override;
    // Chooses the leaves named in the text (split at ","), comparing ids for kPartId and
    // titles otherwise; each entry chooses the first unchosen leaf in pre-order it names.
    void updateWithText(const std::optional<std::string>& text, int part);
    // The chosen leaves' titles joined by ", ".
    std::string description() const override;

    // The chosen leaves in pre-order.
    std::vector<CCascadeSelectorCellData::Ptr> selectedLeaves() const;
    // Walks a tree in pre-order without recursion, so deep trees are safe.
    static void walkPreOrder(
        const CCascadeSelectorCellData::Ptr& root,
        const std::function<void(const CCascadeSelectorCellData::Ptr&)>& block);

private:
    mutable std::mutex m_treeMutex;
    CCascadeSelectorCellData::Ptr m_root;
    int m_textType = kPartTitle;
};
