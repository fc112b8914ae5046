#pragma once
// Loads the affair catalogue for the affair list: locally when it was fetched today or the
// client is offline, else from the enterprise server; downloads new and changed forms; fills
// the affairs of a group with their statistics.
//
// Every operation runs its work on a worker thread and calls its blocks on the main queue.
// A final block gets nil or an error whose domain is the text to show. The catalogue steps of
// one manager run one at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "CAffairData.h"
#include "CBusinessDataRequestManager.h"
#include "CBusinessMessageManager.h"
#include "CDoubleArray.h"
#include "NSError.h"

class CAffairDataManager : public CBusinessDataRequestManager {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    using Complete = std::function<void(const ErrorPtr& error)>;
    // (number of forms, index of this form from 0, error, the continue flag: clear it to stop
    // the download after this form).
    using Process = std::function<void(int32_t total, int32_t index, const ErrorPtr& error,
                                       std::atomic<bool>* goOn)>;
    using StatisticProcess = std::function<void(int32_t index, const Dictionary& subItems)>;
    using StatisticComplete = std::function<void()>;

    // The texts a failure shows.
    static constexpr const char* kListFailedText = "事务列表获取失败";
    static constexpr const char* kDownloadStoppedText = "下载表单终止";

    CAffairDataManager();
    explicit CAffairDataManager(std::weak_ptr<CBusinessDataRequestManagerDelegate> delegate);

    const std::shared_ptr<CBusinessMessageManager>& businessMessageManager() const {
        return m_businessMessageManager;
    }
    int32_t enterpriseNumber() const { return m_enterpriseNumber; }
    const std::shared_ptr<CAffairData>& data() const { return m_data; }
    std::shared_ptr<CDoubleArray> daAllData() const;

    // The first load: the local catalogue when the daily check allows it and the local
    // "affairlist" folder exists, else the server's.
    void loadAffairMenuComplete(Complete complete);
    // The server's catalogue.
    void downloadAffairListComplete(Complete complete);
    // The server's catalogue, then every new or changed form, one after the other; progress
    // is reported (on the main queue, before the next form starts) for each form that answers.
    void downloadAllAffairProcess(Process process, Complete complete);
    // The statistics of the affairs of one group: each affair with figures is given them (its
    // dicSubItems) and reported on the main queue; the final block follows exactly once.
    void updateStatisticDataForGroup(int32_t group, StatisticProcess process,
                                     StatisticComplete complete);

    // The synchronous fetch the loads share: nil, or the error to show (code 20001). A
    // busy server manager (30005) answers nil and changes nothing.
    ErrorPtr downLoadAffaitListLocal(bool local, bool isswitch, bool update,
                                     ObjectArray<CGUID>* allGuid);
    // Refreshes every data-source definition of the enterprise; the result is not used.
    ErrorPtr modifyDataSourceDefine();

private:
    void finish(const ErrorPtr& error, const Complete& complete);

    std::shared_ptr<CBusinessMessageManager> m_businessMessageManager;
    int32_t m_enterpriseNumber = 0;
    std::shared_ptr<CAffairData> m_data = std::make_shared<CAffairData>();
    mutable std::mutex m_mutex;
    std::shared_ptr<CDoubleArray> m_daAllData;
    // One catalogue step at a time: the business manager's exchanges are not re-entrant.
    std::mutex m_catalogueMutex;
};
