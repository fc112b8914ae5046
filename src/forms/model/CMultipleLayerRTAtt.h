#pragma once
// The attributes of the controls that drill down through a tree one layer at a time: the
// multiple filter (a tree from data-source rows linked by id and parent id) and the multiple
// group (a tree written in the form). Choosing a leaf records its data as the selected data.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageOutputObj.h"
#include "CMultipleFilterData.h"
#include "CQueueDictionary.h"
#include "CRichTextAttClass.h"
#include "CRichTextContainerAtts.h"
#include "CStaticTextRTAtt.h"

// The base of the multi-level controls.
class CMultipleLayerRTAtt : public CRichTextFullScreenCtrlAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleLayerRTAtt)
    // How layers are shown.
    static constexpr int kLayerTiles = 0;
    static constexpr int kLayerTable = 1;
    OBRIN_RT_FIELD(int, m_type, setM_type, 0)
};

class CMultipleGroupRTAtt : public CMultipleLayerRTAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleGroupRTAtt)
    // Node id -> (title -> a link attribute, a subtree, or nothing).
    OBRIN_RT_FIELD(std::shared_ptr<CQueueDictionary>, m_qdTree, setM_qdTree)

    // The whole tree for an empty id, else what the node of that id opens (see below).
    Value FindTreeNodesWithID(const std::string& nodeId) const;
    // Depth first: a leaf link itself; a subtree of two or more pairs itself; a subtree of one
    // pair followed down through single children to the first level with more than one pair,
    // or to the level holding a lone leaf or empty subtree. Nil when nothing matches.
    static Value FindTreeNodesWithID(const std::shared_ptr<CQueueDictionary>& tree,
                                     const std::string& nodeId);
    // A pair's title and node.
    static std::string titleOfPair(const CQueueDictionary::PairPtr& pair);
    static Value nodeOfPair(const CQueueDictionary::PairPtr& pair);
};

class CMultipleFilterRTAtt : public CMultipleLayerRTAtt {
public:
    OBRIN_RT_ATT_CLASS(CMultipleFilterRTAtt)
    using Nodes = std::vector<CMultipleFilterData::Ptr>;

    OBRIN_RT_FIELD(std::optional<std::string>, m_szTitlecol, setM_szTitlecol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szSubidcol, setM_szSubidcol)
    OBRIN_RT_FIELD(std::optional<std::string>, m_szParentidcol, setM_szParentidcol)
    OBRIN_RT_FIELD(std::shared_ptr<CStaticTextRTAtt>, m_linkatt, setM_linkatt)

    std::shared_ptr<CDataSourceMessageOutputObj> m_datasource() const;
    // Keeps the rows and builds the tree from them: the root parent id is the value text when
    // a row has it as its parent, else the first non-empty parent id (which becomes the text).
    // Every parent id is expanded once, so cycles and duplicate ids end there. Rows without
    // the title, id or parent-id column give no tree; rows shorter than the first are skipped.
    void setM_datasource(std::shared_ptr<CDataSourceMessageOutputObj> output);
    Nodes m_arTree() const;

    // The layer to show for a parent id (see FindTreeNodesWithTree).
    Nodes FindTreeNodesWithParentID(const std::string& parentId) const;
    // Depth first: a level of that parent with more than one node; a single node is followed
    // down through single branches to the first level with more than one node, or to the last
    // lone leaf. Empty when nothing matches.
    static Nodes FindTreeNodesWithTree(const Nodes& nodes, const std::string& parentId);
    // A new node from the first row whose id is the id, or none.
    CMultipleFilterData::Ptr FindMultipleFilterDataWithID(const std::string& nodeId) const;

private:
    struct Columns {
        size_t title = 0, id = 0, parent = 0;
    };
    std::optional<Columns> columns(const ObjectArray<CRowObj>& rows) const;
    static CMultipleFilterData::Ptr CreateMulFilterData(const CRowObj& row, const Columns& at);

    mutable std::mutex m_treeMutex;
    std::shared_ptr<CDataSourceMessageOutputObj> m_output;
    Nodes m_tree;
};
