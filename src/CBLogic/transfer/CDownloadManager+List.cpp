// The operations of the download manager on single downloads: stop, delete, download again,
// look up, delegates, enumeration, the rows of table download, opening a finished file, and
// the duplicate checks of the package updates.

#include <filesystem>

#include "CContext.h"
#include "CDispatchHelpers.h"
#include "CDispatchQueueWrapper.h"
#include "CDownloadManager.h"
#include "CFileHelper.h"
#include "CGUID.h"
#include "UIViewController.h"

namespace {

// An unnamed text value for one "?" placeholder of the download table's statements.
CSQLKv text(const std::string& value) {
    return CSQLKv("", Value(value), kSQLKvText);
}

}  // namespace

// For each listed URL, the item is replaced at the same index by the operation freshOperation
// makes from it, placed and written as stopped, and announced; the URLs actually stopped go to
// complete.
void CDownloadManager::stopDownloadingIndexsWithURLs(
    const std::vector<std::string>& URLs,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, KeysComplete complete) {
    auto self = shared_from_this();
    // The work leaves the calling thread, and the list changes run synchronously on the list's
    // queue, so complete runs only after every URL has been handled.
    dispatchOffMainThread([self, URLs, delegate, complete = std::move(complete)] {
        std::vector<std::string> stopped;
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& url : URLs) {
                auto h = self->indexOfURL(url);
                if (!h) continue;
                auto old = self->_arDlingindex[*h];
                // Offline data files are fetched by the enterprise update, not by the user.
                if (old->mi()->nTargettype() == 3) continue;
                old->stopDownload();
                // With a delegate, only that listener is dropped; with none, every listener of the
                // item is dropped.
                if (delegate) {
                    old->removeOperationDelegate(delegate);
                } else {
                    old->removeAllOperationdelegate();
                }
                auto op = self->freshOperation(old, true);
                self->_arDlingindex[*h] = op;
                self->place(op, kDownloadItemStopped, h);
                self->writeState(*op, kDownloadItemStopped, true);
                // Listeners get the stopped item after its row has been written.
                self->notify(op->item(kDownloadItemStopped));
                stopped.push_back(url);
            }
        });
        // Receives only the URLs that were in the list and were not offline data files, in the
        // order given.
        if (complete) complete(stopped);
    });
}

// Matches on the message's content, which holds the download URL; an empty content matches an
// empty key.
void CDownloadManager::deleteDownloadingIndexWithURLs(const std::vector<std::string>& URLs,
                                                      KeysComplete complete) {
    deleteDownloadingIndexWithCondition(
        URLs,
        [](const std::string& key, const CMessageInstanceObj& mi) {
            return mi.szContent().value_or("") == key;
        },
        std::move(complete));
}

// Matches on the extend id text, the table's id column.
void CDownloadManager::deleteDownloadingIndexWithGUIDs(const std::vector<std::string>& ids,
                                                       KeysComplete complete) {
    deleteDownloadingIndexWithCondition(
        ids,
        [](const std::string& key, const CMessageInstanceObj& mi) {
            return mi.szExtendid().value_or("") == key;
        },
        std::move(complete));
}

// For each key, only the first matching list item is deleted. A key with no match is skipped and
// left out of the answer.
void CDownloadManager::deleteDownloadingIndexWithCondition(
    const std::vector<std::string>& keys,
    const std::function<bool(const std::string&, const CMessageInstanceObj&)>& compare,
    KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, keys, compare, complete = std::move(complete)] {
        std::vector<std::string> deleted;
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& key : keys) {
                for (size_t i = 0; i < self->_arDlingindex.size(); ++i) {
                    auto op = self->_arDlingindex[i];
                    if (!compare(key, *op->mi())) continue;
                    // Deleting shifts the later items down; the break right after keeps the loop
                    // from reading past the removed index.
                    self->deleteDownloadingIndex(i, op);
                    // Listeners get a bare message carrying the ids, the URL and
                    // kDownloadItemDeleted, with both numbers of itemWithRow at 0.
                    CMessageInstanceObj gone;
                    gone.setExtendid(op->mi()->extendid());
                    gone.setSzExtendid(op->mi()->szExtendid());
                    gone.setSzContent(op->mi()->szContent());
                    gone.setNReadstatus(kDownloadItemDeleted);
                    self->notify(CDownloadOperationItem::itemWithRow(gone, 0, 0));
                    deleted.push_back(key);
                    break;
                }
            }
        });
        if (complete) complete(deleted);
    });
}

// Acts only when the list still holds this same operation at this index, which catches an index
// that went stale after the caller looked it up. A stale index answers false and changes nothing.
bool CDownloadManager::deleteDownloadingIndex(
    size_t index, const std::shared_ptr<CDownloadOperation>& operation) {
    bool deleted = false;
    _dlingIndexQueue->dispatchThreadSync([&] {
        if (!operation || index >= _arDlingindex.size() || _arDlingindex[index] != operation) {
            return;
        }
        // The transfer is stopped before its partial file and that file's validator are removed.
        operation->stopDownload();
        const std::string partial = CDownloadOperation::temporaryPath(
            defaultStorePath(), operation->mi()->szContent().value_or(""));
        CFileHelper::deleteFileDir(partial);
        CFileHelper::deleteFileDir(CDownloadOperation::validatorPath(partial));
        removeAt(index);
        // True only when the row delete answers kSQLiteDone (101); the list item and the partial
        // files are gone either way.
        deleted = _commonindex->DeleteIndexOnTable(
                      CCommonIndex::kDownload, "id=?",
                      {text(operation->mi()->szExtendid().value_or(""))}) == kSQLiteDone;
    });
    return deleted;
}

void CDownloadManager::deleteFinishedFiles(const std::vector<std::string>& URLs) {
    for (const auto& url : URLs) {
        const std::string name = urlFileName(url);
        if (!name.empty()) CFileHelper::deleteFileDir(defaultStorePath() + "/" + name);
    }
}

// Removes finished rows by id, together with their files. An id that is still in the download list
// is skipped and left out of the answer.
void CDownloadManager::deleteDownloadFinishedIndexWithGUIDs(const std::vector<std::string>& ids,
                                                            KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, ids, complete = std::move(complete)] {
        std::vector<std::string> deleted;
        // Under the list guard, so that a key that is (again) in the list is left alone.
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& id : ids) {
                bool listed = false;
                for (const auto& op : self->_arDlingindex)
                    if (op->mi()->szExtendid().value_or("") == id) listed = true;
                if (listed) continue;
                // The URL is read before the row goes, because the file's name comes from it; when
                // several rows match, the last one read names the file.
                auto urls = self->selectTexts(
                    std::string("select contents from ") + kTable + " where id=?", {text(id)});
                // The delete result is not checked, so the id is answered as deleted even when no
                // row matched.
                self->_commonindex->DeleteIndexOnTable(CCommonIndex::kDownload, "id=?", {text(id)});
                if (!urls.empty()) self->deleteFinishedFiles({urls.back()});
                deleted.push_back(id);
            }
        });
        if (complete) complete(deleted);
    });
}

// Works like the id form but is keyed by the contents column: every row of the URL goes in one
// delete.
void CDownloadManager::deleteDownloadFinishedIndexWithURLs(const std::vector<std::string>& URLs,
                                                           KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, URLs, complete = std::move(complete)] {
        std::vector<std::string> deleted;
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& url : URLs) {
                if (self->indexOfURL(url)) continue;
                self->_commonindex->DeleteIndexOnTable(CCommonIndex::kDownload, "contents=?",
                                                       {text(url)});
                self->deleteFinishedFiles({url});
                deleted.push_back(url);
            }
        });
        if (complete) complete(deleted);
    });
}

// For each URL not in the list, the first stored row becomes a waiting list item again and the old
// file is deleted; the scan thread starts when anything was queued.
void CDownloadManager::redownloadWithURLs(
    const std::vector<std::string>& URLs,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, URLs, delegate, complete = std::move(complete)] {
        std::vector<std::string> queued;
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& url : URLs) {
                // A URL still in the list keeps its item.
                if (self->indexOfURL(url)) continue;
                std::optional<ObjectArray<CMessageInstanceObj>> rows;
                // Finds the stored rows of the URL. A URL with no row is skipped and left out of
                // the answer.
                self->getDownloadIndexs(&rows, "where contents=?", {text(url)});
                if (!rows || rows->empty()) continue;
                auto mi = rows->front();
                const std::string id = mi->szExtendid().value_or("");
                self->deleteFinishedFiles({url});
                // A URL downloaded more than once has a finished row per download, all naming
                // the file just deleted: the one taken is downloaded again, the others go, so
                // that the URL comes back as one item with one row.
                self->_commonindex->DeleteIndexOnTable(
                    CCommonIndex::kDownload, "contents=? and id<>?", {text(url), text(id)});
                // Message type, sender and receiver go to 0 in the object and in the row, so the
                // row no longer reads as finished (type 1). Sender and receiver are what
                // resumeDownloadStatusWithURLs hands to itemWithRow.
                mi->setNMessagetype(0);
                mi->setNSender(0);
                mi->setNReceiver(0);
                auto op = self->initDownloadOperationChannel(mi, 0, 0);
                op->addOperationDelegate(delegate);
                // Placed with no index, as a new item, whereas stopDownloadingIndexsWithURLs
                // replaces an item in place.
                self->place(op, kDownloadItemWaiting, std::nullopt);
                // The existing row is updated by id rather than a new one added, so the URL keeps
                // a single row.
                self->_commonindex->ModifyIndexOnTable(
                    std::string("update ") + kTable +
                        " set messagetype=0,readstatus=?,status=?,sender=0,receiver=0 where id=?",
                    {CSQLKv("", Value(static_cast<int32_t>(kDownloadItemWaiting)), kSQLKvInt),
                     CSQLKv("", Value(mi->nStatus()), kSQLKvInt), text(id)});
                auto snapshot = op->item(kDownloadItemWaiting);
                self->notify(snapshot);
                // The caller's delegate gets the waiting item directly as well as through the
                // general notification.
                if (delegate) delegate->refreshDownloadOperationItemPercent(snapshot);
                queued.push_back(url);
            }
        });
        // Started after the list work has ended, and only when at least one URL was queued.
        if (!queued.empty()) self->openScanThread();
        if (complete) complete(queued);
    });
}

// A listed URL answers its live item and gains the delegate; a URL that is only in the table
// answers an item built from its first row; an unknown URL is skipped.
void CDownloadManager::resumeDownloadStatusWithURLs(
    const std::vector<std::string>& URLs,
    const std::shared_ptr<CDownloadOperationDelegate>& delegate, KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, URLs, delegate, complete = std::move(complete)] {
        self->_dlingIndexQueue->dispatchThreadSync([&] {
            for (const auto& url : URLs) {
                std::shared_ptr<CDownloadOperationItem> snapshot;
                if (auto h = self->indexOfURL(url)) {
                    auto op = self->_arDlingindex[*h];
                    snapshot = op->item(static_cast<uint32_t>(op->mi()->nReadstatus()));
                    op->addOperationDelegate(delegate);
                } else {
                    std::optional<ObjectArray<CMessageInstanceObj>> rows;
                    self->getDownloadIndexs(&rows, "where contents=?", {text(url)});
                    if (!rows || rows->empty()) continue;
                    const auto& mi = *rows->front();
                    snapshot =
                        CDownloadOperationItem::itemWithRow(mi, mi.nSender(), mi.nReceiver());
                }
                self->notify(snapshot);
                if (delegate) delegate->refreshDownloadOperationItemPercent(snapshot);
            }
        });
        // complete always receives the URLs as given, including the skipped ones.
        if (complete) complete(URLs);
    });
}

// Drops one listener per pair; a URL that is not in the list is ignored.
void CDownloadManager::removeDownloaingOperationDelegate(
    const std::vector<std::pair<std::string, std::shared_ptr<CDownloadOperationDelegate>>>&
        delegates) {
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& [url, delegate] : delegates)
            if (auto h = indexOfURL(url)) _arDlingindex[*h]->removeOperationDelegate(delegate);
    });
}

void CDownloadManager::removeDownloaingOperationDelegateWithURLs(
    const std::vector<std::string>& URLs) {
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& url : URLs)
            if (auto h = indexOfURL(url)) _arDlingindex[*h]->removeAllOperationdelegate();
    });
}

void CDownloadManager::removeDownloadingAllOperationDelegate() {
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& op : _arDlingindex) op->removeAllOperationdelegate();
    });
}

// Calls the block for each item in list order under the list's queue; the block sets its bool to
// stop after the current item.
void CDownloadManager::enumDownloadingIndex(
    const std::function<void(size_t, const std::shared_ptr<CDownloadOperation>&, bool&)>& block) {
    _dlingIndexQueue->dispatchThreadSync([&] {
        bool stop = false;
        for (size_t i = 0; i < _arDlingindex.size() && !stop; ++i) block(i, _arDlingindex[i], stop);
    });
}

int CDownloadManager::getDownloadIndexs(std::optional<ObjectArray<CMessageInstanceObj>>* rows,
                                        const std::string& where, const SQLKvList& values) {
    return _commonindex->GetIndexsOnTable(CCommonIndex::kDownload, rows, where, values);
}

int CDownloadManager::getDownloadIndexsMi(int32_t messagetype,
                                          std::optional<ObjectArray<CMessageInstanceObj>>* rows) {
    return getDownloadIndexs(rows, "where messagetype=?",
                             {CSQLKv("", Value(messagetype), kSQLKvInt)});
}

void CDownloadManager::getDownloadFinishedIndexsAsyncComplete(
    std::function<void(int, const ObjectArray<CMessageInstanceObj>&)> complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, complete = std::move(complete)] {
        std::optional<ObjectArray<CMessageInstanceObj>> rows;
        // Message type 1 marks finished rows; a failed read passes its code with an empty list.
        int rc = self->getDownloadIndexsMi(1, &rows);
        if (complete) complete(rc, rows.value_or(ObjectArray<CMessageInstanceObj>{}));
    });
}

// 0 when the read succeeded with no rows and 1 when it found rows; otherwise the read's own
// nonzero code.
int CDownloadManager::isDownloadIndexExist(int32_t messagetype) {
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    int rc = getDownloadIndexsMi(messagetype, &rows);
    if (rc != 0) return rc;
    return rows && !rows->empty() ? 1 : 0;
}

std::vector<std::string> CDownloadManager::selectTexts(const std::string& sql,
                                                       const SQLKvList& values) {
    std::vector<std::string> out;
    // The statement is prepared on a helper of its own over the store's connection, so it is never
    // shared with another call; the result is column 0 of each row, as text.
    CSQLiteHelper statement(_commonindex->m_sql().m_sqlhandle());
    // A failed prepare or bind answers an empty list, the same answer as no rows.
    if (statement.prepareExecSQL(sql) != 0) return out;
    if (statement.putField(values) != 0) {
        statement.finalizeStatement();
        return out;
    }
    while (statement.selectRowContinue()) out.push_back(statement.getFieldNSString(0));
    statement.finalizeStatement();
    return out;
}

// True only when a preview was started for an existing file inside the store folder.
bool CDownloadManager::openDownloadFinishedFile(
    const std::string& fileName, const std::shared_ptr<UIViewController>& viewController) {
    // Only a file of the store folder: a name that climbs out of it, or names none, opens nothing.
    const auto local = CFileHelper::localFilePath(defaultStorePath(), fileName);
    if (!local) return false;
    const std::string& path = *local;
    if (!CFileHelper::isFileExist(path)) return false;
    auto controller =
        UIDocumentInteractionController::interactionControllerWithURL("file://" + path);
    {
        // The controller is kept until the preview ends, and the parent only weakly, so the view
        // controller is not kept alive by the manager.
        std::lock_guard lock(m_previewMutex);
        m_preview = controller;
        m_previewParent = viewController;
    }
    controller->setDelegate(
        std::static_pointer_cast<UIDocumentInteractionControllerDelegate>(shared_from_this()));
    controller->presentPreviewAnimated(true);
    return true;
}

UIViewController* CDownloadManager::documentInteractionControllerViewControllerForPreview(
    UIDocumentInteractionController&) {
    std::lock_guard lock(m_previewMutex);
    // Null once the parent view controller is gone.
    return m_previewParent.lock().get();
}

void CDownloadManager::documentInteractionControllerDidEndPreview(
    UIDocumentInteractionController&) {
    std::lock_guard lock(m_previewMutex);
    // Releases the controller that was kept for the preview.
    m_preview.reset();
}

void CDownloadManager::documentInteractionControllerDidDismissOpenInMenu(
    UIDocumentInteractionController&) {
    std::lock_guard lock(m_previewMutex);
    m_preview.reset();
}

// --- Duplicate checks -----------------------------------------------------------------------

void CDownloadManager::clearExistSameDownloadingIndexWithURLs(const std::vector<std::string>& URLs,
                                                              KeysComplete complete) {
    // Forwards to the URL delete, with the same answer.
    deleteDownloadingIndexWithURLs(URLs, std::move(complete));
}

void CDownloadManager::clearExistSameDownloadingIndexWithGUIDs(const std::vector<std::string>& ids,
                                                               KeysComplete complete) {
    deleteDownloadingIndexWithGUIDs(ids, std::move(complete));
}

// Only ids that have a stored row are passed on; these lookups run outside the list's queue.
void CDownloadManager::clearExistSameDownloadFinishedFilesWithGUIDs(
    const std::vector<std::string>& ids, KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, ids, complete = std::move(complete)]() mutable {
        std::vector<std::string> known;
        for (const auto& id : ids) {
            std::optional<ObjectArray<CMessageInstanceObj>> rows;
            self->getDownloadIndexs(&rows, "where id=?", {text(id)});
            if (rows && !rows->empty()) known.push_back(id);
        }
        // deleteDownloadFinishedIndexWithGUIDs still skips ids that are in the download list, so
        // complete receives a subset of the ids found.
        self->deleteDownloadFinishedIndexWithGUIDs(known, std::move(complete));
    });
}

// Each URL maps to the id of the last row read for it; URLs with no row or an empty id are
// dropped, and the answer lists ids, not URLs.
void CDownloadManager::clearExistSameDownloadFinishedFilesWithURLs(
    const std::vector<std::string>& URLs, KeysComplete complete) {
    auto self = shared_from_this();
    dispatchOffMainThread([self, URLs, complete = std::move(complete)]() mutable {
        std::vector<std::string> ids;
        for (const auto& url : URLs) {
            auto found = self->selectTexts(
                std::string("select id from ") + kTable + " where contents=?", {text(url)});
            if (!found.empty() && !found.back().empty()) ids.push_back(found.back());
        }
        self->deleteDownloadFinishedIndexWithGUIDs(ids, std::move(complete));
    });
}

// Lists each URL that is in the download list once, without repeats; when none is listed, the
// answer is nothing instead of an empty list.
std::optional<std::vector<std::string>> CDownloadManager::isExistSameDownloadingTasks(
    const std::vector<std::string>& URLs) {
    std::vector<std::string> found;
    _dlingIndexQueue->dispatchThreadSync([&] {
        for (const auto& url : URLs)
            if (indexOfURL(url) && std::find(found.begin(), found.end(), url) == found.end())
                found.push_back(url);
    });
    if (found.empty()) return std::nullopt;
    return found;
}

std::optional<std::vector<std::string>>
CDownloadManager::isExistSameDownloadFinishedFilesWithFileName(const std::string& fileName) {
    std::vector<std::string> urls;
    _dlingIndexQueue->dispatchThreadSync([&] {
        // The name is bound, not spliced into the text: keep the LIKE escapes ("/" as the
        // escape character) but not the doubled quotes that only a literal needs.
        std::string escaped = CSQLiteHelper::replaceSpecialString(fileName);
        // Each "''" pair loses one quote, and the search restarts one past the kept quote: "''''"
        // becomes "'''" and then "''".
        for (size_t at = escaped.find("''"); at != std::string::npos;
             at = escaped.find("''", at + 1))
            escaped.erase(at, 1);
        // Matches contents that end in a backslash or a slash followed by the name, so "a.pdf"
        // finds ".../a.pdf" but not ".../xa.pdf".
        urls =
            selectTexts(std::string("select contents from ") + kTable +
                            " where contents like ? escape '/' or contents like ? escape '/'",
                        {text("%\\" + escaped), text("%//" + escaped)});  // "//": a literal slash
    });
    if (urls.empty()) return std::nullopt;
    // Only the last URL read is answered, as a one-element list; no match gives nothing.
    return std::vector<std::string>{urls.back()};
}

void CDownloadManager::sharedClearExistSameDownloadingIndexWithGUIDs(
    const std::vector<std::string>& ids, std::function<void(bool)> complete) {
    // Without a shared manager, complete gets false at once; otherwise it gets true when the clear
    // ends, whatever was deleted.
    auto manager = getDownloadManager();
    if (!manager) {
        if (complete) complete(false);
        return;
    }
    manager->clearExistSameDownloadingIndexWithGUIDs(ids,
                                                     [complete](const std::vector<std::string>&) {
                                                         if (complete) complete(true);
                                                     });
}

void CDownloadManager::sharedClearExistSameDownloadFinishedFilesWithGUIDs(
    const std::vector<std::string>& ids, std::function<void(bool)> complete) {
    auto manager = getDownloadManager();
    if (!manager) {
        if (complete) complete(false);
        return;
    }
    manager->clearExistSameDownloadFinishedFilesWithGUIDs(
        ids, [complete](const std::vector<std::string>&) {
            if (complete) complete(true);
        });
}
