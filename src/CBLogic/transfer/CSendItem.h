#pragma once
// One delivery attempt of a queued submission, and the format of the submission's folder.
//
// The folder <user path>/ent/<enterprise>/historyaffair/<extend id> holds the files the
// producer wrote. Only files whose extension begins with "ws" (any letter case) are sent:
//   <name>.wsimage / <name>.wsradio   an attachment: a keyed archive of a CUploadFileObj
//   <extend id>.wsdskv                the record of types 0, 2 and 3: a CDataSourceMessageInputObj
//   <name>.wsaffairkv                 the record of type 1: a CWorkflowMessageObj
//   <extend id>.wsmultimedia          type 3: a plist {"wsimage": {name: address}, "wsradio": ...}
//   <data-source id>.enc              marker: the record goes encrypted
// Other files stay for the screens' preview of sent items, but for the queue's own ("row",
// its copy of the pending row, and "failures"; see CSendQueueManager.h), which go once the
// submission is delivered.
//
// An attempt sends the attachments first (the last listed first of all), then the record.
// Every delivered file leaves the "ws" set durably (deleted, or renamed out of it when it
// cannot be deleted, and the folder synced) before the next one starts, so a later attempt
// sends only the rest. Attachments go under their own file names (GUID texts), so the file
// server's query finds one delivered before and answers its address without a chunk going
// out again; the address patched into the record is written and synced before the
// attachment leaves the set. The record carries the submission's id ("sendmsgid" in the
// record's input list; the process id of a workflow submission), the same on every
// attempt: when the process ends between the server's acceptance and the local commit of
// the delivered row, the next attempt sends the record again with the same id, by which
// the server knows it holds it already. Everything else is sent exactly once.
//
// Attachments go to the file server (query, then the missing chunks; the address is
// patched into a type-0 record) when the context's multi-user gateway flag is set, and by
// packages (no address) when it is clear. Before anything goes out, every attachment's
// picture or voice record must be there and not empty; otherwise the attempt fails for good
// (kPermanent) and nothing is sent. A query answered without a description uploads nothing.
//
// Results of an attempt: 1 delivered; 20001 the server refused the data; kPermanent a local
// fault that a resend cannot mend (no "ws" file, an archive that does not read, a file kind
// or message type the queue does not know, a server copy longer than the file, a request
// the gateway could not build: too large for the wire); 0 any
// other failure, which the queue retries. How it retries depends on what the failed attempt
// may have left at the server (failureKind, below): an attempt whose record did not reach it
// is retried for as long as the item is queued; one whose record may have reached it, and
// an answer or a local fault that a retry is not likely to change, at most
// CSendQueueManager::kMaxFailures times alike. Once the delivered row is committed the
// attempt has succeeded: a delivered file that cannot be taken out of the folder is taken
// out at the next start.
//
// What reached the server is told by the gateway channel's byte reports: the record went
// out whole once every byte of its frame was written to the socket. A time-out while it was
// being written (send time-out), a refused or lost connection before its last byte, or a
// call that was never made (offline) leave nothing at the server, which acts on whole
// frames only. After the last byte, anything but an answer that was read (a receive
// time-out, a reply cut off or unreadable, a connection closed or cancelled) leaves the
// outcome unknown. An answer refusing the session (the gateway's expired-session code, which
// the gateway answers as 20001 with that code) says the record was not taken; one that the
// application's session-expiry handler took answers 30005 like a cut exchange, and counts as
// unknown.
//
// Threads: the attempt runs on the send queue's operation thread; progress arrives from
// the gateway's thread and is passed to the delegates on the queue's "uilockqueue"; the
// suspension and termination flags are set from other threads.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CGWService.h"
#include "CMessageInstanceObj.h"
#include "CUploadFileObj.h"
#include "Lock.h"
#include "OperationQueue.h"
#include "Value.h"

class CDataSourceMessageInputObj;
class CManagerService;
class CSendItem;
class CSendQueueManager;

// What a screen showing one item hears of its progress. Every call arrives on the queue's
// "uilockqueue" thread.
class CSendItemDelegate {
public:
    virtual ~CSendItemDelegate() = default;
    virtual void sendItemTotalWillSendBytes(CSendItem& /*item*/, uint32_t /*bytes*/) {}
    virtual void sendItemHadSendedBytes(CSendItem& /*item*/, uint32_t /*bytes*/) {}
    virtual void sendItemUpdateSendingFile(CSendItem& /*item*/,
                                           const std::optional<std::string>& /*text*/) {}
    // Before file `index` of `total`; the name is always nothing.
    virtual void sendItemWillSendFileNumsAtIndex(CSendItem& /*item*/, int32_t /*index*/,
                                                 int32_t /*total*/,
                                                 const std::optional<std::string>& /*name*/) {}
};

// One file of a folder listing.
class CSendFileName {
public:
    CSendFileName(std::string filename, std::string fileext)
        : m_filename(std::move(filename)), m_fileext(std::move(fileext)) {}
    const std::string& filename() const { return m_filename; }
    const std::string& fileext() const { return m_fileext; }

private:
    std::string m_filename;  // with its extension
    std::string m_fileext;
};

// What a failed attempt may have left at the server, which decides how it is retried.
enum class CSendFailure : int32_t {
    // Nothing of the record reached the server: no connection, the connection refused or
    // lost before the record's last byte, a time-out before the record went out whole, the
    // context offline, the session refused; an attachment's upload that did not complete
    // (attachments go under their own names and a later attempt asks the file server what
    // it holds, so they are never stored twice). Retried at the interval without bound.
    NothingSent = 1,
    // The record went out whole and no answer was read: the server may hold it.
    OutcomeUnknown = 2,
    // An answer, or a local fault, that a retry is not likely to change.
    Other = 3,
};

class CSendItem : public Operation, public CGWServiceDelegate {
public:
    using DelegatePtr = std::shared_ptr<CSendItemDelegate>;
    using DelegateList = std::vector<DelegatePtr>;

    static constexpr int32_t kPermanent = 40001;
    // Upload kinds: how byte reports are counted.
    enum : uint32_t { kUploadNone = 0, kUploadRecord = 1, kUploadChunks = 2 };

    static constexpr const char* kPreparing = "准备发送";
    static constexpr const char* kSending = "正在发送";

    CSendItem(std::shared_ptr<CSendQueueManager> manager, std::shared_ptr<CMessageInstanceObj> mi);
    static std::shared_ptr<CSendItem> initWhthSendQueueManager(
        std::shared_ptr<CSendQueueManager> manager, std::shared_ptr<CMessageInstanceObj> mi);

    // The submission's message, shared with the items that replace this one. Its state and
    // position change only on the queue's "arraylockqueue".
    const std::shared_ptr<CMessageInstanceObj>& mi() const { return _mi; }
    std::optional<std::string> currentSendingFile() const;
    int32_t nHadsendedbytes() const { return _nHadsendedbytes.load(); }
    int32_t nTotalwillsendbytes() const { return _nTotalwillsendbytes.load(); }

    // The delegate list, each at most once, held strongly; changed on "uilockqueue".
    void addSendItemDelegate(const DelegatePtr& delegate);
    void removeSendItemDelegate(const DelegatePtr& delegate);
    void removeAllSendItemDelegate();
    void setUIOperationDelegateFromArray(const DelegateList& delegates);
    // The fresh item that replaces this one gets its delegates (queued on "uilockqueue", so
    // that the queue may call it while it holds the list).
    void handDelegatesTo(const std::shared_ptr<CSendItem>& fresh);

    // Termination: the attempt in flight is cut and, unless it delivered, ends as terminated.
    void setForceTerminal(bool value);
    bool forceTerminal() const { return _forceTerminal.load(); }
    // Suspension: the service in flight is cut and the attempt stops before the next file.
    void suspendSendItem();
    bool isSuspended() const { return _bWillenterforceground.load(); }
    void clearSuspended() { _bWillenterforceground = false; }
    // The attempt committed the row as delivered.
    bool deliveredCommitted() const { return _deliveredCommitted.load(); }
    // After a failed attempt: the result of the call that failed (0 when none failed), and
    // what the attempt may have left at the server.
    int32_t failure() const { return m_failure.load(); }
    CSendFailure failureKind() const { return m_failureKind.load(); }
    bool outcomeUnknown() const { return failureKind() == CSendFailure::OutcomeUnknown; }
    // Puts the submission's id into the record's input list as "sendmsgid" (replacing one
    // that is there), so that every attempt of one submission names the same id.
    static void withSendMessageId(CDataSourceMessageInputObj& record, const std::string& id);
    static constexpr const char* kSendMessageIdKey = "sendmsgid";
    // A fresh item takes over the progress of the one it replaces.
    void takeProgressFrom(const CSendItem& other);

    // The sending procedure: 1, 20001, kPermanent or 0 (see the top of this file).
    int32_t sendItemProc(Value* output);
    // The files to send, attachments first: "wsimage" and "wsradio" files go to the front.
    static std::vector<CSendFileName> findNeedSendFile(const std::string& folder);
    // "1" for "png" and "jpg", "9" for anything else.
    static std::string getFileType(const std::string& extension);
    // Uploads one attachment: 1 uploaded, 20001, kPermanent or 0. `fileURL`, when given,
    // receives the address when one was obtained.
    int32_t uploadFile(CUploadFileObj& file, std::optional<std::string>* fileURL);
    // Patches the server's name for the attachment into the record of the listing; false
    // when the record cannot be read or written back.
    bool updateUploadFileName(const std::string& fileName, const std::optional<std::string>& url,
                              const std::string& folder, const std::vector<CSendFileName>& files);
    // The record upload; the business call's result code, and its error object in `error`
    // when one came (the server's, or the gateway's for a request it could not build).
    virtual int32_t sendDataSourceMessageInputObj(
        const std::shared_ptr<CDataSourceMessageInputObj>& record, bool enc, Value* output,
        std::shared_ptr<NSError>* error);

    // Progress, passed to the delegates on "uilockqueue".
    void totalWillSendBytes(uint32_t bytes);
    void hadSendedBytes(uint32_t bytes);
    void updateSendingFile(const std::optional<std::string>& text);
    void sendItemWillSendFileNumsAtIndex(int32_t index, int32_t total,
                                         const std::optional<std::string>& fileName);

    // CGWServiceDelegate: the byte reports of the services this item makes.
    void GWServiceWillSendTotalBytes(CGWService& service, uint32_t count) override;
    void GWServiceHadSendBytes(CGWService& service, uint32_t count) override;

    // Hooks for kinds of submissions the base class does not send: a multimedia record
    // (type 3; the base sends nothing and answers 0), and the moment after delivery.
    virtual int32_t sendItemOtherDataFormatCategoryOpeateion(
        const std::string& extendid, const std::string& textCache,
        const std::string& multiMediaCache, std::shared_ptr<CManagerService>* messageManagerAttach,
        Value* output);
    virtual void sendItemSuccessCategoryOpeateion(const std::string& extendid);

protected:
    // One attempt: state 4, the sending procedure, then the queue's finishing.
    void main() override;

private:
    std::shared_ptr<CSendItem> self();
    void setCurrentSendingFile(std::optional<std::string> text);
    // Keeps the service in flight so that suspension and termination reach it; cut at once
    // when one of them came first. Null forgets it.
    void holdService(const std::shared_ptr<CManagerService>& service, bool record);
    // Terminates the services in flight.
    void terminateServices();
    // The record's byte count starts again; whether the last record went out whole.
    void beginRecord();
    bool recordWrittenWhole() const;
    // What the failed record call `result` may have left at the server. `error` is the
    // server's error object, when one came.
    CSendFailure recordFailure(int32_t result, const std::shared_ptr<NSError>& error) const;
    // The server refused the session (its error object carries the expired-session code):
    // the request was not taken.
    static bool refusesSession(const std::shared_ptr<NSError>& error);
    void tellDelegates(std::function<void(CSendItemDelegate&, CSendItem&)> call);
    int32_t sendAttachment(const std::string& folder, const CSendFileName& file,
                           const std::vector<CSendFileName>& files);
    int32_t sendRecord(const std::string& folder, const CSendFileName& file, Value* output);
    int32_t uploadFileServerWay(CUploadFileObj& file, std::optional<std::string>* fileURL);
    // An attachment upload's result as the attempt counts it, its failure classified.
    int32_t attachmentResult(int32_t result, const std::shared_ptr<NSError>& error);
    int32_t uploadPackageWay(CUploadFileObj& file);
    bool recordMultimediaAddress(const std::string& folder, const std::string& kind,
                                 const std::string& fileName, const std::string& url);

    std::shared_ptr<CSendQueueManager> _sendqueuemanager;
    std::shared_ptr<CMessageInstanceObj> _mi;
    std::optional<std::string> _currentsendingfile;  // guarded by m_lock
    std::atomic<uint32_t> _sbtype{kUploadNone};
    std::atomic<int32_t> _nHadsendedbytes{0};
    std::atomic<int32_t> _nTotalwillsendbytes{0};
    std::shared_ptr<CManagerService> _ms1;  // guarded by m_lock
    std::shared_ptr<CManagerService> _ms2;  // guarded by m_lock
    DelegateList _arSendItemDelegate;       // on "uilockqueue"
    std::atomic<bool> _bWillenterforceground{false};
    std::atomic<bool> _forceTerminal{false};
    std::atomic<bool> _deliveredCommitted{false};
    std::atomic<int32_t> m_failure{0};
    // Set by the call that failed; a failure no call classified is a local fault.
    std::atomic<CSendFailure> m_failureKind{CSendFailure::Other};
    // The record call was answered with a refusal of the session.
    std::atomic<bool> m_sessionRefused{false};
    std::atomic<uint64_t> m_recordTotal{0};
    std::atomic<uint64_t> m_recordWritten{0};
    mutable Lock m_lock;
};
