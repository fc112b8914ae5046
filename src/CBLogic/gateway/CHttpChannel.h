#pragma once
// One HTTP(S) exchange on a URL connection, as a channel of the request channel pool: the
// connection is created, scheduled on the request run loop and started through the pool, so
// that stopping the pool or terminating the channel ends it. Connection events arrive on the
// request run-loop thread and are handled under the channel's work queue (dropped once the
// channel is terminated); the owner hears one report on the channel's delegate queue:
//
//   type 7, result 1      the response arrived whole (any status but 401);
//   type 8, the code      the connection failed (the connection's error is passed);
//   type 9, 30005         the channel was terminated;
//   type 10, 401          the response status is 401 (an error of domain "unauthorized",
//                         code 401); the connection is cancelled at once.
//
// Requests use the cache policy that ignores local data and a time-out of 30 s.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "CRequestChannel.h"
#include "NSError.h"
#include "URLConnection.h"
#include "Value.h"

class CDispatchQueueWrapper;
class CHttpChannel;

class CHttpChannelDelegate {
public:
    virtual ~CHttpChannelDelegate() = default;
    virtual void HTTPOperateResult(CHttpChannel& channel, uint32_t type, int32_t result,
                                   const std::shared_ptr<NSError>& error) = 0;
};

// The type argument of HTTPOperateResult.
enum HTTPOperateType : uint32_t {
    kHTTPOperateFinished = 7,
    kHTTPOperateFailed = 8,
    kHTTPOperateTerminated = 9,
    kHTTPOperateUnauthorized = 10,
};

class CHttpChannel : public CRequestChannel, public URLConnectionDelegate {
public:
    static constexpr double kTimeout = 30.0;
    static constexpr int32_t kResultFinished = 1;
    static constexpr int32_t kResultTerminated = 30005;
    static constexpr int32_t kStatusUnauthorized = 401;

    // A GET request for the URL text (percent-escaped as UTF-8).
    static std::shared_ptr<CHttpChannel> initWithURLString(const std::string& url);
    // A request for the same URL carrying only the head fields of the given one.
    static std::shared_ptr<CHttpChannel> initWithURLRequest(const URLRequest& request);
    CHttpChannel();
    ~CHttpChannel() override;

    std::shared_ptr<CHttpChannelDelegate> delegate() const;
    // Replaced on the delegate queue, so it never changes while a report is delivered.
    void setDelegate(std::weak_ptr<CHttpChannelDelegate> delegate);

    // The request, before it starts.
    // Replaces every head field.
    void setHTTPHeaderFields(const Dictionary& fields);
    void setHTTPMethod(const std::string& method);
    void setHTTPPutMethod() { setHTTPMethod("PUT"); }
    void setHTTPGetMethod() { setHTTPMethod("GET"); }
    void setHTTPPostMethod() { setHTTPMethod("POST"); }
    // The body as UTF-8 text, or as bytes.
    void setHTTPBody(const std::string& body);
    void setHTTPDataBody(Data body);
    URLRequest request() const;

    // Starts the exchange through the pool: false when the channel may no longer request, has
    // no pool, or the pool is stopped (nothing is then reported).
    bool startRequest();
    // Starts the connection at once on the request run loop, outside the pool.
    bool _startRequest();
    // Terminates the channel: it reports 9/30005.
    void cancelRequest() override;

    // The response body received so far.
    Data data() const;

    // The connection may use the stored credentials.
    bool connectionShouldUseCredentialStorage(URLConnection&) const { return true; }

    // URLConnectionDelegate (request run-loop thread).
    void connectionDidReceiveResponse(URLConnection&, const HTTPURLResponse& response) override;
    void connectionDidReceiveData(URLConnection&, const Data& data) override;
    void connectionDidFinishLoading(URLConnection&) override;
    void connectionDidFailWithError(URLConnection&, const std::shared_ptr<NSError>& error) override;

protected:
    // Cancels the connection asynchronously on the work queue, then reports 9/30005
    // synchronously on the delegate queue.
    bool terminateSelfRequest(bool reject) override;

private:
    struct Report {
        uint32_t type;
        int32_t result;
        std::shared_ptr<NSError> error;
    };

    std::shared_ptr<CHttpChannel> self();
    bool startOn(RunLoop& loop);
    // Runs the block under the work queue while the channel is not terminated, then delivers
    // what it reported.
    void handle(const std::function<void()>& block);
    // Work queue.
    void stopConnection();
    void report(uint32_t type, int32_t result, std::shared_ptr<NSError> error);
    void deliverReports();

    mutable std::mutex m_fieldsMutex;  // the request and the body
    URLRequest m_request;
    Data m_data;

    // Work-queue state.
    std::shared_ptr<URLConnection> connect;
    RunLoop* m_loop = nullptr;
    bool errorResponse = false;

    std::mutex m_reportsMutex;
    std::deque<Report> m_reports;

    // Delegate-queue state.
    std::weak_ptr<CHttpChannelDelegate> delegate_;
    std::shared_ptr<CDispatchQueueWrapper> delegatequeue;
};

// Shortcuts for the head fields handed to setHTTPHeaderFields.
class NSMutableDictionaryCHttpChannel {
public:
    NSMutableDictionaryCHttpChannel() = delete;
    // "Content-Length" and "Content-Type", replacing a value already there.
    static void setContentLengthValue(Dictionary& fields, Value value) {
        fields.set("Content-Length", std::move(value));
    }
    static void setContentTypeValue(Dictionary& fields, Value value) {
        fields.set("Content-Type", std::move(value));
    }
};
