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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CAffairDataCell.h"
#include "CAffairStatisticData.h"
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
    // The groups, in display order. A rebuild on a worker thread replaces the whole list at
    // once, so a reader on the main thread sees either the old or the new tree.
    Cells arData() const;

    // Rebuilds the groups from a catalogue of (CDirectoryObj, array of CWorkflowObj) pairs;
    // a nil catalogue changes nothing.
    void updateDataWithDoubleArray(const std::shared_ptr<CDoubleArray>& catalogue);

    // The statistics of the catalogue; one object for the life of the tree, so a parsed
    // statistics form survives rebuilds.
    const std::shared_ptr<CAffairStatisticData>& statisticData() const { return m_statisticData; }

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
    mutable std::mutex m_mutex;
    Cells m_arData;
    std::shared_ptr<CAffairStatisticData> m_statisticData =
        std::make_shared<CAffairStatisticData>();
};
