#pragma once
// The information centre's requests to the enterprise server: the information directory of a
// node, the lists of information files and notices, a notice's detail (also kept in the user's
// information folder), and a notice's comment count and comments.
//
// Each request has a blocking form, whose block runs on the calling thread, and an
// asynchronous form that runs the blocking one on the manager's request thread (never the main
// thread) and answers the request's acceptance. The block gets the result code, the reply or
// nothing and the error or nothing; a manager stopped or terminated meanwhile (its screen
// closed) gives 30005 and nothing else, so that a late reply never reaches a closed screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "CDirectoryObj.h"
#include "CGUID.h"
#include "CInfoFileObj.h"
#include "CInfoNotiCommentObj.h"
#include "CInfoNotiDetailObj.h"
#include "CInfoNotiObj.h"
#include "CManagerService.h"
#include "NSError.h"
#include "Value.h"

class CInformationMessageManager : public CManagerService {
public:
    template <class Reply>
    using Complete = std::function<void(int32_t code, Reply reply, std::shared_ptr<NSError> error)>;
    using DirectoryComplete = Complete<std::optional<ObjectArray<CDirectoryObj>>>;
    using FileListComplete = Complete<std::optional<ObjectArray<CInfoFileObj>>>;
    using NotiListComplete = Complete<std::optional<ObjectArray<CInfoNotiObj>>>;
    using DetailComplete = Complete<std::shared_ptr<CInfoNotiDetailObj>>;
    using CountComplete = Complete<int32_t>;
    using CommentComplete = Complete<std::optional<ObjectArray<CInfoNotiCommentObj>>>;
    // Success (read from the folder, or fetched with result 1), the notice's folder, the
    // detail or nothing.
    using CachedDetailComplete = std::function<void(bool success, std::string folder,
                                                    std::shared_ptr<CInfoNotiDetailObj> detail)>;

    CInformationMessageManager();
    explicit CInformationMessageManager(std::weak_ptr<CManagerServiceDelegate> delegate);

    void GetInfoDirectory(const std::optional<std::string>& nodecode, DirectoryComplete complete);
    uint32_t GetInfoDirectoryAsyncComplete(const std::optional<std::string>& nodecode,
                                           DirectoryComplete complete);
    void GetInfoFileList(FileListComplete complete);
    uint32_t GetInfoFileListAsyncComplete(FileListComplete complete);
    void GetInfoNotiList(NotiListComplete complete);
    uint32_t GetInfoNotiListAsyncComplete(NotiListComplete complete);
    void GetInfoNoticationDetail(const _GUID& infonotiid, DetailComplete complete);
    uint32_t GetInfoNoticationDetailAsyncComplete(const _GUID& infonotiid, DetailComplete complete);
    void GetInfoNotiCommentCount(const _GUID& infonotiid, CountComplete complete);
    uint32_t GetInfoNotiCommentCountAsyncComplete(const _GUID& infonotiid, CountComplete complete);
    // `dateflag`: the comments older than it (paging); none for the newest page.
    void GetInfoNotiComment(const _GUID& infonotiid, const std::optional<Date>& dateflag,
                            CommentComplete complete);
    uint32_t GetInfoNotiCommentAsyncComplete(const _GUID& infonotiid,
                                             const std::optional<Date>& dateflag,
                                             CommentComplete complete);

    // On the request thread: the notice's detail from "<enterprise folder>/infodir/<id>/<id>"
    // unless a refresh is asked for or the file is missing; otherwise fetched, and on success
    // stored there (the folder made when missing). A failed fetch leaves the file as it was.
    // Without an enterprise folder inside the documents the block gets NO, an empty folder
    // and nothing, and no request is sent.
    uint32_t getInfoNoticationDetailWithInfoID(const _GUID& infonotiid, bool isNeedRefresh,
                                               CachedDetailComplete complete);

    // The folder of a notice in the current enterprise; empty when the context names no
    // enterprise folder inside the documents.
    static std::string noticeFolder(const _GUID& infonotiid);

private:
    using ReplySender = std::function<int32_t(CGWService& service, const CContextFields& f,
                                              std::shared_ptr<NSError>* error)>;
    // Sends on the enterprise server; the block gets the sender's answer, or 30005 and
    // nothing when the manager may no longer request.
    template <class Reply>
    void answer(const ReplySender& send, Reply& reply, const Complete<Reply>& complete);
};
