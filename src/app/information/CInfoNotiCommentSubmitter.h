#pragma once
// Turns a comment the user wrote on a notice into a submission for the offline send queue:
// a data-source input for "向评论表提交评论" archived in the enterprise's "historyaffair"
// folder and queued as a message titled "评论"; once it is queued the comment is also kept in
// the local store, so that it shows before the queue has delivered it.
//
// A submission is all or nothing: when a write fails, the partial folder goes, nothing is
// queued or stored, and the block gets the error instead of a comment.

#include <functional>
#include <memory>
#include <string>

#include "CDataSourceMessageInputObj.h"
#include "CGUID.h"
#include "CInfoNotiCommentData.h"
#include "CMessageInstanceObj.h"
#include "NSError.h"

class CInfoNotiCommentSubmitter {
public:
    static constexpr const char* kDataSourceId = "向评论表提交评论";
    static constexpr const char* kMessageTitle = "评论";
    static constexpr const char* kArchiveExtension = "wsdskv";
    static constexpr const char* kFolderName = "historyaffair";
    static constexpr int32_t kMessageType = 2;
    static constexpr int32_t kTargetType = 1;
    static constexpr const char* kErrorText = "评论提交失败";
    static constexpr int64_t kSubmitFailed = 30030;

    // The comment (commenter shown as the user's name) or the error; on a worker thread.
    using Complete = std::function<void(std::shared_ptr<CInfoNotiCommentData> comment,
                                        std::shared_ptr<NSError> error)>;

    // Off the main thread: builds, archives and queues the submission, then stores the comment.
    static void submitComment(const std::string& text, const _GUID& notiId, Complete complete);

    // The parts, for the send queue's reader and the tests.
    static std::shared_ptr<CDataSourceMessageInputObj> submissionInput(
        const CInfoNotiCommentData& comment, int32_t enterprise, const std::string& userName);
    static std::shared_ptr<CMessageInstanceObj> submissionMessage(const _GUID& commentId,
                                                                  int32_t enterprise);
    // <enterprise folder>/historyaffair/<extend id>.
    static std::string submissionFolder(const std::string& extendId);

private:
    // The work itself, on the calling thread.
    static void submitNow(const std::string& text, const _GUID& notiId, const Complete& complete);
};
