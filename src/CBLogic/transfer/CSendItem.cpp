/*
 * Sends one queued message by working through the "ws" files in its folder. Attachments go first,
 * through a CPackFileUp upload, and the record goes last, through a CBusinessMessageManager
 * exchange. Each file that succeeds is taken out of the folder, so a later attempt sends only what
 * is left. main asks the queue manager to begin, runs sendItemProc, releases the held services and
 * hands the result back to the manager. Byte reports from the gateway services arrive through the
 * GWService callbacks, are counted according to _sbtype and are passed to the delegates on the UI
 * lock queue. The services in flight sit in _ms1 and _ms2 under m_lock, so suspendSendItem or
 * setForceTerminal can terminate them from another thread.
 */
#include "CSendItem.h"

#include <algorithm>
#include <utility>

#include "CBusinessMessageManager.h"
#include "CContext.h"
#include "CDataSourceMessageInputObj.h"
#include "CDictionaryObj.h"
#include "CFileHelper.h"
#include "CPackFileUp.h"
#include "CSendQueueManager.h"
#include "CWorkflowMessageObj.h"
#include "CWriteLog.h"
#include "FileManager.h"
#include "KeyedArchive.h"
#include "PropertyList.h"
#include "Text.h"

namespace {

// This is the attempt's result for a failure that is neither a server refusal nor permanent. It
// has the same value as CPackFileUp::kFailed.
constexpr int32_t kFailed = 0;

// These are the folder's file extensions: picture and voice attachments, the data-source record,
// the workflow record, and the multimedia address list kept for type-3 messages.
constexpr const char* kImage = "wsimage";
constexpr const char* kRadio = "wsradio";
constexpr const char* kRecord = "wsdskv";
constexpr const char* kWorkflow = "wsaffairkv";
constexpr const char* kMultimedia = "wsmultimedia";

void logItem(const std::string& text) {
    CWriteLog::sharedWriteLog("send item: " + text);
}

// The line of a type-0 file: "success : <address or path>", or the record's cells.
void logOutcome(int32_t result, const std::string& detail) {
    // The line reads "success" only for the gateway's success code; every other result, permanent
    // ones included, is logged as "fail".
    CWriteLog::sharedWriteLog(
        std::string(result == GatewayResultCode::kSuccess ? "success" : "fail") + " : " + detail);
}

bool isAttachment(const std::string& ext) {
    return ext == kImage || ext == kRadio;
}

// A call that failed on its way: offline, no connection, or the exchange cut short (the
// gateway's transport codes 30001 to 30012).
bool failedOnTheWay(int32_t result) {
    return result == GatewayResultCode::kOffline || (result >= GatewayResultCode::kWriteFailed &&
                                                     result <= GatewayResultCode::kConnectTimeout);
}

// An upload's result as the attempt counts it.
int32_t attemptResult(int32_t result) {
    // Success and refusal pass through unchanged. kServerCopyLonger becomes kPermanent because a
    // resend cannot shrink the server's copy. Everything else, such as 30005, kFailed or a
    // transport code, counts as kFailed.
    if (result == GatewayResultCode::kSuccess || result == GatewayResultCode::kServerError)
        return result;
    return result == CPackFileUp::kServerCopyLonger ? CSendItem::kPermanent : kFailed;
}

// Takes the file out of the "ws" set for good: deleted, or renamed so that its extension no
// longer begins with "ws"; then the folder's entry change is synced.
bool retireFile(const std::string& folder, const std::string& name) {
    const std::string path = folder + "/" + name;
    // Deleting is tried first. Only when that fails is the file renamed with ".sent", whose
    // extension "sent" no longer passes the "ws" filter of findNeedSendFile.
    if (!FileManager::removeItem(path) && !FileManager::moveItem(path, path + ".sent")) {
        logItem("cannot take " + path + " out of the queue");
        return false;
    }
    // A failed sync also makes the retirement fail, and sendItemProc treats that as a failed file
    // unless delivery is already committed.
    return CSendQueueManager::syncFolder(folder, false);
}

}  // namespace

CSendItem::CSendItem(std::shared_ptr<CSendQueueManager> manager,
                     std::shared_ptr<CMessageInstanceObj> mi)
    : _sendqueuemanager(std::move(manager)), _mi(std::move(mi)) {}

// Items must be owned by a shared_ptr, because self() relies on shared_from_this and the queued
// delegate blocks capture that pointer.
std::shared_ptr<CSendItem> CSendItem::initWhthSendQueueManager(
    std::shared_ptr<CSendQueueManager> manager, std::shared_ptr<CMessageInstanceObj> mi) {
    return std::make_shared<CSendItem>(std::move(manager), std::move(mi));
}

std::shared_ptr<CSendItem> CSendItem::self() {
    return std::static_pointer_cast<CSendItem>(shared_from_this());
}

// --- State shown to the screens ---------------------------------------------------------------

std::optional<std::string> CSendItem::currentSendingFile() const {
    // Access goes through m_lock because the screens read this text while the attempt thread
    // changes it.
    LockGuard guard(m_lock);
    return _currentsendingfile;
}

void CSendItem::setCurrentSendingFile(std::optional<std::string> text) {
    LockGuard guard(m_lock);
    _currentsendingfile = std::move(text);
}

void CSendItem::takeProgressFrom(const CSendItem& other) {
    setCurrentSendingFile(other.currentSendingFile());
    // The two counters are copied one after the other, so the pair is not read as a single
    // snapshot.
    _nHadsendedbytes = other._nHadsendedbytes.load();
    _nTotalwillsendbytes = other._nTotalwillsendbytes.load();
}

// --- Delegates --------------------------------------------------------------------------------

void CSendItem::addSendItemDelegate(const DelegatePtr& delegate) {
    if (!delegate) return;
    // Changes to the list run synchronously on the same UI lock queue that tellDelegates iterates
    // on, so the list never changes in the middle of a notification. Capturing by reference is
    // possible only because the call waits for the block. A delegate already in the list is not
    // added twice.
    _sendqueuemanager->uilockqueue()->dispatchThreadSync([&] {
        if (std::find(_arSendItemDelegate.begin(), _arSendItemDelegate.end(), delegate) ==
            _arSendItemDelegate.end())
            _arSendItemDelegate.push_back(delegate);
    });
}

void CSendItem::removeSendItemDelegate(const DelegatePtr& delegate) {
    _sendqueuemanager->uilockqueue()->dispatchThreadSync(
        [&] { std::erase(_arSendItemDelegate, delegate); });
}

void CSendItem::removeAllSendItemDelegate() {
    auto me = self();
    // This is asynchronous, unlike adding and removing. The captured pointer keeps the item alive
    // until the block runs, after the notifications already queued.
    _sendqueuemanager->uilockqueue()->dispatchThreadAsync(
        [me] { me->_arSendItemDelegate.clear(); });
}

void CSendItem::setUIOperationDelegateFromArray(const DelegateList& delegates) {
    _sendqueuemanager->uilockqueue()->dispatchThreadSync([&] { _arSendItemDelegate = delegates; });
}

void CSendItem::handDelegatesTo(const std::shared_ptr<CSendItem>& fresh) {
    auto me = self();
    // The copy runs later on the UI queue, so the fresh item receives the list as it stands at
    // that point, after anything queued before it.
    _sendqueuemanager->uilockqueue()->dispatchThreadAsync(
        [me, fresh] { fresh->_arSendItemDelegate = me->_arSendItemDelegate; });
}

void CSendItem::tellDelegates(std::function<void(CSendItemDelegate&, CSendItem&)> call) {
    auto me = self();
    // Every notification is queued asynchronously in call order. Each one reaches the delegates
    // listed when its block runs, and the captured pointer keeps the item alive until then.
    _sendqueuemanager->uilockqueue()->dispatchThreadAsync([me, call = std::move(call)] {
        for (const auto& delegate : me->_arSendItemDelegate) call(*delegate, *me);
    });
}

// --- Progress ---------------------------------------------------------------------------------

void CSendItem::totalWillSendBytes(uint32_t bytes) {
    // Transfer kinds numbered above kUploadChunks report no progress at all.
    if (_sbtype.load() > kUploadChunks) return;
    _nTotalwillsendbytes = static_cast<int32_t>(bytes);
    tellDelegates([bytes](CSendItemDelegate& d, CSendItem& item) {
        d.sendItemTotalWillSendBytes(item, bytes);
    });
}

void CSendItem::hadSendedBytes(uint32_t bytes) {
    const uint32_t kind = _sbtype.load();
    if (kind > kUploadChunks) return;
    int32_t sent = static_cast<int32_t>(bytes);
    // During a chunked upload each report is the size of one write, so the reports are added up
    // across the chunk connections. Writes of 51200 and then 20000 bytes report 51200 and then
    // 71200. For other kinds the report replaces the counter as it is.
    if (kind == kUploadChunks)
        sent =
            _nHadsendedbytes.fetch_add(static_cast<int32_t>(bytes)) + static_cast<int32_t>(bytes);
    else
        _nHadsendedbytes = sent;
    tellDelegates([sent](CSendItemDelegate& d, CSendItem& item) {
        d.sendItemHadSendedBytes(item, static_cast<uint32_t>(sent));
    });
}

void CSendItem::updateSendingFile(const std::optional<std::string>& text) {
    tellDelegates(
        [text](CSendItemDelegate& d, CSendItem& item) { d.sendItemUpdateSendingFile(item, text); });
}

void CSendItem::sendItemWillSendFileNumsAtIndex(int32_t index, int32_t total,
                                                const std::optional<std::string>& fileName) {
    tellDelegates([index, total, fileName](CSendItemDelegate& d, CSendItem& item) {
        d.sendItemWillSendFileNumsAtIndex(item, index, total, fileName);
    });
}

void CSendItem::GWServiceWillSendTotalBytes(CGWService&, uint32_t count) {
    // For a record, the total is also kept so that recordWrittenWhole can later tell whether the
    // last byte was written.
    if (_sbtype.load() == kUploadRecord) m_recordTotal = count;
    totalWillSendBytes(count);
}

void CSendItem::GWServiceHadSendBytes(CGWService&, uint32_t count) {
    // Each write report of a record exchange adds to the bytes written, because the reports are
    // increments.
    if (_sbtype.load() == kUploadRecord) m_recordWritten += count;
    hadSendedBytes(count);
}

void CSendItem::beginRecord() {
    // This resets before each record exchange, so counts left over from an earlier exchange cannot
    // make the new one look fully written.
    m_recordTotal = 0;
    m_recordWritten = 0;
}

bool CSendItem::recordWrittenWhole() const {
    const uint64_t total = m_recordTotal.load();
    // A total of zero, meaning no report came, counts as not written whole. A total of 1000 with
    // 1000 written gives true, and 999 written gives false.
    return total > 0 && m_recordWritten.load() >= total;
}

bool CSendItem::refusesSession(const std::shared_ptr<NSError>& error) {
    // A missing error object is no refusal.
    return error && error->code() == GatewayResultCode::kSessionExpiredErrorCode;
}

// This sorts a failed record exchange for the queue manager. NothingSent means the server holds no
// record to act on. OutcomeUnknown means every byte left and no answer settled the outcome.
CSendFailure CSendItem::recordFailure(int32_t result, const std::shared_ptr<NSError>& error) const {
    // Not sent at all, or answered with a refusal of the session.
    if (result == GatewayResultCode::kOffline || m_sessionRefused || refusesSession(error))
        return CSendFailure::NothingSent;
    // Without its last byte the server holds no whole frame to act on.
    return recordWrittenWhole() ? CSendFailure::OutcomeUnknown : CSendFailure::NothingSent;
}

void CSendItem::withSendMessageId(CDataSourceMessageInputObj& record, const std::string& id) {
    // With an empty id the record is left untouched.
    if (id.empty()) return;
    // The input list is created when the record has none, so the id always has somewhere to go.
    if (!record.arInput()) record.setArInput(ObjectArray<CDictionaryObj>{});
    for (const auto& item : *record.arInput())
        if (item && item->szItemcode() == std::string(kSendMessageIdKey)) {
            // An existing item has its name overwritten, so repeated attempts carry a single id
            // item rather than one per attempt.
            item->setSzItemname(id);
            return;
        }
    record.arInput()->push_back(CDictionaryObj::InitWithItemcode(kSendMessageIdKey, id));
}

// --- Suspension and termination ---------------------------------------------------------------

void CSendItem::holdService(const std::shared_ptr<CManagerService>& service, bool record) {
    {
        LockGuard guard(m_lock);
        (record ? _ms1 : _ms2) = service;
    }
    // A service held after a suspension or forced termination was requested is terminated at once.
    // An exchange that starts after the request therefore stops as well.
    if (service && (_bWillenterforceground || _forceTerminal)) service->terminateService();
}

void CSendItem::terminateServices() {
    std::shared_ptr<CManagerService> ms1, ms2;
    {
        // The services are copied under the lock and terminated outside it, so m_lock is never
        // held while terminateService runs.
        LockGuard guard(m_lock);
        ms1 = _ms1;
        ms2 = _ms2;
    }
    if (ms1) ms1->terminateService();
    if (ms2) ms2->terminateService();
}

void CSendItem::setForceTerminal(bool value) {
    _forceTerminal = value;
    if (value) terminateServices();
}

void CSendItem::suspendSendItem() {
    // The flag is set before terminating. holdService then terminates any service held afterwards,
    // and sendItemProc stops before the next file.
    _bWillenterforceground = true;
    terminateServices();
}

// --- The attempt ------------------------------------------------------------------------------

void CSendItem::main() {
    auto me = self();
    // kPreparing is shown while the queue manager decides whether this item may start, and it is
    // cleared afterwards either way.
    setCurrentSendingFile(kPreparing);
    const bool started = _sendqueuemanager->beginSendItem(me);
    setCurrentSendingFile(std::nullopt);
    // When the manager refuses to begin, there is no attempt and finishSendItem is not called.
    if (!started) return;
    CSendQueueManager::reachPoint(CSendQueuePoint::AttemptStarted);
    Value output;
    const int32_t result = sendItemProc(&output);
    // Both slots are cleared so that a later suspension or termination cannot reach the services
    // of a finished attempt.
    holdService(nullptr, true);
    holdService(nullptr, false);
    _sendqueuemanager->finishSendItem(me, result);
}

std::vector<CSendFileName> CSendItem::findNeedSendFile(const std::string& folder) {
    std::vector<std::string> names;
    CFileHelper::isDirEmptyFiles(folder, &names);
    std::vector<CSendFileName> files;
    for (const auto& name : names) {
        const std::string ext = text::pathExtension(name);
        // Only extensions starting with "ws", in any letter case, are kept.
        if (ext.size() < 2 || text::asciiLowercase(ext.substr(0, 2)) != "ws") continue;
        // Attachments are inserted at the front so they go before the record. Because each one
        // lands at the front, they end up in reverse listing order: listing a.wsimage, r.wsdskv,
        // b.wsradio gives b, a, r.
        if (isAttachment(ext))
            files.insert(files.begin(), CSendFileName(name, ext));
        else
            files.emplace_back(name, ext);
    }
    return files;
}

std::string CSendItem::getFileType(const std::string& extension) {
    // png and jpg give "1" and everything else gives "9". The comparison is case-sensitive.
    return extension == "png" || extension == "jpg" ? "1" : "9";
}

int32_t CSendItem::sendItemProc(Value* output) {
    const int32_t type = _mi->nMessagetype();
    const std::string id = _mi->szExtendid().value_or("");
    // Types 0 to 3 are sent. Type 1 sends a workflow submission, type 3 goes through the
    // multimedia hook, and types 0 and 2 send a data-source record.
    if (type < 0 || type > 3) {
        logItem(id + ": message type " + std::to_string(type) + " is not sent by the queue");
        return kPermanent;
    }
    const std::string folder = CSendQueueManager::folderOf(*_mi);
    std::vector<CSendFileName> files = findNeedSendFile(folder);
    // For type 3 the multimedia list is not itself sent: sendRecord passes it to the hook and
    // removes it.
    if (type == 3)
        std::erase_if(files, [](const CSendFileName& f) { return f.fileext() == kMultimedia; });
    // Type 1 expects a workflow record and every other type expects a data-source record. Any
    // other "ws" file found in the folder makes the whole message permanent.
    const std::string recordExt = type == 1 ? kWorkflow : kRecord;
    // A file the queue does not know is found before anything goes out: a record delivered
    // ahead of it could not be taken back.
    for (const auto& file : files) {
        if (file.fileext() != recordExt && !isAttachment(file.fileext())) {
            logItem(id + ": " + file.filename() + " is no file the queue sends");
            return kPermanent;
        }
    }
    const auto total = static_cast<int32_t>(files.size());
    // An empty folder is permanent, since a retry would find it empty again.
    if (total == 0) {
        logItem(id + ": nothing to send in " + folder);
        return kPermanent;
    }
    // An attachment whose picture or voice record is gone or empty would go out as nothing
    // and be counted delivered: the submission stays as it is for the user to see.
    for (const auto& file : files) {
        if (!isAttachment(file.fileext())) continue;
        auto upload = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + file.filename())
                          .objectAs<CUploadFileObj>();
        if (!upload) {
            logItem(id + ": " + file.filename() + " does not read as an attachment");
            return kPermanent;
        }
        const auto& contents = upload->buffer();
        if (!contents || contents->empty()) {
            logItem(id + ": the contents of " + upload->szFullpath().value_or(file.filename()) +
                    " are missing");
            return kPermanent;
        }
    }
    // Files go in the order findNeedSendFile gave, attachments first. When a record is present it
    // is therefore the last file.
    for (int32_t i = 0; i < total; ++i) {
        const CSendFileName& file = files[static_cast<size_t>(i)];
        // This is checked before each file, so a suspension takes effect between files. The file
        // in flight is stopped by terminateServices.
        if (_bWillenterforceground) return kFailed;
        setCurrentSendingFile(std::nullopt);
        // The progress state is reset for each file: no transfer kind and zero counters. The
        // screens then show this file's index without stale bytes.
        _sbtype = kUploadNone;
        sendItemWillSendFileNumsAtIndex(i, total, std::nullopt);
        totalWillSendBytes(0);
        hadSendedBytes(0);
        setCurrentSendingFile(kSending);
        updateSendingFile(kSending);
        const bool record = file.fileext() == recordExt;
        const int32_t result =
            record ? sendRecord(folder, file, output) : sendAttachment(folder, file, files);
        if (result != GatewayResultCode::kSuccess) {
            // A refusal or a permanent failure ends the attempt with that code. Any other failure
            // is kept in m_failure and the attempt returns kFailed.
            if (result == GatewayResultCode::kServerError || result == kPermanent) return result;
            // The call that failed has said what may be at the server (failureKind).
            m_failure = result;
            return kFailed;
        }
        // Delivery is committed only when the record succeeds as the last file, after every
        // attachment has already gone.
        if (record && i + 1 == total) {
            CSendQueueManager::reachPoint(CSendQueuePoint::RecordAccepted);
            // Delivered: the row says so before the record leaves, so that no restart sends
            // it again.
            if (!_sendqueuemanager->commitDelivered(*_mi)) return kFailed;
            _deliveredCommitted = true;
            CSendQueueManager::reachPoint(CSendQueuePoint::DeliveredCommitted);
        }
        // Each delivered file leaves the folder at once, so a later attempt does not send it
        // again.
        if (!retireFile(folder, file.filename())) {
            // Once the row says delivered the attempt has succeeded: the file is taken out
            // at the next start.
            if (_deliveredCommitted) break;
            return kFailed;
        }
    }
    return GatewayResultCode::kSuccess;
}

int32_t CSendItem::sendAttachment(const std::string& folder, const CSendFileName& file,
                                  const std::vector<CSendFileName>& files) {
    auto upload = KeyedUnarchiver::unarchiveObjectWithFile(folder + "/" + file.filename())
                      .objectAs<CUploadFileObj>();
    const std::string id = _mi->szExtendid().value_or("");
    if (!upload) {
        logItem(id + ": " + file.filename() + " does not read as an attachment");
        return kPermanent;
    }
    const int32_t type = _mi->nMessagetype();
    // Types 0 and 3 ask for the server's address. Type 0 writes it into the record and type 3
    // writes it into the multimedia list.
    const bool wantsAddress = type == 0 || type == 3;
    std::optional<std::string> url;
    const int32_t result = uploadFile(*upload, wantsAddress ? &url : nullptr);
    const std::string name = upload->szFilename().value_or("");
    // For type 0 the log line shows the address, or the local path when there is none.
    if (type == 0) logOutcome(result, url.value_or(folder + "/" + file.filename()));
    if (result != GatewayResultCode::kSuccess) return result;
    CSendQueueManager::reachPoint(CSendQueuePoint::AttachmentAcknowledged);
    // A record whose references to the attachment could not be rewritten makes the message
    // permanent.
    if (type == 0 && !updateUploadFileName(name, url, folder, files)) return kPermanent;
    // The address goes into the multimedia list only when the server returned one.
    if (type == 3 && url && !recordMultimediaAddress(folder, file.fileext(), name, *url))
        return kFailed;
    return GatewayResultCode::kSuccess;
}

int32_t CSendItem::sendRecord(const std::string& folder, const CSendFileName& file, Value* output) {
    const std::string path = folder + "/" + file.filename();
    const std::string id = _mi->szExtendid().value_or("");
    const int32_t type = _mi->nMessagetype();
    if (type == 1) {
        auto workflow =
            KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CWorkflowMessageObj>();
        if (!workflow) {
            logItem(id + ": " + file.filename() + " does not read as a submission");
            return kPermanent;
        }
        // Every attempt carries the same process id, by which the server knows a
        // submission it holds already.
        if (workflow->workflowProcessid() == _GUID{})
            workflow->setWorkflowProcessid(_mi->extendid());
        // The submission goes to the enterprise server on a service of its own, which the
        // manager binds for the exchange: the item hears its byte reports through the
        // manager (binding the lasting service here would keep the exchange from running).
        auto manager = std::make_shared<CBusinessMessageManager>();
        manager->setServiceDelegate(std::static_pointer_cast<CGWServiceDelegate>(self()));
        holdService(manager, true);
        // The counters are reset and the kind is set before the call, so this exchange's byte
        // reports feed recordWrittenWhole.
        beginRecord();
        _sbtype = kUploadRecord;
        CBusinessMessageManager::ErrorPtr error;
        int32_t result = manager->SubmitBussiness(_mi->nEnterprisenumber(), workflow, &error);
        holdService(nullptr, true);
        // As with a data-source record, a request that cannot be built is permanent, because the
        // same submission would fail the same way.
        if (CGWService::isRequestNotBuilt(result, error)) {
            logItem(id + ": " + file.filename() + " is too large to be sent");
            return kPermanent;
        }
        // A session refusal is turned into kNotCompleted, so it ends as an ordinary failure
        // instead of a refusal of the submission.
        if (result == GatewayResultCode::kServerError && refusesSession(error))
            result = GatewayResultCode::kNotCompleted;
        // The failure kind is set only for results that are neither success nor a refusal.
        if (result != GatewayResultCode::kSuccess && result != GatewayResultCode::kServerError)
            m_failureKind = recordFailure(result, error);
        return result;
    }
    if (type == 3) {
        _sbtype = kUploadRecord;
        const std::string multimedia = folder + "/" + id + "." + kMultimedia;
        std::shared_ptr<CManagerService> attached;
        const int32_t result =
            sendItemOtherDataFormatCategoryOpeateion(id, path, multimedia, &attached, output);
        // The multimedia list is removed after the hook, whatever the hook returned.
        FileManager::removeItem(multimedia);
        return result;
    }
    auto input =
        KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CDataSourceMessageInputObj>();
    if (!input) {
        logItem(id + ": " + file.filename() + " does not read as a record");
        return kPermanent;
    }
    // The gateway's data-source operation sends the input list as its record: the id goes
    // only with the enterprise server's upload, whose inputs a server may ignore.
    auto context = CContext::GetContext();
    if (!(context && context->m_bMultiUserGateway())) withSendMessageId(*input, id);
    // The record goes with the encryption flag 1 when a file named after its data-source id with
    // the ".enc" extension lies in the folder.
    const bool enc =
        FileManager::fileExists(folder + "/" + input->szDatasurceid().value_or("") + ".enc");
    std::shared_ptr<NSError> error;
    int32_t result = sendDataSourceMessageInputObj(input, enc, output, &error);
    if (CGWService::isRequestNotBuilt(result, error)) {
        // Nothing left the client, and the same record would fail the same way again.
        logItem(id + ": " + file.filename() + " is too large to be sent");
        result = kPermanent;
    }
    // The failure kind is left as it was for success, refusal and permanent results.
    if (result != GatewayResultCode::kSuccess && result != GatewayResultCode::kServerError &&
        result != kPermanent)
        m_failureKind = recordFailure(result, nullptr);
    if (type == 0) {
        std::string cells;
        // Type 0 logs the cells of the first backup entry as "code=name;" pairs, for example
        // "a=1;b=2;".
        if (input->arBackupfield() && !input->arBackupfield()->empty())
            for (const auto& cell : (*input->arBackupfield())[0]->arBackupfield().value_or(
                     ObjectArray<CDictionaryObj>{}))
                cells +=
                    cell->szItemcode().value_or("") + "=" + cell->szItemname().value_or("") + ";";
        logOutcome(result, cells);
    }
    return result;
}

int32_t CSendItem::sendDataSourceMessageInputObj(
    const std::shared_ptr<CDataSourceMessageInputObj>& record, bool enc, Value* /*output*/,
    std::shared_ptr<NSError>* protocolError) {
    auto manager = std::make_shared<CBusinessMessageManager>();
    // Here the delegate is set on the manager's lasting service, unlike the workflow path, which
    // goes through setServiceDelegate.
    manager->service()->setDelegate(std::static_pointer_cast<CGWServiceDelegate>(self()));
    holdService(manager, true);
    beginRecord();
    _sbtype = kUploadRecord;
    std::shared_ptr<CDataSourceMessageOutputObj> reply;
    CBusinessMessageManager::ErrorPtr error;
    const int32_t result = manager->UploadSheetDataToDataSource(
        _mi->nEnterprisenumber(),
        CGUID::GUIDBytesWithGUIDString(record->szDatasurceid().value_or("")), record, enc ? 1 : 0,
        &reply, &error);
    holdService(nullptr, true);
    if (protocolError) *protocolError = error;
    // A refusal of the session is no refusal of the data: answered as the gateway answers an
    // expiry the application took.
    if (result == GatewayResultCode::kServerError && refusesSession(error)) {
        // The flag makes recordFailure answer NothingSent even when every byte was written.
        m_sessionRefused = true;
        return GatewayResultCode::kNotCompleted;
    }
    return result;
}

// --- Attachments ------------------------------------------------------------------------------

int32_t CSendItem::uploadFile(CUploadFileObj& file, std::optional<std::string>* fileURL) {
    auto context = CContext::GetContext();
    // The file-server way is used only with a multi-user gateway. Otherwise the package way is
    // used, which returns no address.
    if (context && context->m_bMultiUserGateway()) return uploadFileServerWay(file, fileURL);
    return uploadPackageWay(file);
}

int32_t CSendItem::uploadFileServerWay(CUploadFileObj& file, std::optional<std::string>* fileURL) {
    auto uploader = std::make_shared<CPackFileUp>();
    uploader->service()->setDelegate(std::static_pointer_cast<CGWServiceDelegate>(self()));
    holdService(uploader, false);
    // The result stays kNotCompleted when connect does not return success.
    int32_t result = GatewayResultCode::kNotCompleted;
    CPackFileUp::ErrorPtr error;
    if (uploader->connect() == GatewayResultCode::kSuccess) {
        const std::string name = file.szFilename().value_or("");
        const Data contents = file.buffer().value_or(Data{});
        std::shared_ptr<CFsfilesObj> described;
        // This is the five-argument overload, with no parameters and no backup items.
        result = uploader->queryFSFiles(name, contents, std::nullopt, &described, &error);
        if (result == GatewayResultCode::kSuccess && described &&
            !described->szUrl().value_or("").empty()) {
            // The server holds the whole file already.
            if (fileURL) *fileURL = described->szUrl();
        } else if (result == GatewayResultCode::kSuccess && !described) {
            // An answer without a description says nothing of the file: not uploaded.
            logItem(name + ": the file server answered without a description");
            result = kFailed;
        } else if (result == GatewayResultCode::kSuccess) {
            // The kind switches to chunks and the counter is zeroed, because chunk reports are
            // added up across the connections.
            _sbtype = kUploadChunks;
            _nHadsendedbytes = 0;
            // The total is the number of bytes the server is still missing. For a 120000-byte file
            // with two 51200-byte chunks held, that is 120000 - 102400 = 17600. It never goes
            // below zero.
            totalWillSendBytes(static_cast<uint32_t>(
                std::max<int64_t>(0, static_cast<int64_t>(contents.size()) -
                                         CPackFileUp::caleFileUploadLength(*described))));
            std::optional<std::string> address;
            result = uploader->uploadFSChunksPackage(*described, contents, std::nullopt, &address,
                                                     &error);
            // The address is passed on only when every missing chunk succeeded.
            if (result == GatewayResultCode::kSuccess && address && fileURL) *fileURL = address;
        }
    }
    // The connection is closed and the slot released whatever the outcome, before the result is
    // translated.
    uploader->close();
    holdService(nullptr, false);
    return attachmentResult(result, error);
}

int32_t CSendItem::uploadPackageWay(CUploadFileObj& file) {
    const std::string name = file.szFilename().value_or("");
    // These parameters go with every package: the enterprise number, the file name, and the type
    // code that getFileType derives from the name's extension.
    ObjectArray<CDictionaryObj> paras{
        CDictionaryObj::InitWithItemcode("enterprisenumber",
                                         std::to_string(_mi->nEnterprisenumber())),
        CDictionaryObj::InitWithItemcode("filename", name),
        CDictionaryObj::InitWithItemcode("filetype", getFileType(text::pathExtension(name)))};
    auto uploader = std::make_shared<CPackFileUp>();
    uploader->service()->setDelegate(std::static_pointer_cast<CGWServiceDelegate>(self()));
    holdService(uploader, false);
    int32_t result = GatewayResultCode::kNotCompleted;
    CPackFileUp::ErrorPtr error;
    if (uploader->connect() == GatewayResultCode::kSuccess) {
        const Data contents = file.buffer().value_or(Data{});
        int32_t held = 0;
        // The server is asked how many bytes of this form's file it holds, always with file type
        // 1.
        result = uploader->getUpLoadFileLength(file.formid(), name, 1, &held, &error);
        if (result == GatewayResultCode::kSuccess) {
            // The total is announced under kUploadRecord. The packages then run under kUploadNone,
            // under which hadSendedBytes stores each report as it comes instead of adding it up.
            _sbtype = kUploadRecord;
            totalWillSendBytes(static_cast<uint32_t>(
                std::max<int64_t>(0, static_cast<int64_t>(contents.size()) - held)));
            _sbtype = kUploadNone;
            // The held length is the offset, so only the bytes after it are sent. An offset past
            // the end gives kServerCopyLonger, which attemptResult turns into kPermanent.
            result = uploader->upLoadFilePackage(held, contents, paras, &error);
        }
    }
    uploader->close();
    holdService(nullptr, false);
    return attachmentResult(result, error);
}

int32_t CSendItem::attachmentResult(int32_t result, const std::shared_ptr<NSError>& error) {
    // A request that cannot be built is permanent, since the same attachment would fail again.
    if (CGWService::isRequestNotBuilt(result, error)) {
        logItem(_mi->szExtendid().value_or("") + ": an attachment is too large to be sent");
        return kPermanent;
    }
    // A session refusal from the file server becomes a local failure with nothing sent.
    if (result == GatewayResultCode::kServerError && refusesSession(error)) {
        m_failureKind = CSendFailure::NothingSent;
        return kFailed;
    }
    // Failed on its way (not connected included): the file server keeps what it received
    // under the attachment's name, and the next attempt sends only the rest.
    if (failedOnTheWay(result)) m_failureKind = CSendFailure::NothingSent;
    return attemptResult(result);
}

// When the file server stored the attachment under another name, the last path component of its
// address, every occurrence of the local name in the record's backup cells is replaced by that
// name. No address, an unchanged or empty name, no record file, or no matching cell leaves
// everything as it is.
bool CSendItem::updateUploadFileName(const std::string& fileName,
                                     const std::optional<std::string>& url,
                                     const std::string& folder,
                                     const std::vector<CSendFileName>& files) {
    if (!url) return true;
    const std::string serverName = text::lastPathComponent(*url);
    if (serverName == fileName || fileName.empty()) return true;
    auto record = std::find_if(files.begin(), files.end(), [](const CSendFileName& f) {
        // Only a data-source record is patched, which is the record of type 0, the one type that
        // calls this.
        return text::hasSuffix(f.fileext(), kRecord);
    });
    if (record == files.end()) return true;
    const std::string path = folder + "/" + record->filename();
    auto input =
        KeyedUnarchiver::unarchiveObjectWithFile(path).objectAs<CDataSourceMessageInputObj>();
    if (!input) {
        logItem(path + " does not read as a record");
        return false;
    }
    bool replaced = false;
    for (const auto& entry : input->arBackupfield().value_or(ObjectArray<CDictionaryObj>{})) {
        for (const auto& cell : entry->arBackupfield().value_or(ObjectArray<CDictionaryObj>{})) {
            std::string value = cell->szItemname().value_or("");
            if (value.find(fileName) == std::string::npos) continue;
            // The search resumes after the inserted text, so a server name that contains the local
            // name is not replaced again. Replacing "a.png" with "x_a.png" in "a.png,a.png" gives
            // "x_a.png,x_a.png".
            for (size_t at = value.find(fileName); at != std::string::npos;
                 at = value.find(fileName, at + serverName.size()))
                value.replace(at, fileName.size(), serverName);
            cell->setSzItemname(value);
            replaced = true;
        }
    }
    if (!replaced) return true;
    // The patched record must be on the disk before the attachment leaves the folder.
    if (!KeyedArchiver::archiveRootObject(Value(input), path) ||
        !CSendQueueManager::syncFolder(folder, true)) {
        logItem("cannot write the patched record " + path);
        return false;
    }
    return true;
}

bool CSendItem::recordMultimediaAddress(const std::string& folder, const std::string& kind,
                                        const std::string& fileName, const std::string& url) {
    const std::string path = folder + "/" + _mi->szExtendid().value_or("") + "." + kMultimedia;
    // The address is stored under the extension, then under the file name, in the message's
    // multimedia property list. Entries for other kinds are kept.
    const bool written = PropertyList::updateDictionary(path, [&](Dictionary& all) {
        Dictionary inner;
        if (const Value* existing = all.find(kind); existing && existing->dictionary())
            inner = *existing->dictionary();
        // An address already recorded for the name is kept, so a repeated upload does not
        // overwrite it.
        if (!inner.find(fileName)) inner.set(fileName, Value(url));
        all.set(kind, Value(std::move(inner)));
    });
    // The update counts only when it was written and the folder was synced.
    return written && CSendQueueManager::syncFolder(folder, true);
}

// --- Hooks ------------------------------------------------------------------------------------

int32_t CSendItem::sendItemOtherDataFormatCategoryOpeateion(const std::string&, const std::string&,
                                                            const std::string&,
                                                            std::shared_ptr<CManagerService>*,
                                                            Value*) {
    // As shown, this sends nothing and returns kFailed.
    return kFailed;
}

void CSendItem::sendItemSuccessCategoryOpeateion(const std::string&) {}
