/*
 * Sends the information centre's requests to the enterprise server through one template that runs
 * the exchange and hands the block its code, reply and error. Each blocking request keeps its
 * reply on its own stack and lets a sender lambda fill it. Each asynchronous form builds its
 * stopped answer from the block, then queues a task that calls the blocking form on the request
 * thread. A notice's detail is also cached as a keyed archive under the enterprise folder. That
 * folder must lie inside the Documents folder, and the cached read, the fetch and the write all
 * run on the request thread.
 */
#include "CInformationMessageManager.h"

#include <filesystem>
#include <utility>

#include "CContext.h"
#include "CFileHelper.h"
#include "CGWService.h"
#include "ConsoleLog.h"
#include "FileManager.h"
#include "KeyedArchive.h"

namespace {

// The enterprise folder as an absolute path inside the Documents folder, or nothing: a notice
// is never kept anywhere else.
std::string enterpriseFolderInsideDocuments(const std::string& enterprise) {
    namespace fs = std::filesystem;
    const std::string documents = FileManager::documentsDirectory();
    if (enterprise.empty() || documents.empty()) return {};
    // Normalization folds "." and ".." segments before the comparison. It works on the text alone,
    // without reading the disk, so "/D/ep/../../x" becomes "/x".
    const fs::path folder = fs::path(enterprise).lexically_normal();
    const fs::path root = fs::path(documents).lexically_normal();
    if (!folder.is_absolute()) return {};
    const fs::path inside = folder.lexically_relative(root);
    // With Documents "/D": "/D/ep" gives "ep" and passes. "/D" itself gives "." and "/D/../x"
    // gives "../x", and both are refused. An empty relative path, which lexically_relative yields
    // when the two paths cannot be related, is refused too.
    if (inside.empty() || *inside.begin() == ".." || inside == ".") return {};
    // The caller gets the path as it was given, not its normalized form.
    return enterprise;
}

}  // namespace

CInformationMessageManager::CInformationMessageManager() = default;

CInformationMessageManager::CInformationMessageManager(
    std::weak_ptr<CManagerServiceDelegate> delegate)
    : CManagerService(std::move(delegate)) {}

template <class Reply>
void CInformationMessageManager::answer(const ReplySender& send, Reply& reply,
                                        const Complete<Reply>& complete) {
    // The sender fills the error through the captured pointer, and the error lives until the block
    // is answered.
    std::shared_ptr<NSError> error;
    const int32_t result = businessExchange(
        {.endpoint = Endpoint::EnterpriseServer, .offlineTest = false},
        [&](CGWService& service, const CContextFields& f) { return send(service, f, &error); });
    // Without a block the request is still sent; only its answer is dropped.
    if (!complete) return;
    // This is checked after the exchange. A manager stopped while the request was in flight gives
    // the not-completed code with an empty reply and no error, whatever the server answered.
    if (!isCanRequest()) {
        complete(GatewayResultCode::kNotCompleted, Reply{}, nullptr);
        return;
    }
    // The reply, filled by the sender through the caller's reference, is moved into the block.
    complete(result, std::move(reply), std::move(error));
}

void CInformationMessageManager::GetInfoDirectory(const std::optional<std::string>& nodecode,
                                                  DirectoryComplete complete) {
    // The sender captures the local reply by reference. This holds because answer runs the
    // exchange and calls the block before it returns.
    std::optional<ObjectArray<CDirectoryObj>> reply;
    answer<decltype(reply)>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoDirectoryArrayByNode(f.m_sessionid, f.m_nEnterprisenumber,
                                                       nodecode, &reply, error);
        },
        reply, complete);
}

void CInformationMessageManager::GetInfoFileList(FileListComplete complete) {
    std::optional<ObjectArray<CInfoFileObj>> reply;
    answer<decltype(reply)>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoFileList(f.m_sessionid, f.m_nEnterprisenumber, f.m_nUsernumber,
                                           &reply, error);
        },
        reply, complete);
}

void CInformationMessageManager::GetInfoNotiList(NotiListComplete complete) {
    std::optional<ObjectArray<CInfoNotiObj>> reply;
    answer<decltype(reply)>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoNotiList(f.m_sessionid, f.m_nEnterprisenumber, f.m_nUsernumber,
                                           &reply, error);
        },
        reply, complete);
}

void CInformationMessageManager::GetInfoNoticationDetail(const _GUID& infonotiid,
                                                         DetailComplete complete) {
    std::shared_ptr<CInfoNotiDetailObj> reply;
    answer<decltype(reply)>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoNoticationDetail(f.m_sessionid, f.m_nEnterprisenumber,
                                                   f.m_nUsernumber, infonotiid, &reply, error);
        },
        reply, complete);
}

void CInformationMessageManager::GetInfoNotiCommentCount(const _GUID& infonotiid,
                                                         CountComplete complete) {
    // The count starts at 0 and stays 0 unless the service writes it.
    int32_t reply = 0;
    answer<int32_t>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoNotiCommentCount(f.m_sessionid, f.m_nEnterprisenumber,
                                                   f.m_nUsernumber, infonotiid, &reply, error);
        },
        reply, complete);
}

void CInformationMessageManager::GetInfoNotiComment(const _GUID& infonotiid,
                                                    const std::optional<Date>& dateflag,
                                                    CommentComplete complete) {
    std::optional<ObjectArray<CInfoNotiCommentObj>> reply;
    answer<decltype(reply)>(
        [&](CGWService& service, const CContextFields& f, std::shared_ptr<NSError>* error) {
            return service.GetInfoNotiComment(f.m_sessionid, f.m_nEnterprisenumber, f.m_nUsernumber,
                                              infonotiid, dateflag, &reply, error);
        },
        reply, complete);
}

uint32_t CInformationMessageManager::GetInfoDirectoryAsyncComplete(
    const std::optional<std::string>& nodecode, DirectoryComplete complete) {
    // The stopped answer is built from the block before the block is moved into the task; in the
    // other order it might capture an emptied function. The task calls the blocking form, so the
    // block then runs on the request thread.
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, nodecode, complete = std::move(complete)] { GetInfoDirectory(nodecode, complete); },
        std::move(stopped));
}

uint32_t CInformationMessageManager::GetInfoFileListAsyncComplete(FileListComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, complete = std::move(complete)] { GetInfoFileList(complete); }, std::move(stopped));
}

uint32_t CInformationMessageManager::GetInfoNotiListAsyncComplete(NotiListComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, complete = std::move(complete)] { GetInfoNotiList(complete); }, std::move(stopped));
}

uint32_t CInformationMessageManager::GetInfoNoticationDetailAsyncComplete(const _GUID& infonotiid,
                                                                          DetailComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, infonotiid, complete = std::move(complete)] {
            GetInfoNoticationDetail(infonotiid, complete);
        },
        std::move(stopped));
}

uint32_t CInformationMessageManager::GetInfoNotiCommentCountAsyncComplete(const _GUID& infonotiid,
                                                                          CountComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, infonotiid, complete = std::move(complete)] {
            GetInfoNotiCommentCount(infonotiid, complete);
        },
        std::move(stopped));
}

uint32_t CInformationMessageManager::GetInfoNotiCommentAsyncComplete(
    const _GUID& infonotiid, const std::optional<Date>& dateflag, CommentComplete complete) {
    auto stopped = answerStopped(complete);
    return requestAsyncComplete(
        [this, infonotiid, dateflag, complete = std::move(complete)] {
            GetInfoNotiComment(infonotiid, dateflag, complete);
        },
        std::move(stopped));
}

std::string CInformationMessageManager::noticeFolder(const _GUID& infonotiid) {
    // A missing context counts as no enterprise folder. Example: the enterprise "/D/ep" and an id
    // string S give "/D/ep/infodir/S".
    auto context = CContext::GetContext();
    const std::string enterprise =
        enterpriseFolderInsideDocuments(context ? context->m_szUserdefaulteppath() : std::string());
    if (enterprise.empty()) return {};
    return enterprise + "/infodir/" + CGUID::GUIDStringWithGUIDBytes(infonotiid);
}

uint32_t CInformationMessageManager::getInfoNoticationDetailWithInfoID(
    const _GUID& infonotiid, bool isNeedRefresh, CachedDetailComplete complete) {
    // A stopped request answers false, an empty folder and no detail, in the block's own shape
    // rather than with a result code.
    auto stopped = [complete] {
        if (complete) complete(false, std::string(), nullptr);
    };
    return requestAsyncComplete(
        [this, infonotiid, isNeedRefresh, complete = std::move(complete)] {
            const std::string folder = noticeFolder(infonotiid);
            if (folder.empty()) {
                // Without an enterprise folder there is nowhere to keep the notice: nothing is
                // read, fetched or written.
                ConsoleLog::write("notice detail: no enterprise folder inside the documents");
                if (complete) complete(false, std::string(), nullptr);
                return;
            }
            const std::string file = folder + "/" + CGUID::GUIDStringWithGUIDBytes(infonotiid);
            std::shared_ptr<CInfoNotiDetailObj> detail;
            // A refresh skips the cache read entirely, so a failed refresh answers no detail even
            // when a cached one exists. A read that gives no detail falls through to the fetch.
            if (!isNeedRefresh && CFileHelper::isFileExist(file))
                detail =
                    KeyedUnarchiver::unarchiveObjectWithFile(file).objectAs<CInfoNotiDetailObj>();
            bool success = detail != nullptr;
            if (!success || isNeedRefresh) {
                // Starting at the not-sent code means success needs the block to have reported
                // success.
                int32_t result = GatewayResultCode::kNotSent;
                std::shared_ptr<CInfoNotiDetailObj> fetched;
                // The fetch runs synchronously on this request thread, so the block may capture
                // the locals by reference.
                GetInfoNoticationDetail(infonotiid, [&](int32_t code, auto reply, auto) {
                    result = code;
                    fetched = std::move(reply);
                });
                // A success code that comes with no detail still counts as a failure.
                success = result == GatewayResultCode::kSuccess && fetched;
                detail = success ? fetched : nullptr;
                // A manager that can no longer request writes nothing, even after a successful
                // fetch; the block still gets the fetched detail.
                if (success && isCanRequest()) {
                    FileManager::createDirectory(folder, true);
                    FileManager::writeFile(KeyedArchiver::archivedData(Value(fetched)), file, true);
                }
            }
            // The folder is handed over on failure too.
            if (complete) complete(success, folder, detail);
        },
        std::move(stopped));
}
