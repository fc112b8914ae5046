/*
 * Keeps each enterprise's business catalogue on the device and fetches it from the enterprise
 * server: a directory of nodes and a list of workflows, each cached as a keyed archive under the
 * user's "ent/<enterprise>" folder, with single workflows archived under "affair/<id>/<id>". The
 * choice between cache and server follows one rule: local reads the cache, and the server is asked
 * when online and either local is off or isswitch is on and the cache missed. DownLoadAffaitList
 * runs the directory, the list and the stored workflows at once on helper managers and groups
 * them. Data sources go through the gateway service (as Avro on a multi-user gateway), and
 * ModifyDataSourceDefine reshapes the local tables and their master rows to the server's
 * definitions.
 */
#include "CBusinessMessageManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "CAVROExchange.h"
#include "CDataObj.h"
#include "CDataSourceStore.h"
#include "CDatasourceObj.h"
#include "CDispatchHelpers.h"
#include "CFileHelper.h"
#include "Calendar.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "KeyedArchive.h"
#include "NSDateExtend.h"

namespace {

using GR = GatewayResultCode;

// The answer of the table helpers when the encrypted database cannot be opened;
// ModifyDataSourceDefine compares their answers with it.
constexpr int32_t kNoPassword = 60008;
// Master-table stamps are written and parsed back with this one pattern, so the freshness test in
// ModifyDataSourceDefine compares whole seconds.
constexpr const char* kDateTimePattern = "yyyy-MM-dd HH:mm:ss";

// For example, user path "/u" and enterprise 12 give "/u/ent/12"; every cache and workflow path
// below hangs from it.
std::string entFolder(const std::string& userpath, int32_t enterprise) {
    return userpath + "/ent/" + std::to_string(enterprise);
}

// Read from the current context on each call, so every path follows whoever is logged in at that
// moment; without a context the user path is empty.
std::string userpathNow() {
    auto context = CContext::GetContext();
    return context ? context->m_szUserpath() : std::string();
}

// No context counts as offline, so every server branch below is skipped before a login.
bool isOffline() {
    auto context = CContext::GetContext();
    return !context || context->m_bIsoffline();
}

std::string directoryCache(int32_t enterprise) {
    return entFolder(userpathNow(), enterprise) + "/affairnc";
}
std::string listCache(int32_t enterprise) {
    return entFolder(userpathNow(), enterprise) + "/affairlist";
}
std::string affairFolder(int32_t enterprise) {
    return entFolder(userpathNow(), enterprise) + "/affair";
}
// A workflow lives in a folder named by its id string, in a file of the same name;
// GetBusinessListByLocalFile reads this layout back.
std::string workflowFolder(int32_t enterprise, const _GUID& id) {
    return affairFolder(enterprise) + "/" + CGUID::GUIDStringWithGUIDBytes(id);
}
std::string workflowFile(int32_t enterprise, const _GUID& id) {
    return workflowFolder(enterprise, id) + "/" + CGUID::GUIDStringWithGUIDBytes(id);
}

// An operation's work between the progress hooks its screen sees. The catalogue download's
// auxiliary managers carry the screen's delegate, so their fetches show progress too.
template <class Work>
void withProgress(CBusinessDataRequestManager& manager, Work&& work) {
    manager.progressViewBegin();
    manager.progressViewReleaseDelay();
    work();
    manager.progressViewEnd();
}

// The objects of class T in an archived array; nothing when the file is missing, is no
// archive or holds anything else.
template <class T>
std::optional<ObjectArray<T>> readArrayArchive(const std::string& path) {
    Value root = KeyedUnarchiver::unarchiveObjectWithFile(path);
    const Array* array = root.array();
    if (!array) return std::nullopt;
    ObjectArray<T> objects;
    for (const Value& item : *array) {
        auto object = item.objectAs<T>();
        // One element of another class rejects the whole array instead of being dropped, so a
        // partly wrong cache reads as a miss.
        if (!object) return std::nullopt;
        objects.push_back(std::move(object));
    }
    return objects;
}

template <class T>
bool writeArrayArchive(const std::optional<ObjectArray<T>>& objects, const std::string& path) {
    Array array;
    // An absent answer is archived as an empty array, which later reads back as an empty but
    // successful cache.
    if (objects) {
        for (const auto& object : *objects) array.push_back(Value(object));
    }
    return KeyedArchiver::archiveRootObject(Value(std::move(array)), path);
}

// Days are compared as "yyyy-MM-dd" text, so two times on the same calendar day match whatever
// their hours.
std::string dayOf(const Date& date) {
    return NSDateExtend::formatNSDate(date, "yyyy-MM-dd");
}

bool startsWithEnc(const std::optional<std::string>& name) {
    // Case-insensitive: "ENC_x" and "Enc_x" match, while "enc" (too short) and "xenc_" do not.
    if (!name || name->size() < 4) return false;
    std::string prefix = name->substr(0, 4);
    std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return prefix == "enc_";
}

// The definition's update time in whole seconds since 1970; 0 without "lastupdatetime".
int64_t updateSeconds(const CDatasourceObj& definition) {
    if (!definition.arBackupfields()) return 0;
    for (const auto& item : *definition.arBackupfields()) {
        if (item && item->szItemcode() == "lastupdatetime") {
            // The text is read as milliseconds and cut to seconds: "90500" gives 90, and text that
            // is no number gives 0.
            return std::strtoll(item->szItemname().value_or("").c_str(), nullptr, 10) / 1000;
        }
    }
    return 0;
}

std::string cellOf(const CRowObj& row, size_t index) {
    // An empty cell for a null row array, an index past its end or a cell without a name, so
    // callers need no bounds checks.
    if (!row.arRow() || index >= row.arRow()->size()) return {};
    return (*row.arRow())[index]->szItemname().value_or("");
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Brings a known table's columns in line with the fields: nothing when they are the same
// names (in any order); else the table is rebuilt with the fields, keeping the values of the
// columns both share (added columns start empty). The store's answer.
std::optional<int32_t> reshapeTable(CDataSourceStore::Table& table, int32_t exist,
                                    const std::vector<std::string>& columns,
                                    const std::string& path,
                                    const std::vector<std::string>& fields) {
    std::vector<std::string> added, kept;
    for (const auto& field : fields) {
        if (!contains(columns, field)) added.push_back(field);
    }
    for (const auto& column : columns) {
        if (contains(fields, column)) kept.push_back(column);
    }
    // Columns {a,b} and fields {b,a} give nothing added and everything kept, so nothing is done.
    // Columns {a,b} and fields {a,c} give added {c} and kept {a}, so the table is rebuilt. A table
    // that does not exist always goes on.
    if (exist == GatewayResultCode::kSuccess && added.empty() && kept.size() == columns.size()) {
        return std::nullopt;
    }
    std::shared_ptr<CDataSourceMessageOutputObj> rows;
    // Old values are read only from an existing table and only for the kept columns; without such
    // rows the table is rebuilt empty below.
    if (exist == GatewayResultCode::kSuccess && !kept.empty()) {
        table.SelectDataSource(path, kept, &rows);
    }
    if (!rows || !rows->arOutput() || rows->arOutput()->empty()) return table.ReCreateTable(fields);
    for (const auto& row : *rows->arOutput()) {
        for (const auto& column : added) {
            // Each row then carries the kept columns followed by one empty cell per added column,
            // in the fields' order.
            row->arRow()->push_back(CDictionaryObj::InitWithItemcode(column, ""));
        }
    }
    return table.ReplaceWithRows(rows);
}

}  // namespace

CBusinessMessageManager::CBusinessMessageManager() = default;

CBusinessMessageManager::CBusinessMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

// ---- The catalogue ----

int32_t CBusinessMessageManager::listStatus(const CContextFields& context) {
    auto has = [&](const char* code) {
        return std::any_of(context.arSyscode.begin(), context.arSyscode.end(),
                           [&](const Value& v) { return v.isString() && v.stringValue() == code; });
    };
    // The first two codes win over the third: {"SYS00010"} gives 2, {"SYS00010","SYS10001"} gives
    // 1, and no matching code gives 1. Only string entries count.
    if (has("CQW93742") || has("SYS10001")) return 1;
    return has("SYS00010") ? 2 : 1;
}

int32_t CBusinessMessageManager::IsBussuessHiddenNode(const std::string& nodename) {
    // One end suffices: "<a" and "b>" are hidden, while "a" and an empty name are not.
    return !nodename.empty() && (nodename.front() == '<' || nodename.back() == '>') ? 1 : 0;
}

CBusinessMessageManager::DirectoryAnswer CBusinessMessageManager::fetchDirectory(
    int32_t enterprise, const std::string& nodecode, bool local, bool isswitch) {
    DirectoryAnswer answer;
    const std::string cache = directoryCache(enterprise);
    // A readable cache alone fills the answer and marks success; a miss leaves result as the
    // answer started.
    if (local) {
        answer.directory = readArrayArchive<CDirectoryObj>(cache);
        if (answer.directory) answer.result = GR::kSuccess;
    }
    // Local true with isswitch false never reaches the server, even on a miss; local false never
    // reads the cache, even when the fetch then fails.
    if (!isOffline() && (!local || (isswitch && answer.result != GR::kSuccess))) {
        std::optional<ObjectArray<CDirectoryObj>> directory;
        ErrorPtr error;
        answer.result =
            businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
                             [&](CGWService& service, const CContextFields& f) {
                                 return service.GetBizDirectoryArrayByNode(
                                     f.m_sessionid, enterprise, nodecode, &directory, &error);
                             });
        answer.directory = std::move(directory);
        answer.error = std::move(error);
        // Only a successful fetch rewrites the cache; a failed one leaves the previous cache file
        // as it was, though this answer carries the failure.
        if (answer.result == GR::kSuccess) writeArrayArchive(answer.directory, cache);
    }
    return answer;
}

CBusinessMessageManager::ListAnswer CBusinessMessageManager::fetchList(int32_t enterprise,
                                                                       int32_t status,
                                                                       const std::string& nodecode,
                                                                       bool local, bool isswitch) {
    ListAnswer answer;
    const std::string cache = listCache(enterprise);
    if (local) {
        // An unreadable cache is a miss, like the directory's.
        answer.list = readArrayArchive<CWorkflowObj>(cache);
        if (answer.list) answer.result = GR::kSuccess;
    }
    // Same choice between cache and server as fetchDirectory; status is passed to the server
    // unchanged.
    if (!isOffline() && (!local || (isswitch && answer.result != GR::kSuccess))) {
        std::optional<ObjectArray<CWorkflowObj>> list;
        ErrorPtr error;
        answer.result =
            businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
                             [&](CGWService& service, const CContextFields& f) {
                                 return service.GetBusinessList(f.m_sessionid, enterprise, status,
                                                                nodecode, &list, &error);
                             });
        answer.list = std::move(list);
        answer.error = std::move(error);
        if (answer.result == GR::kSuccess) writeArrayArchive(answer.list, cache);
    }
    return answer;
}

uint32_t CBusinessMessageManager::GetBusinessDirectory(int32_t enterprise,
                                                       const std::string& nodecode, bool local,
                                                       bool isswitch, DirectoryComplete complete) {
    // Made from complete before the capture below moves it into the work, so the stop answer still
    // has the callback.
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, enterprise, nodecode, local, isswitch, complete = std::move(complete)] {
            withProgress(*this, [&] {
                DirectoryAnswer answer = fetchDirectory(enterprise, nodecode, local, isswitch);
                // The callback runs inside the progress hooks, before the end hook.
                if (complete) complete(answer.result, answer.directory, answer.error);
            });
        },
        std::move(stopped));
}

uint32_t CBusinessMessageManager::GetBusinessList(int32_t enterprise, int32_t status,
                                                  const std::string& nodecode, bool local,
                                                  bool isswitch, ListComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, enterprise, status, nodecode, local, isswitch, complete = std::move(complete)] {
            withProgress(*this, [&] {
                ListAnswer answer = fetchList(enterprise, status, nodecode, local, isswitch);
                if (complete) complete(answer.result, answer.list, answer.error);
            });
        },
        std::move(stopped));
}

uint32_t CBusinessMessageManager::GetBusiness(int32_t enterprise, const _GUID& extendid, bool local,
                                              bool isswitch, WorkflowComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, enterprise, extendid, local, isswitch, complete = std::move(complete)] {
            progressViewBegin();
            progressViewReleaseDelay();
            int32_t result = 0;
            std::shared_ptr<CWorkflowObj> workflow;
            if (local) {
                workflow =
                    KeyedUnarchiver::unarchiveObjectWithFile(workflowFile(enterprise, extendid))
                        .objectAs<CWorkflowObj>();
                if (workflow) result = GR::kSuccess;
                // A local read answers at once, even on a miss with result 0. With isswitch on, a
                // miss while online then fetches and answers a second time, so the caller can hear
                // twice.
                if (complete) complete(result, workflow, nullptr);
            } else if (isOffline()) {
                // Without the stored copy and offline there is nothing to fetch: the caller
                // still hears once, so that nobody waits for an answer that never comes.
                if (complete) complete(GR::kOffline, nullptr, nullptr);
            }
            if (!isOffline() && (!local || (isswitch && result != GR::kSuccess))) {
                ErrorPtr error;
                std::shared_ptr<CWorkflowObj> fetched;
                result =
                    businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
                                     [&](CGWService& service, const CContextFields& f) {
                                         return service.GetBusiness(f.m_sessionid, enterprise,
                                                                    extendid, &fetched, &error);
                                     });
                // The fetched workflow is stored where the local read looks, so the next local
                // call finds it; a failed fetch stores nothing.
                if (result == GR::kSuccess && fetched) {
                    CFileHelper::createDir(workflowFolder(enterprise, extendid));
                    KeyedArchiver::archiveRootObject(Value(fetched),
                                                     workflowFile(enterprise, extendid));
                }
                if (complete) complete(result, fetched, error);
            }
            progressViewEnd();
        },
        std::move(stopped));
}

uint32_t CBusinessMessageManager::GetBusiness(int32_t enterprise, const _GUID& extendid,
                                              const Date&, WorkflowComplete complete) {
    // The date is not used: the stored copy is read first, with the server as fallback when it is
    // missing.
    return GetBusiness(enterprise, extendid, true, true, std::move(complete));
}

bool CBusinessMessageManager::IsUpdateAffair(int32_t enterprise, bool* local, bool* isswitch) {
    // The defaults mean server only; they stay when the cache is missing or unreadable and false
    // is returned.
    if (local) *local = false;
    if (isswitch) *isswitch = true;
    const std::string cache = directoryCache(enterprise);
    auto written = FileManager::modificationDate(cache);
    // A cache that no longer reads counts as never written: choosing it would leave the
    // catalogue empty until the next day.
    if (!written || !readArrayArchive<CDirectoryObj>(cache)) return false;
    // A cache written today, or any readable cache while offline, switches to cache only. A cache
    // written yesterday while online gives true with local false and isswitch true.
    if (dayOf(*written) == dayOf(Calendar::now()) || isOffline()) {
        if (local) *local = true;
        if (isswitch) *isswitch = false;
    }
    return true;
}

bool CBusinessMessageManager::GetBusinessListByLocalFile(int32_t enterprise,
                                                         ObjectArray<CWorkflowObj>* output) {
    const std::string folder = affairFolder(enterprise);
    std::vector<std::string> entries;
    // A result under 1 returns false and leaves output untouched.
    if (CFileHelper::isDirEmptyFiles(folder, &entries) < 1) return false;
    ObjectArray<CWorkflowObj> stored;
    for (const auto& entry : entries) {
        const std::string file = folder + "/" + entry + "/" + entry;
        // Entries without the workflow file, or whose archive holds no workflow, are skipped
        // silently; output is replaced as a whole.
        if (!CFileHelper::isFileDirExist(file)) continue;
        if (auto workflow = KeyedUnarchiver::unarchiveObjectWithFile(file).objectAs<CWorkflowObj>())
            stored.push_back(std::move(workflow));
    }
    if (output) *output = std::move(stored);
    return true;
}

void CBusinessMessageManager::DeleteWorkFlow(int32_t enterprise, const std::string& workflowid) {
    // The id names one folder below the affairs folder, never the folder itself or a parent.
    if (auto folder = CFileHelper::localFilePath(affairFolder(enterprise), workflowid))
        CFileHelper::deleteFileDir(*folder);
    else
        ConsoleLog::format("affair \"%s\" names no local folder; nothing deleted",
                           workflowid.c_str());
}

int32_t CBusinessMessageManager::DownLoadAffaitList(int32_t enterprise, bool local, bool isswitch,
                                                    bool update,
                                                    std::shared_ptr<CDoubleArray>* output1,
                                                    ObjectArray<CGUID>* output2,
                                                    ErrorPtr* protocolerror) {
    auto self = std::static_pointer_cast<CManagerService>(shared_from_this());
    auto delegate = std::dynamic_pointer_cast<CManagerServiceDelegate>(this->delegate());
    std::vector<std::shared_ptr<CBusinessMessageManager>> helpers;
    // Two helpers fetch the directory and the list, and a third reads the stored workflows when
    // update is on. Each carries the screen's delegate, so every task shows its own progress.
    for (int i = 0; i < (update ? 3 : 2); ++i) {
        auto helper = initWithManagerServiceDelegate<CBusinessMessageManager>(delegate, self);
        if (!helper) {
            // A helper that cannot be made ends the call with kNotCompleted before anything is
            // fetched or written to the outputs.
            detachManagerService();
            return GR::kNotCompleted;
        }
        helpers.push_back(std::move(helper));
    }
    int32_t status = 1;
    // Without a context the list is asked for with status 1.
    if (auto context = CContext::GetContext()) status = listStatus(context->snapshot());

    ObjectArray<CWorkflowObj> stored;
    DirectoryAnswer directory;
    ListAnswer list;
    std::vector<DispatchBlock> tasks{
        [&] {
            withProgress(*helpers[0], [&] {
                directory = helpers[0]->fetchDirectory(enterprise, kRootNodecode, local, isswitch);
            });
        },
        [&] {
            withProgress(*helpers[1], [&] {
                list = helpers[1]->fetchList(enterprise, status, kRootNodecode, local, isswitch);
            });
        },
    };
    if (update) {
        tasks.push_back([&] { helpers[2]->GetBusinessListByLocalFile(enterprise, &stored); });
    }
    // The tasks run at once and write the locals above by reference; the wait must finish before
    // those locals are read or leave scope.
    dispatchGroupWaitAll(tasks);

    int32_t result = GR::kSuccess;
    // The directory's failure wins over the list's; only one error is reported, and no output is
    // written on failure.
    if (directory.result != GR::kSuccess) {
        if (protocolerror) *protocolerror = directory.error;
        result = directory.result;
    } else if (list.result != GR::kSuccess) {
        if (protocolerror) *protocolerror = list.error;
        result = list.result;
    } else {
        auto grouped = std::make_shared<CDoubleArray>();
        ObjectArray<CGUID> download;
        std::vector<bool> marked(stored.size(), false);
        const ObjectArray<CWorkflowObj> listed = list.list.value_or(ObjectArray<CWorkflowObj>{});
        // One entry per directory node in directory order, each with the workflows of its node
        // code in list order. Directory {A,B} and list {w1 in A, w2 in C} give A:[w1] and B:[]; w2
        // belongs to no group.
        for (const auto& node : directory.directory.value_or(ObjectArray<CDirectoryObj>{})) {
            Array group;
            for (const auto& workflow : listed) {
                if (workflow->szNodecode() != node->szNodecode()) continue;
                group.push_back(Value(workflow));
            }
            grouped->Add(Value(node), Value(std::move(group)));
        }
        if (update) {
            // Marked and reported by id over the whole list, whatever the node. The list was
            // obtained (an unreadable cache is a miss), so a list the server sent empty means
            // every form was withdrawn, as the same list read back from its cache says.
            for (const auto& workflow : listed) {
                auto same = std::find_if(stored.begin(), stored.end(), [&](const auto& s) {
                    return CGUID::compareGUID(s->workflowid(), workflow->workflowid()) == 0;
                });
                // A stored copy with the same id and creation time is kept; any other listed
                // workflow is queued once by id. Stored {x at t1, y} and listed {x at t2, z} queue
                // x and z and leave no stored copy marked.
                if (same != stored.end() && (*same)->dtCreatetime() == workflow->dtCreatetime()) {
                    marked[same - stored.begin()] = true;
                } else if (std::none_of(download.begin(), download.end(), [&](const auto& id) {
                               return CGUID::compareGUID(id->guid(), workflow->workflowid()) == 0;
                           })) {
                    download.push_back(std::make_shared<CGUID>(workflow->workflowid()));
                }
            }
            // Unmarked stored copies are deleted from disk, including one whose id is queued again
            // for download, as x above.
            for (size_t i = 0; i < stored.size(); ++i) {
                if (!marked[i]) {
                    DeleteWorkFlow(enterprise,
                                   CGUID::GUIDStringWithGUIDBytes(stored[i]->workflowid()));
                }
            }
            // output2 is written only with update, and output1 only on success.
            if (output2) *output2 = std::move(download);
        }
        if (output1) *output1 = std::move(grouped);
    }
    // Every helper is detached on both outcomes before returning.
    for (const auto& helper : helpers) detachManagerService(helper);
    return result;
}

uint32_t CBusinessMessageManager::GetAffairList(int32_t enterprise, const std::string& nodename,
                                                bool local, bool isswitch, ListComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, enterprise, nodename, local, isswitch, complete = std::move(complete)] {
            int32_t result;
            std::optional<ObjectArray<CWorkflowObj>> workflows;
            DirectoryAnswer directory;
            withProgress(*this, [&] {
                // The root directory is fetched to find the node by display name; the first node
                // of that name wins.
                directory = fetchDirectory(enterprise, kRootNodecode, local, isswitch);
            });
            result = directory.result;
            if (result == GR::kSuccess) {
                std::shared_ptr<CDirectoryObj> node;
                for (const auto& candidate :
                     directory.directory.value_or(ObjectArray<CDirectoryObj>{})) {
                    if (candidate->szNodename() == nodename) {
                        node = candidate;
                        break;
                    }
                }
                // With no node of that name the answer is the directory's success with no
                // workflows.
                if (node) {
                    int32_t status = 1;
                    if (auto context = CContext::GetContext())
                        status = listStatus(context->snapshot());
                    ListAnswer list;
                    withProgress(*this, [&] {
                        // The whole root list is fetched and filtered here by the node's code
                        // rather than asked for that node.
                        list = fetchList(enterprise, status, kRootNodecode, local, isswitch);
                    });
                    result = list.result;
                    if (result == GR::kSuccess) {
                        workflows.emplace();
                        for (const auto& workflow :
                             list.list.value_or(ObjectArray<CWorkflowObj>{})) {
                            if (workflow->szNodecode() == node->szNodecode())
                                workflows->push_back(workflow);
                        }
                    }
                }
            }
            // Detached before complete runs; the error passed is always null, even when a fetch
            // failed.
            detachManagerService();
            if (complete) complete(result, workflows, nullptr);
        },
        std::move(stopped));
}

int32_t CBusinessMessageManager::SaveWorkflow(int32_t enterprise, const _GUID& workflowid,
                                              const std::shared_ptr<CWorkflowObj>& workflow) {
    // The folder is created first; the archive's own outcome is not checked, so the answer is
    // always kSuccess.
    CFileHelper::createDir(workflowFolder(enterprise, workflowid));
    KeyedArchiver::archiveRootObject(Value(workflow), workflowFile(enterprise, workflowid));
    return GR::kSuccess;
}

// ---- Data sources and submissions ----

int32_t CBusinessMessageManager::GetDataSource(
    int32_t enterprise, const std::shared_ptr<CDataSourceMessageInputObj>& datasourceinput,
    int32_t enc, std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    // A multi-user gateway takes the Avro path, where enc is not used; otherwise the query names
    // no particular data source (the empty id).
    if (context && context->m_bMultiUserGateway()) {
        return optDataSource(enterprise, datasourceinput, enc, output, protocolerror);
    }
    std::shared_ptr<CDataSourceMessageOutputObj> reply;
    ErrorPtr error;
    int32_t result = businessExchange({.endpoint = Endpoint::EnterpriseServer},
                                      [&](CGWService& service, const CContextFields& f) {
                                          return service.GetDataSource(
                                              f.m_sessionid, enterprise, CGUID::emptyGUID(),
                                              datasourceinput, enc, &reply, &error);
                                      });
    // output is written only on success, while an error is handed back whatever the result.
    if (result == GR::kSuccess && output) *output = std::move(reply);
    if (error && protocolerror) *protocolerror = std::move(error);
    return result;
}

int32_t CBusinessMessageManager::optDataSource(
    int32_t enterprise, const std::shared_ptr<CDataSourceMessageInputObj>& datasourceInput, int32_t,
    std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolError) {
    // Offline answers kOffline before the payload is built; the exchange below runs with
    // offlineTest off.
    if (isOffline()) return GR::kOffline;
    // Nothing registers a transform for the command: the rows always travel as Avro.
    auto payload = CAVROExchange().parseOptDSInput(datasourceInput);
    std::shared_ptr<CDataObj> reply;
    ErrorPtr error;
    int32_t result = lastingServiceExchange(
        {.offlineTest = false}, [&](CGWService& service, const CContextFields&) {
            return service.optDataSource(enterprise, payload, &reply, &error);
        });
    if (error && protocolError) *protocolError = std::move(error);
    // The reply is converted only while the manager can still take requests; a stopped manager
    // keeps its result but writes no output.
    if (result == GR::kSuccess && isCanRequest() && output) {
        *output = CAVROExchange().parseOptDSOutput(reply);
    }
    return result;
}

void CBusinessMessageManager::UploadDataToDataSource(
    const std::string& datasourceid, const std::optional<ObjectArray<CDictionaryObj>>& input,
    int32_t enc, const UploadComplete& complete) {
    if (isOffline()) {
        // Offline answers once with kOffline and never touches the progress hooks.
        if (complete) complete(GR::kOffline, nullptr, nullptr);
        return;
    }
    progressViewBegin();
    progressViewReleaseDelay();
    auto request = std::make_shared<CDataSourceMessageInputObj>();
    request->setArBackupfield(input);
    request->setSzDatasurceid(datasourceid);
    std::shared_ptr<CDataSourceMessageOutputObj> reply;
    ErrorPtr error;
    // The enterprise is the context's own, not a parameter; the reply goes back only while the
    // manager can still take requests, and the progress end runs either way.
    int32_t result = businessExchange({.endpoint = Endpoint::EnterpriseServer},
                                      [&](CGWService& service, const CContextFields& f) {
                                          return service.GetDataSource(
                                              f.m_sessionid, f.m_nEnterprisenumber,
                                              CGUID::emptyGUID(), request, enc, &reply, &error);
                                      });
    if (isCanRequest() && complete) complete(result, reply, error);
    progressViewEnd();
}

int32_t CBusinessMessageManager::UploadSheetDataToDataSource(
    int32_t enterprise, const _GUID& datasourceid,
    const std::shared_ptr<CDataSourceMessageInputObj>& datasourceinput, int32_t enc,
    std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolerror) {
    auto context = CContext::GetContext();
    if (context && context->m_bMultiUserGateway()) {
        // Same gateway choice as GetDataSource; this path names the sheet's data source id and
        // uses the lasting exchange after its own offline check.
        return optDataSource(enterprise, datasourceinput, enc, output, protocolerror);
    }
    if (isOffline()) return GR::kOffline;
    std::shared_ptr<CDataSourceMessageOutputObj> reply;
    ErrorPtr error;
    int32_t result = lastingServiceExchange(
        {.offlineTest = false}, [&](CGWService& service, const CContextFields& f) {
            return service.GetDataSource(f.m_sessionid, enterprise, datasourceid, datasourceinput,
                                         enc, &reply, &error);
        });
    if (result == GR::kSuccess && output) *output = std::move(reply);
    if (error && protocolerror) *protocolerror = std::move(error);
    return result;
}

int32_t CBusinessMessageManager::SubmitBussiness(
    int32_t enterprise, const std::shared_ptr<CWorkflowMessageObj>& workflowmessageobj,
    ErrorPtr* protocolerror) {
    ErrorPtr error;
    int32_t result = businessExchange(
        {.endpoint = Endpoint::EnterpriseServer},
        [&](CGWService& service, const CContextFields& f) {
            return service.SubmitBussiness(f.m_sessionid, enterprise, workflowmessageobj, &error);
        });
    if (error && protocolerror) *protocolerror = std::move(error);
    return result;
}

bool CBusinessMessageManager::SaveBussinessKV(
    int32_t enterprise, const std::shared_ptr<CWorkflowMessageObj>& workflowmessageobj) {
    // A null message saves nothing; otherwise the answer is the archive's outcome at
    // "historyaffair/<process>/<process>.wsaffairkv".
    if (!workflowmessageobj) return false;
    const std::string process =
        CGUID::GUIDStringWithGUIDBytes(workflowmessageobj->workflowProcessid());
    const std::string folder = entFolder(userpathNow(), enterprise) + "/historyaffair/" + process;
    CFileHelper::createDir(folder);
    return KeyedArchiver::archiveRootObject(Value(workflowmessageobj),
                                            folder + "/" + process + ".wsaffairkv");
}

// ---- Data-source definitions ----

// For each definition, plain data sources first, encrypted ones ("enc_" names) last:
//   - new (no master row for its id): its table (named by the display name) is built empty
//     with the fields as columns, and its master row carries the definition's update time T;
//   - known, with a master row newer than T: left alone;
//   - known, with the same columns (in any order): left alone;
//   - known, with other columns: rebuilt with the fields as columns, keeping the values of the
//     columns the table and the definition share (added columns start empty); its master
//     row then carries T.
// A table in the encrypted database (which has no password here) stops the refresh with
// 60008. The answer is the request's result, or that of the last known table worked on; a
// new table that cannot be built answers its code too.
int32_t CBusinessMessageManager::ModifyDataSourceDefine(
    int32_t enterprise, const std::optional<std::vector<std::shared_ptr<CGUID>>>& guid,
    ErrorPtr* protocolerror) {
    progressViewBegin();
    progressViewReleaseDelay();
    std::optional<ObjectArray<CDatasourceObj>> definitions;
    ErrorPtr error;
    int32_t result =
        businessExchange({.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
                         [&](CGWService& service, const CContextFields& f) {
                             return service.GetDataSourceDefine(f.m_sessionid, enterprise, guid,
                                                                &definitions, &error);
                         });
    if (error && protocolerror) *protocolerror = std::move(error);
    auto store = CDataSourceStore::shared();
    // A failed request, an empty or absent set of definitions, or no store returns the request's
    // result with no table touched; the progress end still runs.
    if (result != GR::kSuccess || !definitions || definitions->empty() || !store) {
        progressViewEnd();
        return result;
    }

    ObjectArray<CDatasourceObj> ordered;
    // Stable: plain definitions keep their order ahead of the encrypted ones; null definitions
    // also fall to the end and are skipped below.
    std::stable_partition(definitions->begin(), definitions->end(),
                          [](const auto& d) { return d && !startsWithEnc(d->szDatasourcename()); });
    ordered = std::move(*definitions);

    const std::string masterPath = store->masterPath(enterprise);
    std::shared_ptr<CDataSourceMessageOutputObj> masterRows;
    store->SelectMasterTable(masterPath, &masterRows);
    std::vector<std::shared_ptr<CRowObj>> master;
    // A working copy of the master rows: column 0 holds the table name, column 2 the data source
    // id and column 3 the stamp text.
    if (masterRows && masterRows->arOutput()) master = *masterRows->arOutput();

    for (const auto& definition : ordered) {
        // A definition without fields is skipped, and its master row is left as it was.
        if (!definition || !definition->arFields() || definition->arFields()->empty()) continue;
        std::vector<std::string> fields;
        for (const auto& field : *definition->arFields()) {
            // A null field adds no column; a field without a name adds an empty column name.
            if (field) fields.push_back(field->szFieldname().value_or(""));
        }
        const int64_t updated = updateSeconds(*definition);
        const std::string updatedText =
            NSDateExtend::formatNSDate(Date{static_cast<double>(updated)}, kDateTimePattern);
        const std::string dsid = CGUID::GUIDStringWithGUIDBytes(definition->datasourceid());

        auto row = std::find_if(master.begin(), master.end(),
                                [&](const auto& r) { return cellOf(*r, 2) == dsid; });
        bool stop = false;
        if (row != master.end()) {
            const std::string table = cellOf(**row, 0);
            auto stamp = NSDateExtend::formatNSStringDate(cellOf(**row, 3), kDateTimePattern);
            const double known = stamp ? stamp->seconds : 0;
            // The matched row is removed from the copy, so a second definition with the same id
            // finds none and is built as new.
            master.erase(row);
            // Only a strictly older definition is skipped: stamp 100 and update 99 skip, while 100
            // and 100 rework. An unreadable stamp counts as 0, so that table is reworked.
            if (static_cast<double>(updated) < known) continue;
            auto helper = store->tableOf(enterprise, table, dsid);
            std::vector<std::string> columns;
            std::string path;
            int32_t answer = helper->IsTableExist(&columns, &path);
            if (answer != kNoPassword) {
                auto reshaped = reshapeTable(*helper, answer, columns, path, fields);
                // Same columns: left alone, with master row and result unchanged.
                if (!reshaped) continue;
                // Each reworked table's answer replaces result, so the last known table worked on
                // decides it. Only a success restamps the master row, and kNoPassword stops the
                // loop.
                result = *reshaped;
                if (result == GR::kSuccess) {
                    store->ModifyMasterTable(masterPath, dsid, {table, "", dsid, updatedText});
                }
                if (result == kNoPassword) break;
                continue;
            }
            // Its database cannot be opened: the definition is built afresh under its own
            // name, and the refresh stops there.
            result = answer;
            stop = true;
        }
        const std::string table = definition->szDisplayname().value_or("");
        // The table takes the display name, which for a known table may differ from the name its
        // master row held.
        int32_t answer = store->tableOf(enterprise, table, dsid)->ReCreateTable(fields);
        if (answer == GR::kSuccess) {
            store->ModifyMasterTable(masterPath, dsid, {table, "", dsid, updatedText});
        } else if (answer == kNoPassword) {
            stop = true;
        } else {
            // The caller learns that a table could not be built.
            result = answer;
        }
        if (stop) break;
    }
    progressViewEnd();
    return result;
}

int32_t CBusinessMessageManager::RefreshAffair(
    int32_t enterprise, bool local, bool isswitch, bool refreshDSDefine, bool update,
    std::shared_ptr<CDoubleArray>* output1, ObjectArray<CGUID>* output2,
    const std::optional<std::vector<std::shared_ptr<CGUID>>>& output3, ErrorPtr* protocolerror) {
    int32_t result =
        DownLoadAffaitList(enterprise, local, isswitch, update, output1, output2, protocolerror);
    // With refreshDSDefine the definitions' result replaces the catalogue's, even when the
    // catalogue failed; output3 gives the ids of the definitions asked for.
    if (refreshDSDefine) result = ModifyDataSourceDefine(enterprise, output3, protocolerror);
    return result;
}
