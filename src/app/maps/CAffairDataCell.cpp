/*
 * Creates catalogue cells and keeps their kind consistent: each setContent overload clears the
 * other kind of content, sets the type and recomputes the id.
 */
#include "CAffairDataCell.h"

#include "CGUID.h"

std::shared_ptr<CAffairDataCell> CAffairDataCell::affairDataCellWithTitle(
    std::optional<std::string> title, std::shared_ptr<CWorkflowObj> content) {
    auto cell = std::make_shared<CAffairDataCell>();
    cell->setTitle(std::move(title));
    cell->setContent(std::move(content));
    return cell;
}

std::shared_ptr<CAffairDataCell> CAffairDataCell::affairDataCellWithTitle(
    std::optional<std::string> title, Cells content) {
    auto cell = std::make_shared<CAffairDataCell>();
    cell->setTitle(std::move(title));
    cell->setContent(std::move(content));
    return cell;
}

// A null form still makes type 1, but its id stays unset.
void CAffairDataCell::setContent(std::shared_ptr<CWorkflowObj> workflow) {
    m_cells.clear();
    m_workflow = std::move(workflow);
    m_type = 1;
    m_szAffairId.reset();
    if (m_workflow) m_szAffairId = CGUID::GUIDLowStringWithGUIDBytes(m_workflow->workflowid());
}

// A group never carries an affair id.
void CAffairDataCell::setContent(Cells cells) {
    m_workflow.reset();
    m_cells = std::move(cells);
    m_type = 0;
    m_szAffairId.reset();
}
