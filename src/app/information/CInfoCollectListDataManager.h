#pragma once
// The model behind the favourites page: the favourite notices and the favourite files (all
// downloaded), read from the information store, in two sections of which only the non-empty
// ones are shown (notices first). It reloads when a favourite or read mark changes on the
// notices or files side, marks items read (the server is told), and removes favourites in a
// batch, telling the notices and files pages.
//
// The arrays change, the delegate is called and the notifications are posted on the main
// thread; the store works on its own threads.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "CBusinessDataRequestManager.h"
#include "CInfoLocalDataManager.h"
#include "NSError.h"
#include "NSIndexPath.h"
#include "NSIndexSet.h"
#include "NotificationCenter.h"

class CInfoCollectListDataManagerDelegate : public CBusinessDataRequestManagerDelegate {
public:
    // The arrays were replaced.
    virtual void infoDataUpdate() = 0;
    // The store could not be read or could not record a removal.
    virtual void infoDataError(const std::shared_ptr<NSError>& /*error*/) {}
};

class CInfoCollectListDataManager : public CBusinessDataRequestManager {
public:
    enum class Section { Notices, Files, None };
    // Sections to delete and rows to delete, numbered as the table was before the removal.
    using DeleteComplete =
        std::function<void(const NSIndexSet& sections, const std::vector<NSIndexPath>& rows)>;

    static constexpr const char* kErrorDomain = "收藏夹更新失败";
    static constexpr int64_t kReadFailed = 30020;
    static constexpr int64_t kRemoveFailed = 30021;

    CInfoCollectListDataManager();
    ~CInfoCollectListDataManager() override;

    // Loads the favourites at once and reloads on every favourite or read change.
    static std::shared_ptr<CInfoCollectListDataManager> initWithDelegate(
        std::weak_ptr<CInfoCollectListDataManagerDelegate> delegate);

    // The sections shown for the counts, and what a section number stands for.
    static int numberOfSections(size_t notices, size_t files);
    static Section sectionKind(int section, size_t notices, size_t files);
    int numberOfSections() const;
    Section sectionKind(int section) const;

    void updateData();
    void selectStateChangeAtRow(size_t row, int section, bool state);
    // Marks the item read when it is not: store, server reply, the other pages told.
    void readStateChangeAtRow(size_t row, int section, bool state);
    // Removes the selected items from the favourites; the rows and sections leave the arrays
    // only when the store recorded it, in the same main-thread step as the block is called.
    void confirmDeleteComplete(DeleteComplete complete);

    const CInfoNotiList& m_arNotiData() const { return _arNotiData; }
    void setM_arNotiData(CInfoNotiList list) { _arNotiData = std::move(list); }
    const CInfoFileList& m_arFileData() const { return _arFileData; }
    void setM_arFileData(CInfoFileList list) { _arFileData = std::move(list); }
    const std::shared_ptr<CInfoLocalDataManager>& localDataManager() const {
        return m_localDataManager;
    }

private:
    std::shared_ptr<CInfoCollectListDataManagerDelegate> listDelegate() const {
        return m_delegate.lock();
    }
    std::shared_ptr<CInfoCollectListDataManager> self();
    void finishDelete(const CInfoNotiList& notices, bool noticesOk, const CInfoFileList& files,
                      bool filesOk, const DeleteComplete& complete);

    std::shared_ptr<CInfoLocalDataManager> m_localDataManager;
    CInfoNotiList _arNotiData;
    CInfoFileList _arFileData;
    std::weak_ptr<CInfoCollectListDataManagerDelegate> m_delegate;
    bool m_observing = false;
};
