#pragma once
// The light download path: one URL fetched over HTTP(S) into a file, as a channel of the
// request channel pool. The body is written to "<target>.tmp"; a complete transfer renames it
// over the target (replacing an old file), so a finished download always leaves the new content
// at the path. A failed or cancelled transfer leaves the ".tmp" with what arrived and the target
// untouched. Transfers to one target that run at the same time each write a temporary file of
// their own ("<target>.tmp", then "<target>.1.tmp", …): none writes into a file that another
// renames, and the last to finish leaves its content at the path; a numbered one is removed
// when its transfer fails or is cancelled.
//
// Statuses: 0 idle, 1 receiving, 2 finished, 3 failed, 4 cancelled. Failures carry an error
// whose domain is the text ("网络错误 404", "保存路径不存在", "写文件失败！",
// "网络连接错误：<code>") and whose code is 0. Every delegate call goes out on the downloader's
// own serial delegate queue, never on the main thread.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "CRequestChannel.h"
#include "NSError.h"
#include "URLConnection.h"
#include "Value.h"

class CDispatchQueueWrapper;
class CSimpleDownloadHelper;
class RunLoop;

class CSimpleDownloadHelperDelegate : public CDataOperationManagerDelegate {
public:
    virtual void simpleDownloadHelperWillStartConnect(CSimpleDownloadHelper& helper) = 0;
    virtual void simpleDownloadHelperDidStartConnect(CSimpleDownloadHelper& helper) = 0;
    virtual void simpleDownloadHelperFinishLoading(CSimpleDownloadHelper& helper) = 0;
    virtual void simpleDownloadHelperError(CSimpleDownloadHelper& helper,
                                           const std::shared_ptr<NSError>& error) = 0;
    virtual void simpleDownloadHelperCancelRequest(CSimpleDownloadHelper&) {}
    virtual void simpleDownloadHelperFileTotalSize(CSimpleDownloadHelper&, int64_t) {}
    virtual void simpleDownloadHelperFileTotalSizeFileWrittenSize(CSimpleDownloadHelper&, int64_t,
                                                                  int64_t) {}
    // The URL to fetch instead of the given one; the URL itself when not rewritten.
    virtual std::string simpleDownloadHelperNeedEncryptURL(CSimpleDownloadHelper&,
                                                           const std::string& url) {
        return url;
    }
};

class CSimpleDownloadHelper : public CRequestChannel, public URLConnectionDelegate {
public:
    static constexpr double kTimeout = 15.0;
    static constexpr uint32_t kStatusIdle = 0;
    static constexpr uint32_t kStatusReceiving = 1;
    static constexpr uint32_t kStatusFinished = 2;
    static constexpr uint32_t kStatusFailed = 3;
    static constexpr uint32_t kStatusCancelled = 4;
    // The status text of a cancel.
    static constexpr const char* kCancelStatus = "CNHR";

    static std::shared_ptr<CSimpleDownloadHelper> initWithUrl(
        std::string url, std::string path, std::weak_ptr<CSimpleDownloadHelperDelegate> delegate);
    CSimpleDownloadHelper();
    ~CSimpleDownloadHelper() override;

    // Runs the transfer through the channel pool and blocks until it has ended. False when the
    // pool did not take it (the task then ends at once as failed).
    bool startReceiveWaitUntilDone();
    // Terminates the downloader: it ends as cancelled ("CNHR"); later connection events are
    // dropped.
    void cancelRequest() override;

    const std::string& urlString() const { return _urlString; }
    const std::string& filePath() const { return _filePath; }
    uint32_t netStatus() const { return _netStatus.load(); }
    Value attachment() const;
    void setAttachment(Value attachment);
    int64_t fileTotalSize() const;
    int64_t fileWrittenSize() const;
    std::shared_ptr<CSimpleDownloadHelperDelegate> delegate() const;
    // Replaced on the delegate queue, so it never changes while a call goes out.
    void setDelegate(std::weak_ptr<CSimpleDownloadHelperDelegate> delegate);

    // URLConnectionDelegate (request run-loop thread).
    void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& response) override;
    void connectionDidReceiveData(URLConnection&, const Data& data) override;
    void connectionDidFinishLoading(URLConnection&) override;
    void connectionDidFailWithError(URLConnection&, const std::shared_ptr<NSError>& error) override;

protected:
    bool terminateSelfRequest(bool reject) override;

private:
    std::shared_ptr<CSimpleDownloadHelper> self();
    void startConnection(RunLoop& loop);
    void receiveDidStart();
    // Ends the transfer once: no status is a finish, "CNHR" a cancel, any other text a failure.
    void stopReceiveWithStatus(const std::optional<std::string>& status);
    void receiveDidStopWithStatus(const std::optional<std::string>& status);
    void closeFileStream();
    // Lets another transfer to the same target take this one's temporary name again.
    void releaseTemporaryPath();
    // Runs the block on the delegate queue with the delegate, when there is one.
    void tellDelegate(std::function<void(CSimpleDownloadHelperDelegate&)> call);

    std::string _urlString;
    std::shared_ptr<URLConnection> _connection;
    std::string _filePath;
    std::FILE* _fileStream = nullptr;
    // The temporary file this transfer writes while it runs; empty before and after.
    std::string m_temporaryPath;
    std::atomic<uint32_t> _netStatus{kStatusIdle};
    Value _attachment;
    int64_t _fileTotalSize = -1;
    int64_t _fileWrittenSize = 0;
    std::shared_ptr<CDispatchQueueWrapper> _delegateQueue;
    std::weak_ptr<CSimpleDownloadHelperDelegate> _delegate;
    RunLoop* m_loop = nullptr;
    bool m_stopped = false;
    mutable std::mutex m_fieldsMutex;  // guards the attachment and the sizes
};
