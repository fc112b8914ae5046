#pragma once
// What the notices list and the shared-file list have in common: the managers they talk to,
// the full list and its filtered subset, the filter flag, selection, removal and pushed items
// taken in at the top. Each list names its own delegate calls and how an item is identified.
//
// The lists are guarded by m_mutex; the delegate hooks are called without it held.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CBusinessDataRequestManager.h"
#include "CContext.h"
#include "CDataSourceMessageManager.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDispatchHelpers.h"
#include "CInfoLocalDataManager.h"
#include "CInformationMessageManager.h"
#include "NSError.h"

template <class Derived, class Item>
class CInfoListDataManagerBase : public CBusinessDataRequestManager {
public:
    // The index a removal reports when the item was not in the list it refers to.
    static constexpr uint32_t kNotFound = 2147483647u;

    using List = std::vector<std::shared_ptr<Item>>;
    using LoadComplete =
        std::function<void(int32_t result, List list, std::shared_ptr<NSError> error)>;

    List data() const {
        std::lock_guard lock(m_mutex);
        return m_bFiltering ? m_arCellDataFiltered : m_arCellData;
    }

    List allData() const {
        std::lock_guard lock(m_mutex);
        return m_arCellData;
    }

    bool filtering() const {
        std::lock_guard lock(m_mutex);
        return m_bFiltering;
    }

    void setFiltering(bool filtering) {
        bool changed;
        {
            std::lock_guard lock(m_mutex);
            changed = m_bFiltering != filtering;
        }
        if (changed) notifyFilterStateChange(filtering);
        std::lock_guard lock(m_mutex);
        m_bFiltering = filtering;
    }

    void selectStateChangeAtRow(size_t row, bool state) {
        auto list = data();
        if (row < list.size()) list[row]->setM_bSelected(state);
    }

    void filterWithCompareBlock(const std::function<bool(const Item&)>& keep) {
        std::lock_guard lock(m_mutex);
        m_arCellDataFiltered.clear();
        for (const auto& item : m_arCellData)
            if (keep(*item)) m_arCellDataFiltered.push_back(item);
    }

    void removeData(const std::shared_ptr<Item>& item,
                    const std::function<void(uint32_t index)>& complete) {
        uint32_t index = kNotFound;
        if (item) {
            const _GUID id = itemId(*item);
            auto removeFrom = [&](List& list) {
                for (size_t i = 0; i < list.size(); ++i) {
                    if (itemId(*list[i]) == id) {
                        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                        return static_cast<uint32_t>(i);
                    }
                }
                return kNotFound;
            };
            std::lock_guard lock(m_mutex);
            index = removeFrom(m_arCellData);
            if (m_bFiltering) index = removeFrom(m_arCellDataFiltered);
        }
        if (complete) complete(index);
    }

    void insertData(const std::shared_ptr<Item>& item) {
        if (!item) return;
        std::lock_guard lock(m_mutex);
        m_arCellData.insert(m_arCellData.begin(), item);
        m_arCellDataFiltered.insert(m_arCellDataFiltered.begin(), item);
    }

    std::shared_ptr<CInfoLocalDataManager> localDataManager() const { return m_localDataManager; }

protected:
    virtual void notifyFilterStateChange(bool filtering) = 0;
    virtual void notifyDataUpdate() = 0;
    virtual _GUID itemId(const Item& item) const = 0;

    std::shared_ptr<Derived> self() {
        return std::static_pointer_cast<Derived>(this->shared_from_this());
    }

    // Made before the lock is taken: the store takes its own lock.
    void attachManagers() {
        auto messages =
            CDataOperationManager::initWithDataOperationManagerDelegate<CInformationMessageManager>(
                {}, this->shared_from_this());
        auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM(
            {}, this->shared_from_this());
        std::lock_guard lock(m_mutex);
        m_msgManager = std::move(messages);
        m_localDataManager = std::move(store);
    }

    // Shows the progress view while `load` runs; its result goes to `shown` on the main
    // thread, unless the manager is gone by then.
    void loadOnMainThread(
        const std::function<void(LoadComplete)>& load,
        std::function<void(Derived&, int32_t, const List&, const std::shared_ptr<NSError>&)>
            shown) {
        this->progressViewBegin();
        std::weak_ptr<Derived> weak = self();
        load([weak, shown = std::move(shown)](int32_t result, List list,
                                              std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, shown, result, list = std::move(list), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                shown(*manager, result, list, error);
            });
        });
    }

    // The server's records: the gateway's list when the enterprise has a multi-user gateway,
    // else the rows of the enterprise data source of that name. They go to `store` while the
    // manager lives; a failure goes to `complete` with the error.
    template <class Record>
    void fetchServerList(
        const std::function<void(
            CInformationMessageManager::Complete<std::optional<ObjectArray<Record>>>)>& askGateway,
        const std::string& dataSourceName,
        ObjectArray<Record> (*fromDataSource)(const CDataSourceMessageOutputObj&),
        std::function<void(Derived&, const ObjectArray<Record>&, LoadComplete)> store,
        LoadComplete complete) {
        constexpr int32_t kServerSuccess = 1;
        std::weak_ptr<Derived> weak = self();
        auto take = [weak, store = std::move(store), complete = std::move(complete)](
                        int32_t code, const ObjectArray<Record>& records,
                        const std::shared_ptr<NSError>& error) {
            auto manager = weak.lock();
            if (!manager) return;
            if (code != kServerSuccess) return complete(0, {}, error);
            store(*manager, records, complete);
        };
        auto context = CContext::GetContext();
        if (context && context->m_bMultiUserGateway()) {
            askGateway([take](int32_t code, std::optional<ObjectArray<Record>> records,
                              std::shared_ptr<NSError> error) {
                take(code, records.value_or(ObjectArray<Record>{}), error);
            });
            return;
        }
        auto source = std::make_shared<CDataSourceMessageManager>();
        source->simpleGetDataSourceWithDSName(
            dataSourceName, std::nullopt,
            [take, fromDataSource, source](
                int32_t code, const std::shared_ptr<CDataSourceMessageOutputObj>& output,
                const CGWService::ErrorPtr& error) {
                take(code, output ? fromDataSource(*output) : ObjectArray<Record>{}, error);
            });
    }

    // No text clears the filter (the screen is told only when one was on); else the items
    // that match stay.
    void filterWithText(const std::optional<std::string>& text,
                        const std::function<bool(const Item&, const std::string&)>& matches) {
        if (!text || text->empty()) {
            if (filtering()) {
                setFiltering(false);
                notifyDataUpdate();
            }
            return;
        }
        filterWithCompareBlock([&](const Item& item) { return matches(item, *text); });
        showFiltered();
    }

    void showFiltered() {
        setFiltering(true);
        notifyDataUpdate();
    }

    mutable std::mutex m_mutex;  // the lists and the flags
    std::shared_ptr<CInformationMessageManager> m_msgManager;
    std::shared_ptr<CInfoLocalDataManager> m_localDataManager;
    bool m_bFiltering = false;
    List m_arCellData;
    List m_arCellDataFiltered;
};
