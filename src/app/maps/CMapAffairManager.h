#pragma once
// The map affairs of a map screen: the page a form sent to the map, or the forms of the
// catalogue directory "<地图事务>", each loaded completely as it is added.
//
// Threads: loading runs on a worker thread; the block runs on the main queue. The list is
// read on the main thread once loaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CMapAffairData.h"
#include "CQueueDictionary.h"

class CMapAffairManager : public std::enable_shared_from_this<CMapAffairManager> {
public:
    static constexpr const char* kMapAffairDirectory = "<地图事务>";
    static constexpr const char* kMapKey = "地图";
    static constexpr const char* kUntitled = "地图";

    CMapAffairManager() = default;
    ~CMapAffairManager();

    // Loads the map affairs for a screen's parameter list (none: the catalogue's).
    void updateDataWith(const std::shared_ptr<CQueueDictionary>& param,
                        std::function<void()> asyncComplete);
    void addAffairWithParam(const Value& param);
    // The names in order; "地图" for an affair without one.
    std::vector<std::string> affairTitles() const;
    void cancelRequest();

    std::vector<std::shared_ptr<CMapAffairData>> arMapAffairDatas() const;

private:
    void load(const std::shared_ptr<CQueueDictionary>& param);

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CMapAffairData>> m_arMapAffairDatas;
};
