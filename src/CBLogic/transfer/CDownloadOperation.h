#pragma once
// One run of one download of the download manager: it finds how much of the file is already
// on disk, asks the server for the rest, appends to the temporary file "<store>/<name>.<ext>"
// (report.pdf arrives as report.pdf.pdf and is renamed when the manager finishes it), tells
// its progress delegates, and reports its end to the manager once. An operation runs once;
// the manager makes a fresh one to run a download again.
//
// Threads: `main` runs on the manager's operation queue and, for HTTP, blocks there until the
// operation ends. Connection events arrive on the request run-loop thread and only queue file
// steps on the core's serial queue, so that preparing, receiving, flushing and ending happen
// in order there. The end is handed to the manager asynchronously, so the core's queue never
// waits for the manager's list guard, and the manager may stop an operation while it holds it.
//
// The HTTP transport trusts only replies that add up: a resumed download appends only to a 206
// whose Content-Range starts at the local size and announces the total already stored; a 200
// starts the file again from byte 0; any other 206, a 416, or sizes that do not add up make one
// fresh request without a range; a download is finished only with exactly its total.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CDownloadOperationItem.h"
#include "CMessageInstanceObj.h"
#include "CPackFileDown.h"
#include "CRequestChannel.h"
#include "NSError.h"
#include "OperationQueue.h"
#include "URLConnection.h"

class CDispatchQueueWrapper;
class CDownloadManager;
class RunLoop;

// The transport core: a request channel whose dispatch queue runs the file steps and whose
// delegate queue delivers progress.
class CDownloadOperationCore : public CRequestChannel {
public:
    CDownloadOperationCore();
    const std::shared_ptr<CDispatchQueueWrapper>& delegateQueue() const { return _delegateQueue; }

private:
    std::shared_ptr<CDispatchQueueWrapper> _delegateQueue;
};

class CHttpDownloadOperationCore : public CDownloadOperationCore {
public:
    std::shared_ptr<::URLConnection> URLConnection() const;
    void setURLConnection(std::shared_ptr<::URLConnection> connection, RunLoop* loop);
    void cancelRequest() override { terminateRequest(); }

protected:
    // Cancels the connection.
    bool terminateSelfRequest(bool reject) override;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<::URLConnection> _URLConnection;
    RunLoop* m_loop = nullptr;
};

class CDownloadOperation : public Operation {
public:
    // End types reported to the manager.
    static constexpr int32_t kEndFinished = 0;
    static constexpr int32_t kEndFailed = 1;
    // Received bytes are written in pieces larger than this.
    static constexpr size_t kWriteThreshold = 204800;

    // `total` and `written` are the sizes the row holds (64-bit, as the store keeps them).
    CDownloadOperation(std::shared_ptr<CMessageInstanceObj> mi, int64_t total, int64_t written);
    ~CDownloadOperation() override;

    const std::shared_ptr<CMessageInstanceObj>& mi() const { return _mi; }
    // The temporary file: "<store>/<last path component>.<its extension>".
    const std::string& filePath() const { return _filePath; }
    std::shared_ptr<CDownloadManager> downloadmanager() const { return _downloadmanager.lock(); }
    void setDownloadmanager(std::weak_ptr<CDownloadManager> manager) {
        _downloadmanager = std::move(manager);
    }
    // The total the server announced (0 while unknown) and the bytes received, including
    // bytes not yet written.
    int64_t totalSize() const { return _fileTotalSize.load(); }
    int64_t currentSize() const { return _fileCurrentSize.load(); }
    // Why it failed, when it did.
    std::shared_ptr<NSError> error() const;

    // Progress delegates, each at most once, held weakly.
    void addOperationDelegate(const std::shared_ptr<CDownloadOperationDelegate>& delegate);
    void addOperationDelegateFromArray(
        const std::vector<std::weak_ptr<CDownloadOperationDelegate>>& delegates);
    void removeOperationDelegate(const std::shared_ptr<CDownloadOperationDelegate>& delegate);
    void removeAllOperationdelegate();
    std::vector<std::weak_ptr<CDownloadOperationDelegate>> arUIdelegate() const;

    // Ends the transfer without reporting an end; what was received stays in the file.
    virtual void stopDownload();
    // A snapshot of the download with the operation's sizes and the given state.
    std::shared_ptr<CDownloadOperationItem> item(uint32_t operationType) const;

    // The temporary path for a URL under a folder.
    static std::string temporaryPath(const std::string& folder, const std::string& url);
    // Beside the partial file: the validator (entity tag or modification date) of the version
    // it holds, sent as If-Range when the download resumes.
    static std::string validatorPath(const std::string& temporary);

protected:
    void main() override;
    const std::shared_ptr<CDownloadOperationCore>& core() const { return _core; }

    // --- File steps: on the core's dispatch queue.
    // Opens the file to append from `from` (0 creates it empty) for a body that brings the
    // download to `total`; false when the file cannot be opened.
    bool initFileData(int64_t from, int64_t total);
    // False when the write failed.
    bool writeDataToFile(const Data& data);
    // Reports the end once: flushes and closes the file, then tells the manager.
    void endWith(int32_t endType, std::shared_ptr<NSError> error, bool discardFile);
    // Queues a step that is skipped once the core is terminated.
    void step(std::function<void()> block);
    // The validator kept beside the partial file; keeps one (nothing removes it).
    std::optional<std::string> readValidator() const;
    void keepValidator(const std::optional<std::string>& validator);
    // Flushes and closes the file, releases the transport; idempotent.
    virtual void cleanup();

    std::atomic<bool> m_stopped{false};

private:
    bool flush();
    void closeFile();

    Data _fileData;
    int _fd = -1;
    std::atomic<int64_t> _fileCurrentSize{0};
    std::atomic<int64_t> _fileTotalSize{0};
    // The total the row held when the operation was made (0: none yet).
    const int64_t m_storedTotal;
    std::string _filePath;
    std::shared_ptr<CMessageInstanceObj> _mi;
    std::weak_ptr<CDownloadManager> _downloadmanager;
    mutable std::mutex m_delegateMutex;
    std::vector<std::weak_ptr<CDownloadOperationDelegate>> _arUIdelegate;
    std::shared_ptr<CDownloadOperationCore> _core;
    bool m_ended = false;  // core queue
    mutable std::mutex m_errorMutex;
    std::shared_ptr<NSError> m_error;

protected:
    // For the transports: the stored total and the bytes already on disk at start.
    int64_t storedTotal() const { return m_storedTotal; }
    void setCore(std::shared_ptr<CDownloadOperationCore> core) { _core = std::move(core); }
};

class CHttpDownloadOperation : public CDownloadOperation, public URLConnectionDelegate {
public:
    // The idle time-out of a download's connection.
    static constexpr double kTimeout = 20.0;

    CHttpDownloadOperation(std::shared_ptr<CMessageInstanceObj> mi, int64_t total, int64_t written);
    std::shared_ptr<CHttpDownloadOperationCore> httpCore() const;

    void stopDownload() override;

    // URLConnectionDelegate (request run-loop thread).
    void connectionDidReceiveResponse(::URLConnection&, const HTTPURLResponse& response) override;
    void connectionDidReceiveData(::URLConnection&, const Data& data) override;
    void connectionDidFinishLoading(::URLConnection&) override;
    void connectionDidFailWithError(::URLConnection&,
                                    const std::shared_ptr<NSError>& error) override;

protected:
    void main() override;
    void cleanup() override;

private:
    // Starts a connection asking from `from` (no Range header when `withRange` is false).
    bool startConnection(int64_t from, bool withRange);
    // Core queue.
    void handleResponse(const ::URLConnection* connection, const HTTPURLResponse& response);
    void restartWithoutRange();
    void fail(int64_t code, std::string text, bool discardFile);
    static std::optional<std::string> validatorOf(const HTTPURLResponse& response);
    bool isCurrent(const ::URLConnection* connection) const;

    // Core queue.
    int64_t m_requestedFrom = 0;
    bool m_restarted = false;
    bool m_receiving = false;
    std::atomic<const ::URLConnection*> m_current{nullptr};
};

// The file server's long-connection transport. Its packet layer has no download exchange, so
// an operation of this kind starts and never delivers.
class CSocketDownloadOperation : public CDownloadOperation, public CPackFileDownDelegate {
public:
    using CDownloadOperation::CDownloadOperation;

    void stopDownload() override;
    void FileDownloadError(int32_t code, const std::shared_ptr<NSError>& error) override;
    void FileDownloadFinish() override;
    int64_t FileLength(int64_t length) override;
    void FileDownloadPack(const Data& bytes) override;

protected:
    void main() override;

private:
    std::mutex m_packMutex;
    std::shared_ptr<CPackFileDown> m_packfile;
};
