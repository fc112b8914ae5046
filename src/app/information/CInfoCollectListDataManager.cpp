/*
 * Keeps the favourites list: notices and files are read from the local store into two arrays,
 * shown as up to two table sections with notices first. The list reloads on creation and on four
 * collect or read notifications, and each store result is carried to the main queue before the
 * arrays or the delegate are touched. Ticks and read marks change items in place; read marks are
 * also written to the store and announced. Removal writes the ticked items' new state to the
 * store, then drops them from the arrays and hands the caller the sections and rows to delete.
 */
#include "CInfoCollectListDataManager.h"

#include <algorithm>

#include "CDispatchHelpers.h"
#include "CGWService.h"
#include "CInfoMsgManager.h"
#include "CMessageMessageManager.h"
#include "Dispatch.h"

namespace {

constexpr int32_t kCollectListReadStatus = 5;

// Tells the server a pushed item was read; items known only from server lists have no push
// message to reply to.
void collectListReplyRead(const std::string& messageId) {
    const _GUID id = CGUID::GUIDBytesWithGUIDString(messageId);
    // A message id that parses to the empty GUID sends no reply.
    if (CGUID::isEmptyGUID(id)) return;
    // No service delegate: the outcome is not used, and this runs on the store's worker, where
    // the hooks of the favourites' manager, which reach the page, must not run.
    auto messages = std::make_shared<CMessageMessageManager>();
    CGWService::ErrorPtr error;
    messages->ReplyMessageInstance({std::make_shared<CGUID>(id)}, {kCollectListReadStatus}, &error);
}

template <class List>
std::vector<int> collectListRowsOf(const List& removed, const List& current) {
    std::vector<int> rows;
    for (const auto& item : removed) {
        auto at = std::find(current.begin(), current.end(), item);
        if (at != current.end()) rows.push_back(static_cast<int>(at - current.begin()));
    }
    return rows;
}

}  // namespace

CInfoCollectListDataManager::CInfoCollectListDataManager() = default;

CInfoCollectListDataManager::~CInfoCollectListDataManager() {
    if (m_observing) NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<CInfoCollectListDataManager> CInfoCollectListDataManager::self() {
    return std::static_pointer_cast<CInfoCollectListDataManager>(shared_from_this());
}

std::shared_ptr<CInfoCollectListDataManager> CInfoCollectListDataManager::initWithDelegate(
    std::weak_ptr<CInfoCollectListDataManagerDelegate> delegate) {
    auto manager = std::make_shared<CInfoCollectListDataManager>();
    // The base class keeps a delegate link of its own type; converting it needs the lock, so a
    // delegate already gone leaves it empty.
    manager->setDelegate(std::weak_ptr<CDataOperationManagerDelegate>(delegate.lock()));
    manager->m_delegate = std::move(delegate);
    manager->m_localDataManager =
        CInfoLocalDataManager::initWithDataOperationManagerDelegateAttachDOM({}, manager);
    // The first load runs before the observers exist, so only later changes arrive through them.
    manager->updateData();
    std::weak_ptr<CInfoCollectListDataManager> weak = manager;
    for (const char* name :
         {infonotice::kNotiCollectStateUpdate, infonotice::kFileCollectStateUpdate,
          infonotice::kNotiReadStateUpdate, infonotice::kFileReadStateUpdate}) {
        NotificationCenter::defaultCenter().addObserver(
            manager.get(),
            [weak](const Notification&) {
                if (isMainThread()) {
                    if (auto m = weak.lock()) m->updateData();
                    return;
                }
                DispatchQueue::main()->async([weak] {
                    if (auto m = weak.lock()) m->updateData();
                });
            },
            name);
    }
    manager->m_observing = true;
    return manager;
}

// --- Sections ---------------------------------------------------------------------------------

int CInfoCollectListDataManager::numberOfSections(size_t notices, size_t files) {
    // Example: 2 notices and 3 files give 2 sections, 0 notices and 3 files give 1, and an empty
    // list gives 0.
    return (notices > 0 ? 1 : 0) + (files > 0 ? 1 : 0);
}

CInfoCollectListDataManager::Section CInfoCollectListDataManager::sectionKind(int section,
                                                                              size_t notices,
                                                                              size_t files) {
    // Notices take section 0 when there are any; otherwise files move up to it. Example: with no
    // notices, section 0 is Files and section 1 is None.
    if (section == 0) {
        if (notices > 0) return Section::Notices;
        return files > 0 ? Section::Files : Section::None;
    }
    if (section == 1 && notices > 0 && files > 0) return Section::Files;
    return Section::None;
}

int CInfoCollectListDataManager::numberOfSections() const {
    return numberOfSections(_arNotiData.size(), _arFileData.size());
}

CInfoCollectListDataManager::Section CInfoCollectListDataManager::sectionKind(int section) const {
    return sectionKind(section, _arNotiData.size(), _arFileData.size());
}

// --- Loading ----------------------------------------------------------------------------------

void CInfoCollectListDataManager::updateData() {
    // Without a store there is nothing to read, and no progress is shown.
    if (!m_localDataManager) return;
    progressViewBegin();
    std::weak_ptr<CInfoCollectListDataManager> weak = self();
    m_localDataManager->getInfoCollectListAsync(
        [weak](bool ok, CInfoNotiList notices, std::optional<CInfoFileList> files) {
            CInfoFileList fileList = files.value_or(CInfoFileList{});
            // The finished download state is set on the thread that delivered the result, before
            // the hop.
            for (const auto& file : fileList)
                file->setM_downloadState(CInfoFileSummaryData::kStateFinished);
            dispatchMainQueueAsync(
                [weak, ok, notices = std::move(notices), fileList = std::move(fileList)]() mutable {
                    auto manager = weak.lock();
                    if (!manager) return;
                    // A failed read shows an empty page, never half of the old one.
                    manager->_arNotiData = ok ? std::move(notices) : CInfoNotiList{};
                    manager->_arFileData = ok ? std::move(fileList) : CInfoFileList{};
                    // The delegate hears of the update even on failure, so the table redraws
                    // empty; the error follows once progress has ended.
                    auto delegate = manager->listDelegate();
                    if (delegate) delegate->infoDataUpdate();
                    manager->progressViewEnd();
                    if (!ok && delegate)
                        delegate->infoDataError(NSError::errorWithDescription(
                            kErrorDomain, kReadFailed, "favourites could not be read"));
                });
        });
}

// --- Marks ------------------------------------------------------------------------------------

void CInfoCollectListDataManager::selectStateChangeAtRow(size_t row, int section, bool state) {
    switch (sectionKind(section)) {
        case Section::Notices:
            // Rows past the end are ignored, as are sections that do not exist.
            if (row < _arNotiData.size()) _arNotiData[row]->setM_bSelected(state);
            return;
        case Section::Files:
            if (row < _arFileData.size()) _arFileData[row]->setM_bSelected(state);
            return;
        case Section::None:
            return;
    }
}

void CInfoCollectListDataManager::readStateChangeAtRow(size_t row, int section, bool state) {
    std::shared_ptr<CInfoListData> item;
    _GUID id{};
    // The defaults fit notices; the file branch overrides the type and the notification name.
    int32_t type = kInfoContentNoti;
    const char* outside = nullptr;
    switch (sectionKind(section)) {
        case Section::Notices:
            if (row >= _arNotiData.size()) return;
            item = _arNotiData[row];
            id = _arNotiData[row]->m_notiObj()->infonotiid();
            outside = infonotice::kNotiReadStateUpdateOutside;
            break;
        case Section::Files:
            if (row >= _arFileData.size()) return;
            item = _arFileData[row];
            id = _arFileData[row]->m_fileObj()->infofileid();
            type = kInfoContentFile;
            outside = infonotice::kFileReadStateUpdateOutside;
            break;
        case Section::None:
            return;
    }
    // An unchanged state returns before any notification or store write.
    if (item->m_bReaded() == state) return;
    item->setM_bReaded(state);
    // The item has already changed; the notification maps its GUID string to the new state.
    NotificationCenter::defaultCenter().postNotificationName(
        outside, nullptr, Dictionary{{CGUID::GUIDStringWithGUIDBytes(id), Value(state)}});
    // The message id is copied so the store's callback does not need the item, and the reply is
    // sent whatever the store reports.
    const std::string messageId = item->m_szMessageId();
    m_localDataManager->updateReadState(state, id, type,
                                        [messageId](bool) { collectListReplyRead(messageId); });
}

// --- Removal ----------------------------------------------------------------------------------

void CInfoCollectListDataManager::confirmDeleteComplete(DeleteComplete complete) {
    CInfoNotiList notices;
    CInfoFileList files;
    // Only ticked items are removed.
    for (const auto& item : _arNotiData)
        if (item->m_bSelected()) notices.push_back(item);
    for (const auto& item : _arFileData)
        if (item->m_bSelected()) files.push_back(item);
    // The store is given stand-ins that say "not a favourite": the items keep their flag
    // until the store has recorded the change.
    CInfoNotiList noticeMarks;
    for (const auto& item : notices) {
        auto mark = std::make_shared<CInfoNotiSummaryData>();
        mark->setM_notiObj(item->m_notiObj());
        noticeMarks.push_back(mark);
    }
    CInfoFileList fileMarks;
    for (const auto& item : files) {
        auto mark = std::make_shared<CInfoFileSummaryData>();
        mark->setM_fileObj(item->m_fileObj());
        fileMarks.push_back(mark);
    }
    progressViewBegin();
    std::weak_ptr<CInfoCollectListDataManager> weak = self();
    auto store = m_localDataManager;
    auto afterNotices = [weak, store, notices, files, fileMarks, complete](bool noticesOk) {
        auto finish = [weak, notices, noticesOk, files, complete](bool filesOk) {
            // The result reaches finishDelete on the main queue, and not at all if the manager is
            // gone.
            dispatchMainQueueAsync([weak, notices, noticesOk, files, filesOk, complete] {
                if (auto manager = weak.lock())
                    manager->finishDelete(notices, noticesOk, files, filesOk, complete);
            });
        };
        // A kind with no ticked items skips its store call and counts as succeeded. Example: two
        // notices and no files write the notices, then finish(true) runs at once.
        if (fileMarks.empty()) return finish(true);
        store->updateCollectStateForData(fileMarks, finish);
    };
    // Files are written only from the notices' callback, so the two writes never overlap and
    // finish runs once.
    if (noticeMarks.empty()) return afterNotices(true);
    store->updateCollectStateForData(noticeMarks, afterNotices);
}

void CInfoCollectListDataManager::finishDelete(const CInfoNotiList& notices, bool noticesOk,
                                               const CInfoFileList& files, bool filesOk,
                                               const DeleteComplete& complete) {
    // The paths are taken from the arrays as the table shows them now (a reload may have
    // come in between), before anything leaves them.
    const bool hadNotices = !_arNotiData.empty();
    // The file section is taken before notices leave the array, so paths refer to the layout
    // before the removal. Example: with 3 notices and 2 files, removing every notice and file row
    // 1 gives section 0 and the path (1, 1).
    const int fileSection = hadNotices ? 1 : 0;
    NSMutableIndexSet sections;
    std::vector<NSIndexPath> rows;
    // A failed write leaves that kind's items and flags as they were, while the other kind is
    // still removed.
    if (noticesOk && !notices.empty()) {
        const auto removed = collectListRowsOf(notices, _arNotiData);
        Dictionary marks;
        for (const auto& item : notices) {
            item->setM_bCollected(false);
            marks.set(CGUID::GUIDStringWithGUIDBytes(item->m_notiObj()->infonotiid()),
                      Value(false));
        }
        // Items already gone from the array add no paths, but their flag is still cleared and
        // announced.
        if (!removed.empty()) {
            // When every row of a section goes, the whole section is deleted instead of its rows.
            if (removed.size() == _arNotiData.size()) {
                sections.addIndex(0);
            } else {
                for (int row : removed) rows.emplace_back(0, row);
            }
            // Paths are taken before the erase, since erasing shifts the indexes.
            std::erase_if(_arNotiData, [&](const auto& item) {
                return std::find(notices.begin(), notices.end(), item) != notices.end();
            });
        }
        NotificationCenter::defaultCenter().postNotificationName(
            infonotice::kNotiCollectStateUpdateOutside, nullptr, marks);
    }
    if (filesOk && !files.empty()) {
        const auto removed = collectListRowsOf(files, _arFileData);
        Dictionary marks;
        for (const auto& item : files) {
            item->setM_bCollected(false);
            marks.set(CGUID::GUIDStringWithGUIDBytes(item->m_fileObj()->infofileid()),
                      Value(false));
        }
        if (!removed.empty()) {
            if (removed.size() == _arFileData.size()) {
                sections.addIndex(static_cast<size_t>(fileSection));
            } else {
                for (int row : removed) rows.emplace_back(fileSection, row);
            }
            std::erase_if(_arFileData, [&](const auto& item) {
                return std::find(files.begin(), files.end(), item) != files.end();
            });
        }
        NotificationCenter::defaultCenter().postNotificationName(
            infonotice::kFileCollectStateUpdateOutside, nullptr, marks);
    }
    // Progress ends before complete runs.
    progressViewEnd();
    if (complete) complete(sections, rows);
    // A failed write is reported once, after the part that succeeded has been applied.
    if (!noticesOk || !filesOk) {
        if (auto delegate = listDelegate())
            delegate->infoDataError(NSError::errorWithDescription(
                kErrorDomain, kRemoveFailed, "favourites could not be removed"));
    }
}
