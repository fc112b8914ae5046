/*
 * Submits a user's comment on a notice. submitComment moves the work off the main thread.
 * submitNow builds the comment, archives a data-source input for it into the send queue's folder
 * for the message, and hands the queue a message whose extend id is the comment id. It saves a
 * local copy and calls back with the comment only once the queue accepts it; any failure removes
 * the folder and calls back with a logged error.
 */
#include "CInfoNotiCommentSubmitter.h"

#include <filesystem>

#include "CContext.h"
#include "CDictionaryObj.h"
#include "CDispatchHelpers.h"
#include "CInfoLocalDataManager.h"
#include "CSendQueueManager.h"
#include "CServiceTime.h"
#include "CUserManager.h"
#include "ConsoleLog.h"
#include "KeyedArchive.h"

namespace {

// Each failure is written to the console log and returned under the submitter's error text and
// code, with the reason as description.
std::shared_ptr<NSError> commentSubmitError(const std::string& why) {
    ConsoleLog::write("comment submitter: " + why);
    return NSError::errorWithDescription(CInfoNotiCommentSubmitter::kErrorText,
                                         CInfoNotiCommentSubmitter::kSubmitFailed, why);
}

}  // namespace

std::string CInfoNotiCommentSubmitter::submissionFolder(const std::string& extendId) {
    auto context = CContext::GetContext();
    // Without a session the base is empty, so the path starts at the root.
    const std::string base = context ? context->m_szUserdefaulteppath() : std::string();
    return base + "/" + kFolderName + "/" + extendId;
}

std::shared_ptr<CDataSourceMessageInputObj> CInfoNotiCommentSubmitter::submissionInput(
    const CInfoNotiCommentData& comment, int32_t enterprise, const std::string& userName) {
    const std::string commenter = comment.szCommenter().value_or("");
    // The fields travel as the backup fields of a single row with an empty item code.
    auto row = CDictionaryObj::InitWithItemcode("", "");
    row->setArBackupfield(ObjectArray<CDictionaryObj>{
        CDictionaryObj::InitWithItemcode("infocommentid",
                                         CGUID::GUIDStringWithGUIDBytes(comment.commentid())),
        CDictionaryObj::InitWithItemcode("enterprisenumber", std::to_string(enterprise)),
        CDictionaryObj::InitWithItemcode("content", comment.szContent().value_or("")),
        CDictionaryObj::InitWithItemcode("commenter", commenter),
        CDictionaryObj::InitWithItemcode("infonotiid",
                                         CGUID::GUIDStringWithGUIDBytes(comment.m_infonotiid())),
        CDictionaryObj::InitWithItemcode("category", "1"),
        CDictionaryObj::InitWithItemcode("commentname", userName.empty() ? commenter : userName),
    });
    auto input = std::make_shared<CDataSourceMessageInputObj>();
    input->setSzDatasurceid(std::string(kDataSourceId));
    input->setArBackupfield(ObjectArray<CDictionaryObj>{row});
    return input;
}

std::shared_ptr<CMessageInstanceObj> CInfoNotiCommentSubmitter::submissionMessage(
    const _GUID& commentId, int32_t enterprise) {
    auto message = std::make_shared<CMessageInstanceObj>();
    message->setSzTitle(std::string(kMessageTitle));
    // The extend id is the comment's id; commentListPendingIds reads it back to keep queued
    // comments in the cache, and its string form names the archive file.
    message->setExtendid(commentId);
    message->setSzExtendid(CGUID::GUIDStringWithGUIDBytes(commentId));
    message->setSendtime(CServiceTime::date());
    message->setNEnterprisenumber(enterprise);
    message->setNMessagetype(kMessageType);
    message->setNTargettype(kTargetType);
    return message;
}

void CInfoNotiCommentSubmitter::submitComment(const std::string& text, const _GUID& notiId,
                                              Complete complete) {
    dispatchOffMainThread(
        [text, notiId, complete = std::move(complete)] { submitNow(text, notiId, complete); });
}

void CInfoNotiCommentSubmitter::submitNow(const std::string& text, const _GUID& notiId,
                                          const Complete& complete) {
    auto context = CContext::GetContext();
    if (!context) {
        if (complete) complete(nullptr, commentSubmitError("no session"));
        return;
    }
    const int32_t enterprise = context->m_nEnterprisenumber();
    auto comment = std::make_shared<CInfoNotiCommentData>();
    comment->setSzContent(text);
    // The commenter starts as the user number and is replaced by the name only after the queue has
    // the message.
    comment->setSzCommenter(std::to_string(context->m_nUsernumber()));
    comment->setCommentdate(CServiceTime::date());
    comment->setCommentid(CGUID::GUIDBytes());
    comment->setM_infonotiid(notiId);

    // The cached user information answers on this thread before the call returns, whichever
    // thread this is: the block writes a local of this frame.
    std::string userName;
    auto users = std::make_shared<CUserManager>();
    users->GetUserInfoSyncComplete(
        true, false,
        [&userName](int32_t, std::shared_ptr<CUserinfoObj> info, std::shared_ptr<NSError>) {
            if (info) userName = info->szUsername().value_or("");
        });

    auto input = submissionInput(*comment, enterprise, userName);
    auto message = submissionMessage(comment->commentid(), enterprise);
    const std::string extendId = message->szExtendid().value_or("");
    // The queue reads the folder back from where it keeps submissions.
    const std::string folder = CSendQueueManager::folderOf(*message);
    std::error_code error;
    // create_directories returns true only when it made the folder, and the archive is written
    // only then; the queue is fetched only after a successful write.
    const bool written = std::filesystem::create_directories(folder, error) && !error &&
                         KeyedArchiver::archiveRootObject(
                             Value(input), folder + "/" + extendId + "." + kArchiveExtension);
    auto queue = written ? CSendQueueManager::getSendQueueManager() : nullptr;
    if (!written || !queue || !queue->addSendItem(message)) {
        // Removing the folder leaves no archive behind for a message the queue never took.
        std::filesystem::remove_all(folder, error);
        if (complete)
            complete(nullptr, commentSubmitError(!written ? "the submission folder was not written"
                                                          : "the send queue refused the comment"));
        return;
    }
    // The local copy shows the name, while the queued input keeps the number as commenter.
    if (!userName.empty()) comment->setSzCommenter(userName);
    auto store = CInfoLocalDataManager::initWithDataOperationManagerDelegate({});
    // The queue has the comment; a failed local copy only costs the early display.
    store->addComment(comment, [store, comment, complete](bool) {
        if (complete) complete(comment, nullptr);
    });
}
