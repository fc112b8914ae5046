#pragma once
// What the notices list and the shared-file list have in common: the managers they talk to,
// the full list and its filtered subset, the filter flag, selection, loads from the store and
// from the server, read marks (the server is told), removal and pushed items taken in at the
// top. Each list names its own delegate calls, how an item is identified, where its items are
// loaded from and the notifications its marks post.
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
#include "CMessageMessageManager.h"
#include "Calendar.h"
#include "DateFormat.h"
#include "NSError.h"
#include "NotificationCenter.h"

// What a list's marks post and how the store files its items.
struct CInfoListKind {
    InfoContentType content;
    // Posted when favourites were committed or the list was reloaded from the server.
    const char* collectStateUpdate;
    // Posted when an item was marked read, with the item's id under `idKey`.
    const char* readStateUpdate;
    const char* idKey;
};

template <class Derived, class Item, class ListDelegate>
class CInfoListDataManagerBase : public CBusinessDataRequestManager {
public:
    // The index a removal reports when the item was not in the list it refers to.
    static constexpr uint32_t kNotFound = 2147483647u;
    // The result of a load that succeeded.
    static constexpr int32_t kLoadSuccess = 1;

    using ItemType = Item;
    using Delegate = ListDelegate;
    using List = std::vector<std::shared_ptr<Item>>;
    using LoadComplete =
        std::function<void(int32_t result, List list, std::shared_ptr<NSError> error)>;

    // With needUpdate the list is loaded from the server, else from the store.
    static std::shared_ptr<Derived> initWithDelegate(std::weak_ptr<ListDelegate> delegate,
                                                     bool needUpdate) {
        auto manager = std::make_shared<Derived>();
        manager->setup(std::move(delegate));
        if (needUpdate)
            manager->reloadData();
        else
            manager->loadFromStore();
        return manager;
    }

    // The server's list replaces the shown one and lifts the filter; other screens are told
    // that the favourites may have changed.
    void reloadData() {
        loadOnMainThread(
            LoadSource::Server,
            [this](LoadComplete complete) { loadServerList(std::move(complete)); },
            [](CInfoListDataManagerBase& manager, int32_t result, const List& list,
               const std::shared_ptr<NSError>& error) {
                if (result != kLoadSuccess) return manager.notifyLoadFailure(error);
                manager.setFiltering(false);
                {
                    std::lock_guard lock(manager.m_mutex);
                    manager.m_arCellDataFiltered.clear();
                }
                static_cast<Derived&>(manager).updateDataWithData(list);
                manager.notifyDataUpdate();
                NotificationCenter::defaultCenter().postNotificationName(
                    manager.m_kind.collectStateUpdate);
                // The cache is shown, but the server's list could not be kept.
                if (error) manager.notifyLoadFailure(error);
            });
    }

    // Marks the shown row read or unread in the store; a pushed item's message is answered
    // read, and other screens are told.
    void readStateChangeAtRow(size_t row, bool state) {
        auto list = data();
        if (row >= list.size()) return;
        auto item = list[row];
        item->setM_bReaded(state);
        const std::string messageId = item->m_szMessageId();
        const _GUID id = itemId(*item);
        m_localDataManager->updateReadState(state, id, m_kind.content,
                                            [messageId](bool) { replyRead(messageId); });
        NotificationCenter::defaultCenter().postNotificationName(
            m_kind.readStateUpdate, nullptr,
            Dictionary{{m_kind.idKey, Value(CGUID::GUIDStringWithGUIDBytes(id))}});
    }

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

    // The id an item is known by in the store and in notifications.
    virtual _GUID itemId(const Item& item) const = 0;

protected:
    explicit CInfoListDataManagerBase(CInfoListKind kind) : m_kind(kind) {}

    virtual void notifyFilterStateChange(bool filtering) = 0;
    virtual void notifyDataUpdate() = 0;
    virtual void notifyLoadFailure(const std::shared_ptr<NSError>& error) = 0;
    // The list as the store has it, and the list as the server has it (after storing it).
    virtual void loadLocalList(LoadComplete complete) = 0;
    virtual void loadServerList(LoadComplete complete) = 0;

    std::shared_ptr<ListDelegate> listDelegate() const {
        std::lock_guard lock(m_mutex);
        return m_delegate.lock();
    }

    std::shared_ptr<Derived> self() {
        return std::static_pointer_cast<Derived>(this->shared_from_this());
    }

    // The managers are made before the lock is taken: the store takes its own lock.
    void setup(std::weak_ptr<ListDelegate> delegate) {
        this->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()));
        auto messages =
            CDataOperationManager::initWithDataOperationManagerDelegate<CInformationMessageManager>(
                {}, this->shared_from_this());
        auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM(
            {}, this->shared_from_this());
        std::lock_guard lock(m_mutex);
        m_msgManager = std::move(messages);
        m_localDataManager = std::move(store);
        m_delegate = std::move(delegate);
    }

    void loadFromStore() {
        loadOnMainThread(
            LoadSource::Store,
            [this](LoadComplete complete) { loadLocalList(std::move(complete)); },
            [](CInfoListDataManagerBase& manager, int32_t result, const List& list,
               const std::shared_ptr<NSError>& error) {
                if (result != kLoadSuccess) return manager.notifyLoadFailure(error);
                static_cast<Derived&>(manager).updateDataWithData(list);
                manager.notifyDataUpdate();
            });
    }

    // The server's records as new items received now.
    template <class Record>
    static List receivedItems(const ObjectArray<Record>& records,
                              void (Item::*attach)(std::shared_ptr<Record>)) {
        List list;
        const Date now = Calendar::now();
        for (const auto& record : records) {
            if (!record) continue;
            auto item = std::make_shared<Item>();
            ((*item).*attach)(record);
            item->setM_reciveDate(now);
            list.push_back(item);
        }
        return list;
    }

    // The records of an enterprise data source's rows: the title, the creator and the
    // creation time are read here, `fill` reads the rest by column name.
    using RowText = std::function<std::optional<std::string>(const char* column)>;
    template <class Record>
    static ObjectArray<Record> recordsFromDataSource(
        const CDataSourceMessageOutputObj& output,
        const std::function<void(Record&, const RowText&)>& fill) {
        ObjectArray<Record> records;
        if (!output.arOutput()) return records;
        for (const auto& row : *output.arOutput()) {
            if (!row) continue;
            const Dictionary cells = row->ToDictionary();
            const RowText text = [&cells](const char* column) -> std::optional<std::string> {
                const Value& value = cells.get(column);
                return value.string() ? std::optional<std::string>(*value.string()) : std::nullopt;
            };
            auto record = std::make_shared<Record>();
            fill(*record, text);
            record->setSzTitle(text("title"));
            record->setSzCreateor(text("usernumber"));
            record->setCreatedate(
                parseDate(text("createtime").value_or(""), "yyyy-MM-dd HH:mm:ss"));
            records.push_back(record);
        }
        return records;
    }

    enum class LoadSource { Store, Server };

    // Shows the progress view while `load` runs, and for a load from the server the table's
    // pull-refresh header too, open and turning until the answer is in, whatever it is; the
    // begin and end notices are queued on the main queue in that order. The result goes to
    // `shown` on the main thread, unless the manager is gone by then.
    void loadOnMainThread(
        LoadSource source, const std::function<void(LoadComplete)>& load,
        std::function<void(Derived&, int32_t, const List&, const std::shared_ptr<NSError>&)>
            shown) {
        const bool server = source == LoadSource::Server;
        this->progressViewBegin();
        if (server) this->pullRefreshViewBegin();
        std::weak_ptr<Derived> weak = self();
        load([weak, server, shown = std::move(shown)](int32_t result, List list,
                                                      std::shared_ptr<NSError> error) {
            dispatchMainQueueAsync([weak, server, shown, result, list = std::move(list), error] {
                auto manager = weak.lock();
                if (!manager) return;
                manager->progressViewEnd();
                if (server) manager->pullRefreshViewEnd();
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

    // "全部" lifts the filter; "已阅读" and "未阅读" keep the read or the unread items; any
    // other condition keeps the items `matches` accepts.
    void filterWithNamedCondition(const std::string& condition,
                                  const std::function<bool(const Item&)>& matches) {
        if (condition == "全部") return filterWithText(std::nullopt, {});
        if (condition == "已阅读")
            filterWithCompareBlock([](const Item& item) { return item.m_bReaded(); });
        else if (condition == "未阅读")
            filterWithCompareBlock([](const Item& item) { return !item.m_bReaded(); });
        else
            filterWithCompareBlock(matches);
        showFiltered();
    }

    void showFiltered() {
        setFiltering(true);
        notifyDataUpdate();
    }

    const CInfoListKind m_kind;
    mutable std::mutex m_mutex;  // the lists, the flags and the delegate
    std::shared_ptr<CInformationMessageManager> m_msgManager;
    std::shared_ptr<CInfoLocalDataManager> m_localDataManager;
    bool m_bFiltering = false;
    List m_arCellData;
    List m_arCellDataFiltered;
    std::weak_ptr<ListDelegate> m_delegate;

private:
    // Tells the server a pushed item was read; items known only from server lists have no
    // push message to reply to.
    static void replyRead(const std::string& messageId) {
        constexpr int32_t kReadStatus = 5;
        const _GUID id = CGUID::GUIDBytesWithGUIDString(messageId);
        if (CGUID::isEmptyGUID(id)) return;
        // No service delegate: the outcome is not used, and this runs on the store's worker,
        // where the hooks of the list's manager, which reach the screen, must not run.
        auto messages = std::make_shared<CMessageMessageManager>();
        CGWService::ErrorPtr error;
        messages->ReplyMessageInstance({std::make_shared<CGUID>(id)}, {kReadStatus}, &error);
    }
};
