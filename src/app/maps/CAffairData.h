#pragma once
// The affair catalogue as the affair list shows it: groups taken from the brackets of the
// directory names, each holding affairs or child groups of affairs.
//
// A directory named "[G]Child" puts its forms in a child group "Child" of group G; "[G]"
// puts them in G directly; a name without a (non-empty) bracketed group becomes a child of
// the trailing "无分类" group. Names like "<...>" are hidden and form no group; the first
// form of "<qzaffairdatacount>" is the statistics form.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CAffairDataCell.h"
#include "CDoubleArray.h"
#include "CWorkflowObj.h"
#include "Value.h"

class CAffairData {
public:
    using Cells = CAffairDataCell::Cells;

    static constexpr const char* kUngroupedTitle = "无分类";
    static constexpr const char* kStatisticDirectory = "<qzaffairdatacount>";

    CAffairData() = default;

    Dictionary& dicData() { return m_dicData; }
    const Cells& arData() const { return m_arData; }

    // Rebuilds the groups from a catalogue of (CDirectoryObj, array of CWorkflowObj) pairs;
    // a nil catalogue changes nothing.
    void updateDataWithDoubleArray(const std::shared_ptr<CDoubleArray>& catalogue);

    // The form of "<qzaffairdatacount>" met by the last rebuild; kept across rebuilds that
    // do not carry one, so a statistics form once seen is not lost.
    const std::shared_ptr<CWorkflowObj>& statisticWorkflowObj() const {
        return m_statisticWorkflowObj;
    }

    static bool isHideGroup(const std::string& name);
    // The text between the first "[" and the first "]" when both exist in that order.
    static std::optional<std::string> affairGroupName(const std::string& name);
    // The text after that "]" when the name has brackets, else the whole name.
    static std::string affairChildGroupName(const std::string& name);
    static std::shared_ptr<CAffairDataCell> cellForTitle(const std::string& title,
                                                         const Cells& group);

    std::vector<std::string> affairGroupNames() const;
    std::vector<std::string> affairNamesAtGroup(int32_t group) const;
    std::vector<std::string> affairChildGroupNamesAtGroup(int32_t group) const;
    std::vector<std::string> affairNamesAtGroup(int32_t group, int32_t childGroup) const;
    // Indexes outside the tree answer 0, nullptr and an empty list.
    int32_t affairNumberAtGroup(int32_t group) const;
    std::shared_ptr<CAffairDataCell> affairAtGroup(int32_t group, int32_t index) const;
    std::shared_ptr<CAffairDataCell> affairAtGroup(int32_t group, int32_t childGroup,
                                                   int32_t index) const;
    Cells affairsAtGroup(int32_t group) const;

private:
    Dictionary m_dicData;
    Cells m_arData;
    std::shared_ptr<CWorkflowObj> m_statisticWorkflowObj;
};
