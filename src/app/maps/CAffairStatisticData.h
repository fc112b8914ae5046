#pragma once
// The figures on the affair tiles. The enterprise's statistics form (the first form of the
// hidden "<qzaffairdatacount>" directory) declares one data source per affair, named after the
// affair's key; the first row of that data source gives the tile its "title1"/"value1" and
// "title2"/"value2".
//
// Both operations block their (worker) thread and call their block exactly once before they
// return. The parsed page is kept for the life of the object, so a later preparation answers
// at once. Calls from several worker threads are serialised for the loading and parsing; the
// queries run side by side.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CDataOperationManager.h"
#include "CRichTextFrameAtt.h"
#include "CWorkflowObj.h"
#include "Value.h"

class CAffairStatisticData : public CDataOperationManagerDelegate {
public:
    using PrepareComplete = std::function<void(bool ready)>;
    using StatisticComplete =
        std::function<void(bool success, const std::optional<Dictionary>& subItems)>;

    CAffairStatisticData() = default;

    std::shared_ptr<CWorkflowObj> workflowObj() const;
    // The statistics form from the catalogue. Once a page is parsed it stays; a new form
    // only replaces the one remembered.
    void setWorkflowObj(std::shared_ptr<CWorkflowObj> workflow);
    std::shared_ptr<CRichTextFrameAtt> frameAtt() const;

    // YES once the statistics form is loaded (locally or from the server) and parsed. NO at
    // once without a statistics form, when the load fails, when the client is offline without
    // a local copy, or when the definition does not parse (the error is logged).
    void prepareStatisticComplete(const PrepareComplete& complete);
    // The figures of the affair with that key: NO without a prepared page, without a data
    // source of that name, or when its query fails; YES without a dictionary when the query
    // has no rows; else YES with column code -> value of the first row.
    void statisticForAffairWithKey(const std::string& key, const StatisticComplete& complete);

    // The local copy of a form, as the business manager archives it.
    static std::string localWorkflowPath(const std::string& userPath, int32_t enterprise,
                                         const _GUID& workflowid);

private:
    mutable std::mutex m_mutex;
    // Held through a whole preparation so two workers never load the form twice.
    std::mutex m_prepareMutex;
    std::shared_ptr<CWorkflowObj> m_workflowObj;
    std::shared_ptr<CRichTextFrameAtt> m_frameAtt;
};
