#pragma once
// One entry of the affair catalogue tree: an affair (a form) or a group holding entries.
//
// The content decides the kind: a form makes an affair (type 1, id the form's workflow id
// as lower-case GUID text), a list of cells makes a group (type 0, no id).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CWorkflowObj.h"
#include "Value.h"

class CAffairDataCell {
public:
    using Cells = std::vector<std::shared_ptr<CAffairDataCell>>;

    CAffairDataCell() = default;

    // affairDataCellWithTitle:content: for an affair and for a group.
    static std::shared_ptr<CAffairDataCell> affairDataCellWithTitle(
        std::optional<std::string> title, std::shared_ptr<CWorkflowObj> content);
    static std::shared_ptr<CAffairDataCell> affairDataCellWithTitle(
        std::optional<std::string> title, Cells content);

    // The affair's workflow id in lower-case GUID text; nil for a group.
    const std::optional<std::string>& szAffairId() const { return m_szAffairId; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> value) { m_title = std::move(value); }
    // The affair's statistics ("title1", "value1", "title2", "value2"); nil until filled.
    const std::optional<Dictionary>& dicSubItems() const { return m_dicSubItems; }
    void setDicSubItems(std::optional<Dictionary> value) { m_dicSubItems = std::move(value); }

    // Setting either content replaces the other and sets the type and id.
    void setContent(std::shared_ptr<CWorkflowObj> workflow);
    void setContent(Cells cells);
    // The form of an affair; nullptr for a group.
    const std::shared_ptr<CWorkflowObj>& workflow() const { return m_workflow; }
    // The entries of a group; empty for an affair.
    const Cells& cells() const { return m_cells; }
    Cells& cells() { return m_cells; }

    // 1 = affair, 0 = group.
    int32_t type() const { return m_type; }

private:
    std::optional<std::string> m_szAffairId;
    std::optional<std::string> m_title;
    std::optional<Dictionary> m_dicSubItems;
    std::shared_ptr<CWorkflowObj> m_workflow;
    Cells m_cells;
    int32_t m_type = 0;
};
