/*
 * Merges downloaded offline data-source packages into the local store and reports the downloads
 * that concern data sources. One shared instance sits behind a mutex, and one process-wide record
 * numbers each finished merge per URL. GetDownloadOKIndexsForEnterpriseDataSourceUpdateExpand
 * reads the finished downloads and runs ExpandingDataPackage on each. That call runs mergePackage
 * and then records its number and result, which a caller compares against a number read earlier
 * from lastPackageMergeNumber through packageMergedAfter. mergePackage finds the file, splits the
 * title into six fields, brackets the merge with a mark file and drops the download index
 * afterwards.
 */
#include "CEntDSDataExpand.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "CDataFileObj.h"
#include "CDataSourceHelper.h"
#include "CDownloadManager.h"
#include "CDownloadOperation.h"
#include "CEnterpriseDataUpdate.h"
#include "CFileHelper.h"
#include "CGUID.h"
#include "CWaitingSemaphore.h"
#include "ConsoleLog.h"

namespace {

std::mutex& entDSExpandMutex() {
    static std::mutex mutex;
    return mutex;
}

// The instance is read and written only while entDSExpandMutex is held.
std::shared_ptr<CEntDSDataExpand>& entDSExpandInstance() {
    static std::shared_ptr<CEntDSDataExpand> instance;
    return instance;
}

// The name the download manager gives the finished file of the URL; empty when it names none.
std::string entDSExpandFileName(const std::string& url) {
    return CFileHelper::localFileName(url, CServerNameKind::kURL).value_or("");
}

// The encryption flag: a whole number.
bool entDSExpandIsFlag(const std::string& text) {
    // One leading '-' is allowed. "-" alone fails because the size must exceed the sign, "-12"
    // passes and "1a" fails.
    const size_t digits = !text.empty() && text.front() == '-' ? 1 : 0;
    return text.size() > digits &&
           std::all_of(text.begin() + static_cast<ptrdiff_t>(digits), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

// The fields [from, to) joined again with "|".
std::string entDSExpandJoin(const std::vector<std::string>& fields, size_t from, size_t to) {
    // For fields ["a","b","c"], from 1 to 3 gives "b|c", and from equal to to gives an empty
    // string.
    std::string joined;
    for (size_t i = from; i < to; ++i) {
        if (i > from) joined += '|';
        joined += fields[i];
    }
    return joined;
}

// The numbered ends of package merges: the counter and, per URL, the latest merge's number
// and result.
struct EntDSMergeRecord {
    std::mutex mutex;
    uint64_t last = 0;
    std::unordered_map<std::string, std::pair<uint64_t, int32_t>> byURL;
};

EntDSMergeRecord& entDSMergeRecord() {
    static EntDSMergeRecord record;
    return record;
}

}  // namespace

uint64_t CEntDSDataExpand::lastPackageMergeNumber() {
    auto& record = entDSMergeRecord();
    std::lock_guard lock(record.mutex);
    return record.last;
}

std::optional<int32_t> CEntDSDataExpand::packageMergedAfter(const std::string& url,
                                                            uint64_t number) {
    auto& record = entDSMergeRecord();
    std::lock_guard lock(record.mutex);
    const auto found = record.byURL.find(url);
    // Only a merge numbered above the given number counts. With number 7, a record (7, r) gives
    // none and (8, r) gives r.
    if (found == record.byURL.end() || found->second.first <= number) return std::nullopt;
    return found->second.second;
}

void CEntDSDataExpand::InitEntDataExpand() {
    std::lock_guard lock(entDSExpandMutex());
    // Repeated calls keep the existing instance.
    if (!entDSExpandInstance()) entDSExpandInstance() = std::make_shared<CEntDSDataExpand>();
}

std::shared_ptr<CEntDSDataExpand> CEntDSDataExpand::GetEntDataExpand() {
    std::lock_guard lock(entDSExpandMutex());
    return entDSExpandInstance();
}

void CEntDSDataExpand::ReleaseEntDataExpand() {
    // previous is declared before the lock, so it is destroyed after the lock is released. The old
    // instance's destructor therefore runs outside the mutex.
    std::shared_ptr<CEntDSDataExpand> previous;
    std::lock_guard lock(entDSExpandMutex());
    previous = std::move(entDSExpandInstance());
    entDSExpandInstance().reset();
}

void CEntDSDataExpand::setEntDataExpand(std::shared_ptr<CEntDSDataExpand> expander) {
    std::shared_ptr<CEntDSDataExpand> previous;
    std::lock_guard lock(entDSExpandMutex());
    // As in ReleaseEntDataExpand, the replaced instance dies after the lock is released.
    previous = std::exchange(entDSExpandInstance(), std::move(expander));
}

std::optional<std::vector<std::string>> CEntDSDataExpand::titleFields(
    const CMessageInstanceObj& mi) {
    std::vector<std::string> fields;
    const std::string title = mi.szTitle().value_or("");
    size_t start = 0;
    while (true) {
        const size_t bar = title.find('|', start);
        // When no bar is left, substr takes the rest. "a||b" gives ["a","","b"], and an empty
        // title gives [""], which falls short of six.
        fields.push_back(title.substr(start, bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (fields.size() < 6) return std::nullopt;
    if (fields.size() == 6) return fields;
    // The file name and the file time come from the server and may hold "|" themselves: the
    // data-source id followed by the encryption flag places the fields, the date ends the
    // title. Without them the fields are read by position.
    for (size_t at = 2; at + 3 < fields.size(); ++at) {
        if (!CGUID::isGUIDString(fields[at]) || !entDSExpandIsFlag(fields[at + 1])) continue;
        return std::vector<std::string>{fields[0],
                                        entDSExpandJoin(fields, 1, at),
                                        fields[at],
                                        fields[at + 1],
                                        entDSExpandJoin(fields, at + 2, fields.size() - 1),
                                        fields.back()};
    }
    return fields;
}

int32_t CEntDSDataExpand::IsCanExpandDataPackage(const CMessageInstanceObj& mi) {
    // 1 only for the offline data file target type, 0 for every other message.
    return mi.nTargettype() == CEnterpriseDataUpdate::kOfflineDataFileType ? 1 : 0;
}

int32_t CEntDSDataExpand::ExpandingDataPackage(const CMessageInstanceObj& mi) {
    const int32_t result = mergePackage(mi);
    auto& record = entDSMergeRecord();
    std::lock_guard lock(record.mutex);
    // The merge runs outside the lock. Only the numbering and the per-URL entry, which replaces
    // any earlier merge of that URL, are done under it.
    record.byURL[mi.szContent().value_or("")] = {++record.last, result};
    return result;
}

int32_t CEntDSDataExpand::mergePackage(const CMessageInstanceObj& mi) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return 0;
    const std::string url = mi.szContent().value_or("");
    const std::string name = entDSExpandFileName(url);
    if (name.empty()) {
        ConsoleLog::format("offline data file %s names no local file", url.c_str());
        return 0;
    }
    const std::string path = manager->defaultStorePath() + "/" + name;
    // A missing file returns 0 without touching the download index, so the entry stays listed.
    if (!CFileHelper::isFileExist(path)) return 0;
    auto fields = titleFields(mi);
    if (!fields) {
        ConsoleLog::format("offline data file %s: title \"%s\" names no data source", url.c_str(),
                           mi.szTitle().value_or("").c_str());
        return 0;
    }
    const auto& f = *fields;
    // A mark beside the package while it is merged: found at the start, it tells of a merge
    // of this very file that never ended (the process died in it), and the package is given
    // up instead of being merged, and failing, again at every check.
    const std::string mark = path + kMergingMarkSuffix;
    if (CFileHelper::isFileExist(mark)) {
        ConsoleLog::format(
            "offline data file %s: an earlier merge into %s never ended; the "
            "package is given up",
            url.c_str(), f[0].c_str());
        CFileHelper::deleteFileDir(mark);
        manager->deleteDownloadFinishedIndexWithURLs({url}, [](const std::vector<std::string>&) {});
        return kDSPackageTooLarge;
    }
    // An empty mark file is written before the merge starts, so a crash inside it leaves the mark
    // behind.
    std::ofstream(mark, std::ios::binary | std::ios::trunc).close();
    auto source = std::make_shared<CDataSource>();
    // Fields 0, 1 and 2 become the source's table, name and id. Field 3 is not used here, and
    // fields 5 and 4 go to the offline list in that order.
    source->setM_szTable(f[0]);
    source->setM_szDsname(f[1]);
    source->setM_szDsid(f[2]);
    CDataSourceHelper helper(mi.nEnterprisenumber(), source);
    const int32_t enterprise = mi.nEnterprisenumber();
    // The offline list is updated only when the helper reports kDSSuccess, with the changetime the
    // helper supplies.
    int result = helper.IncrementUpdate(path, [&](int merged, const std::string& changetime) {
        if (merged == kDSSuccess) {
            CEnterpriseDataUpdate::ModiftyOfflineDSList(enterprise, f[2], f[1], f[5], f[4],
                                                        changetime, false);
        } else {
            ConsoleLog::format("offline data file %s: merging into %s failed with %d", url.c_str(),
                               f[0].c_str(), merged);
        }
    });
    CFileHelper::deleteFileDir(mark);
    // Merged or failed, the package is not taken again: a failed one is reported to whoever
    // waits for it (the merge's result) and a later check downloads the data source anew.
    manager->deleteDownloadFinishedIndexWithURLs({url}, [](const std::vector<std::string>&) {});
    return result;
}

CEntDSDataExpand::IndexQuery CEntDSDataExpand::finishedDownloadsQuery(int32_t enterprisenumber) {
    // The three values bind to the three "?" in order: enterprise, offline file type, finished
    // state.
    return {"where enterprisenumber=? and targettype=? and readstatus=?",
            {CSQLKv("", Value(static_cast<int32_t>(enterprisenumber)), kSQLKvInt),
             CSQLKv("", Value(CEnterpriseDataUpdate::kOfflineDataFileType), kSQLKvInt),
             CSQLKv("", Value(static_cast<int32_t>(kDownloadItemFinished)), kSQLKvInt)}};
}

void CEntDSDataExpand::GetDownloadOKIndexsForEnterpriseDataSourceUpdateExpand(
    int32_t enterprisenumber) {
    auto manager = CDownloadManager::getDownloadManager();
    auto expander = GetEntDataExpand();
    if (!manager) return;
    std::optional<ObjectArray<CMessageInstanceObj>> rows;
    // Only finished downloads: a partial file stays for its download to go on.
    const IndexQuery query = finishedDownloadsQuery(enterprisenumber);
    manager->getDownloadIndexs(&rows, query.where, query.binds);
    if (!rows) return;
    // Without an installed instance a local one merges. The merge record is process-wide, so those
    // merges are still numbered.
    CEntDSDataExpand local;
    for (const auto& row : *rows) {
        if (row) (expander ? *expander : local).ExpandingDataPackage(*row);
    }
}

std::optional<std::vector<std::string>>
CEntDSDataExpand::ExistSameDownloadTasksForEnterpriseDataSourceUpdate(const CDataFiles& files) {
    std::vector<std::string> ids;
    EnumDownloadingIndexForEnterpriseDataSourceUpdate(
        [&](int32_t, const std::string& dsid, const std::shared_ptr<CDownloadOperation>& entry,
            bool&) {
            for (const auto& file : files) {
                // The file's id bytes become a GUID string and are compared with the id parsed
                // from the title. Each entry adds at most one id.
                if (file && CGUID::GUIDStringWithGUIDBytes(file->datasurceid()) == dsid) {
                    ids.push_back(entry->mi()->szExtendid().value_or(""));
                    break;
                }
            }
        });
    // An empty result is returned as nullopt rather than as an empty list.
    if (ids.empty()) return std::nullopt;
    return ids;
}

std::vector<std::string> CEntDSDataExpand::ExistSameDownloadOKFilesForEnterpriseDataSourceUpdate(
    int32_t, const CDataFiles& files) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager) return {};
    ObjectArray<CMessageInstanceObj> finished;
    // Blocks until the manager's completion callback signals, so capturing finished by reference
    // lasts as long as it is needed.
    CWaitingSemaphore::waitUntilSignal([&](std::function<void()> done) {
        manager->getDownloadFinishedIndexsAsyncComplete(
            [&finished, done](int, const ObjectArray<CMessageInstanceObj>& rows) {
                finished = rows;
                done();
            });
    });
    std::vector<std::string> ids;
    for (const auto& file : files) {
        if (!file) continue;
        const std::string dsid = CGUID::GUIDStringWithGUIDBytes(file->datasurceid());
        for (const auto& row : finished) {
            if (!row || row->nTargettype() != CEnterpriseDataUpdate::kOfflineDataFileType) continue;
            auto fields = titleFields(*row);
            // Index 2 of the parsed title is the data-source id. Each file adds the id of the
            // first finished row that matches it.
            if (fields && (*fields)[2] == dsid) {
                ids.push_back(row->szExtendid().value_or(""));
                break;
            }
        }
    }
    return ids;
}

void CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
    const DownloadingBlock& block) {
    auto manager = CDownloadManager::getDownloadManager();
    if (!manager || !block) return;
    manager->enumDownloadingIndex(
        [&](size_t index, const std::shared_ptr<CDownloadOperation>& entry, bool& stop) {
            // Entries without a message are dropped here, so every visitor below can dereference
            // mi().
            if (!entry || !entry->mi()) return;
            if (entry->mi()->nTargettype() != CEnterpriseDataUpdate::kOfflineDataFileType) return;
            auto fields = titleFields(*entry->mi());
            // An entry whose title does not parse still reaches the block, with an empty dsid.
            const std::string dsid = fields ? (*fields)[2] : std::string();
            block(static_cast<int32_t>(index), dsid, entry, stop);
        });
}

void CEntDSDataExpand::EnumDownloadingIndexForEnterpriseDataSourceUpdate(
    const DownloadVisitor& visitor) {
    if (!visitor) return;
    std::vector<Download> downloads;
    EnumDownloadingIndexForEnterpriseDataSourceUpdate(
        [&](int32_t, const std::string& dsid, const std::shared_ptr<CDownloadOperation>& entry,
            bool&) {
            const auto& mi = *entry->mi();
            const int32_t state = mi.nReadstatus();
            // Only downloading, waiting or suspended entries are collected; finished and other
            // states are left out.
            if (state != kDownloadItemDownloading && state != kDownloadItemWaiting &&
                state != kDownloadItemSuspended)
                return;
            auto fields = titleFields(mi);
            downloads.push_back(
                {dsid, fields ? (*fields)[1] : std::string(), mi.szContent().value_or("")});
        });
    // Outside the manager's list guard: the visitor may ask the manager again.
    for (const auto& download : downloads) visitor(download);
}
