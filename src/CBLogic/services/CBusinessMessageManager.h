#pragma once
// The enterprise's catalogue of business forms ("affairs", each delivered as a workflow), the
// data-source queries, uploads and submissions of forms, and the refresh of the local
// data-source tables from the server's definitions.
//
// Files of enterprise N in the user's folder U (keyed archives):
//   U/ent/N/affairnc             the directory of the last successful directory fetch
//   U/ent/N/affairlist           the list of the last successful list fetch
//   U/ent/N/affair/W/W           one stored workflow (W: its id as upper-case GUID text)
//   U/ent/N/historyaffair/P/P.wsaffairkv   a saved submission (P: its process id)
// Every file is written to a temporary file and renamed over the old one, so its
// modification time is the time of its last successful write: the daily check reads the
// directory cache's modification time as the date of the last catalogue fetch. An archive
// that cannot be read counts as a miss.
//
// The tables are kept through the data-source store slot (CDataSourceStore), which the form
// layer fills at start-up.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CDataSourceMessageInputObj.h"
#include "CDataSourceMessageOutputObj.h"
#include "CDirectoryObj.h"
#include "CDoubleArray.h"
#include "CGUID.h"
#include "CManagerService.h"
#include "CWorkflowMessageObj.h"
#include "CWorkflowObj.h"
#include "NSError.h"

class CBusinessMessageManager : public CManagerService {
public:
    using ErrorPtr = std::shared_ptr<NSError>;
    using DirectoryComplete = std::function<void(
        int32_t result, const std::optional<ObjectArray<CDirectoryObj>>& directory,
        const ErrorPtr& error)>;
    using ListComplete =
        std::function<void(int32_t result, const std::optional<ObjectArray<CWorkflowObj>>& list,
                           const ErrorPtr& error)>;
    using WorkflowComplete = std::function<void(
        int32_t result, const std::shared_ptr<CWorkflowObj>& workflow, const ErrorPtr& error)>;
    using UploadComplete =
        std::function<void(int32_t result, const std::shared_ptr<CDataSourceMessageOutputObj>&,
                           const ErrorPtr& error)>;

    // The node code of the catalogue root.
    static constexpr const char* kRootNodecode = "3.1";

    CBusinessMessageManager();
    explicit CBusinessMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    // ---- The catalogue ----

    // Asynchronous (a global queue when called on the main thread); the block runs once on
    // the worker thread. local: answer from the cache; switch: fetch when the cache misses.
    // Offline only the cache answers.
    uint32_t GetBusinessDirectory(int32_t enterprise, const std::string& nodecode, bool local,
                                  bool isswitch, DirectoryComplete complete);
    uint32_t GetBusinessList(int32_t enterprise, int32_t status, const std::string& nodecode,
                             bool local, bool isswitch, ListComplete complete);
    // With local the block is called at once with the stored workflow (0 and nil when there
    // is none); then, online, when not local or (switch and nothing stored), again with the
    // server's answer. Not local and offline: called once with 10001.
    uint32_t GetBusiness(int32_t enterprise, const _GUID& extendid, bool local, bool isswitch,
                         WorkflowComplete complete);
    uint32_t GetBusiness(int32_t enterprise, const _GUID& extendid, const Date& datetime,
                         WorkflowComplete complete);
    // The daily check: NO (local NO, switch YES) when the directory was never cached or its
    // cache no longer reads; else YES with local YES and switch NO when the cache was written
    // today or the context is offline, local NO and switch YES otherwise.
    bool IsUpdateAffair(int32_t enterprise, bool* local, bool* isswitch);
    // The stored workflows; NO and the output untouched when there are none.
    bool GetBusinessListByLocalFile(int32_t enterprise, ObjectArray<CWorkflowObj>* output);
    void DeleteWorkFlow(int32_t enterprise, const std::string& workflowid);
    // Directory and list (and with update the stored workflows) fetched in parallel by
    // auxiliary managers; blocks the caller. output1: the catalogue grouped by node (each
    // node with the array of its workflows, empty groups included); output2 (update only): the
    // ids of the workflows to download (new, or changed on the server). With update the
    // stored workflows the server no longer lists, or lists with another creation time, are
    // deleted. The first failure (directory, then list) is answered with its error and leaves
    // everything untouched.
    int32_t DownLoadAffaitList(int32_t enterprise, bool local, bool isswitch, bool update,
                               std::shared_ptr<CDoubleArray>* output1, ObjectArray<CGUID>* output2,
                               ErrorPtr* protocolerror);
    // The workflows of the first node with that name; 1 with no list when no node has it.
    uint32_t GetAffairList(int32_t enterprise, const std::string& nodename, bool local,
                           bool isswitch, ListComplete complete);
    // Archives the workflow to its file, making its folder first; 1.
    int32_t SaveWorkflow(int32_t enterprise, const _GUID& workflowid,
                         const std::shared_ptr<CWorkflowObj>& workflow);
    // 1 for a name that begins with "<" or ends with ">".
    static int32_t IsBussuessHiddenNode(const std::string& nodename);
    // The list status that the context's system codes select.
    static int32_t listStatus(const CContextFields& context);

    // ---- Data sources and submissions (synchronous; 10001 offline, outputs untouched) ----

    // With the multi-user gateway flag the query goes through the data-source operation
    // command (Avro rows). 30005 when another exchange of this manager runs.
    int32_t GetDataSource(int32_t enterprise,
                          const std::shared_ptr<CDataSourceMessageInputObj>& datasourceinput,
                          int32_t enc, std::shared_ptr<CDataSourceMessageOutputObj>* output,
                          ErrorPtr* protocolerror);
    int32_t optDataSource(int32_t enterprise,
                          const std::shared_ptr<CDataSourceMessageInputObj>& datasourceInput,
                          int32_t enc, std::shared_ptr<CDataSourceMessageOutputObj>* output,
                          ErrorPtr* protocolError);
    void UploadDataToDataSource(const std::string& datasourceid,
                                const std::optional<ObjectArray<CDictionaryObj>>& input,
                                int32_t enc, const UploadComplete& complete);
    int32_t UploadSheetDataToDataSource(
        int32_t enterprise, const _GUID& datasourceid,
        const std::shared_ptr<CDataSourceMessageInputObj>& datasourceinput, int32_t enc,
        std::shared_ptr<CDataSourceMessageOutputObj>* output, ErrorPtr* protocolerror);
    int32_t SubmitBussiness(int32_t enterprise,
                            const std::shared_ptr<CWorkflowMessageObj>& workflowmessageobj,
                            ErrorPtr* protocolerror);
    // Writes the submission archive; YES when written.
    bool SaveBussinessKV(int32_t enterprise,
                         const std::shared_ptr<CWorkflowMessageObj>& workflowmessageobj);

    // ---- Data-source definitions ----

    // Fetches the definitions and brings the local tables in line with them (see the
    // implementation for the rules). Blocks the caller.
    int32_t ModifyDataSourceDefine(int32_t enterprise,
                                   const std::optional<std::vector<std::shared_ptr<CGUID>>>& guid,
                                   ErrorPtr* protocolerror);
    // DownLoadAffaitList, then with refreshDSDefine ModifyDataSourceDefine, whose result is
    // then the answer.
    int32_t RefreshAffair(int32_t enterprise, bool local, bool isswitch, bool refreshDSDefine,
                          bool update, std::shared_ptr<CDoubleArray>* output1,
                          ObjectArray<CGUID>* output2,
                          const std::optional<std::vector<std::shared_ptr<CGUID>>>& output3,
                          ErrorPtr* protocolerror);

private:
    struct DirectoryAnswer {
        int32_t result = 0;
        std::optional<ObjectArray<CDirectoryObj>> directory;
        ErrorPtr error;
    };
    struct ListAnswer {
        int32_t result = 0;
        std::optional<ObjectArray<CWorkflowObj>> list;
        ErrorPtr error;
    };
    DirectoryAnswer fetchDirectory(int32_t enterprise, const std::string& nodecode, bool local,
                                   bool isswitch);
    ListAnswer fetchList(int32_t enterprise, int32_t status, const std::string& nodecode,
                         bool local, bool isswitch);
};
