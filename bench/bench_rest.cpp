// REST round trips over loopback through the gateway service (channel pool, HTTP channel, URL
// connection on the request run-loop thread), beside a bare libcurl easy-handle loop against
// the same peer. Every exchange opens a connection of its own on both sides, as every REST
// call does.
//
//   Service/http, Service/https      one free REST call (POST, small JSON reply, read)
//   BareCurl/http, BareCurl/https    the same POST with a blocking easy handle
//   ServiceBody1MiB/http             one exchange receiving a 1 MiB body (not read as JSON)
//   BareCurlBody1MiB/http            the same GET with a blocking easy handle
//   Paired/<0 http, 1 https, 2 body> the service's exchange and the bare one taken in turn,
//                                    each timed on its own: counters service_us and bare_us
//                                    (medians) and their ratio. On a loaded machine both sides
//                                    meet the same load, so the ratio holds where the
//                                    separate variants' times swing with the load.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CGWService.h"
#include "CProtocolHTTPSREST.h"
#include "CRequestAddress.h"
#include "CRequestChannelPoolShell.h"
#include "HttpPeer.h"
#include "URLConnection.h"

namespace {

// The POST route's scripted reply; Service treats anything other than kSuccess from the call as a
// failure.
const char* kReply = "{\"error_code\":0,\"error_msg\":\"\",\"response_params\":{\"value\":true}}";
// 1u << 20 is 1,048,576 bytes. The GET route generates a body of this size, and both body
// benchmarks check the received size against it and report it as bytes processed.
constexpr uint64_t kBodyLength = 1u << 20;

// Members are built in declaration order, so ca exists before secure's initializer calls
// ca.issueLoopback() to get the TLS peer its certificate.
struct Peers {
    TestCertificateAuthority ca;
    std::string caFile;
    HttpPeer plain;
    HttpPeer secure{ca.issueLoopback()};

    // The CA certificate goes to a temporary file. The service side trusts it through
    // URLConnection, and bareHandle later gives the same file to curl as CAINFO, so both sides
    // verify the same chain. Both peers get the same two routes.
    Peers() {
        caFile = (std::filesystem::temp_directory_path() / "obrin-bench-rest-ca.pem").string();
        ca.writeCertificate(caFile);
        URLConnection::setAdditionalTrustedCAFile(caFile);
        for (HttpPeer* peer : {&plain, &secure}) {
            peer->setRequestLogLimit(0);
            peer->script("POST", "/api/call", HttpReply::ok(std::string_view(kReply)));
            peer->script("GET", "/api/body", HttpReply::ok().generatedBody(kBodyLength));
        }
    }
    HttpPeer& peer(bool tls) { return tls ? secure : plain; }
};

// The peers are allocated once and never deleted, so they stay up until the process exits and no
// destructor runs at static teardown.
Peers& peers() {
    static Peers* p = new Peers();
    return *p;
}

// Gives the service only a REST address; gateway and enterprise addresses come back null.
class RestSite : public CGWEndpointProvider {
public:
    std::shared_ptr<CRequestAddress> rest;
    std::shared_ptr<CRequestAddress> gatewayAddress() override { return nullptr; }
    std::shared_ptr<CRequestAddress> enterpriseServerAddress() override { return nullptr; }
    std::shared_ptr<CRequestAddress> restAddress() override { return rest; }
};

// The pool and its run loop start once per process through the static initializer. Each call
// builds a new provider for the chosen peer and installs it, replacing the one before. The service
// therefore uses the peer of the most recent call.
std::shared_ptr<RestSite> site(bool tls) {
    static bool started = [] {
        CRequestChannelPoolShell::initRequestChannelPool();
        CRequestChannelPoolShell::startRequestRunLoop();
        return true;
    }();
    (void)started;
    auto provider = std::make_shared<RestSite>();
    provider->rest = CRequestAddress::initWithWebsite(peers().peer(tls).baseURL());
    CGWService::setEndpointProvider(provider);
    return provider;
}

// range(0) chooses the peer: 0 is plain http, 1 is https.
void Service(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    auto provider = site(tls);
    auto service = CGWService::init();
    const Dictionary body{{"page", 1}};
    for (auto _ : state) {
        Value reply;
        CGWService::ErrorPtr error;
        int32_t result =
            service->HTTPRESTRequestURI("api/call", std::nullopt, body, 3, &reply, &error);
        // SkipWithError marks the run as failed, and the range-for stops at its next check, so one
        // failed call ends the run.
        if (result != GatewayResultCode::kSuccess) state.SkipWithError("the call failed");
        benchmark::DoNotOptimize(reply);
    }
    state.SetLabel(tls ? "https" : "http");
}

// Sends a bare GET through sendHTTPRequest. The exchange counts as good only if it returns 1 and
// the body is exactly kBodyLength bytes long.
void ServiceBody1MiB(benchmark::State& state) {
    auto provider = site(false);
    auto service = CGWService::init();
    for (auto _ : state) {
        auto request = CProtocolHTTPSREST::protocolHTTSRESTWithRequestHead();
        request->setURI("api/body");
        request->setHTTPRESTMethod(CProtocolHTTPSREST::kMethodGET);
        CProtocolHTTPSREST response;
        if (service->sendHTTPRequest(*request, *provider->rest, response) != 1 ||
            response.body().size() != kBodyLength)
            state.SkipWithError("the exchange failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyLength));
}

// libcurl's write callback appends size × count bytes to the string given as CURLOPT_WRITEDATA.
// Returning the full count tells libcurl every byte was taken; any other value would abort the
// transfer.
size_t collect(char* bytes, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(bytes, size * count);
    return size * count;
}

// A blocking easy handle set up as the URL connection sets up its own: HTTP/1.1, verified
// TLS, no connection kept between exchanges.
CURL* bareHandle(const std::string& url, std::string* sink, curl_slist* headers) {
    // FORBID_REUSE closes the connection after each perform, so every exchange opens its own
    // connection, as the service's does. The caller owns the handle and the header list; libcurl
    // keeps the list's pointer, so the list must stay alive until curl_easy_cleanup.
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_CAINFO, peers().caFile.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    return easy;
}

void BareCurl(benchmark::State& state) {
    const bool tls = state.range(0) != 0;
    std::string sink;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "content-type: application/json;charset=utf-8");
    CURL* easy = bareHandle(peers().peer(tls).baseURL() + "/api/call", &sink, headers);
    const std::string body = "{\"page\":1}";
    // POSTFIELDS makes the request a POST and is not copied by libcurl, so body must outlive every
    // perform.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
    for (auto _ : state) {
        // Cleared each round so the sink holds only this reply.
        sink.clear();
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("the exchange failed");
        benchmark::DoNotOptimize(sink);
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    state.SetLabel(tls ? "https" : "http");
}

void BareCurlBody1MiB(benchmark::State& state) {
    std::string sink;
    // With no header list and no POSTFIELDS, the handle sends a GET.
    CURL* easy = bareHandle(peers().plain.baseURL() + "/api/body", &sink, nullptr);
    for (auto _ : state) {
        sink.clear();
        if (curl_easy_perform(easy) != CURLE_OK || sink.size() != kBodyLength)
            state.SkipWithError("the exchange failed");
    }
    curl_easy_cleanup(easy);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyLength));
}

// The vector is taken by copy and sorted. For an even count this picks the upper middle: {1,2,3,4}
// gives index 2, the value 3. An empty vector gives 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// range(0) selects the pair: 0 is the http call, 1 the https call, 2 the 1 MiB GET over plain
// http. Each round times the service's exchange first and then the bare one, with three
// steady-clock readings.
void Paired(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const bool tls = kind == 1;
    const bool body = kind == 2;
    auto provider = site(tls);
    auto service = CGWService::init();
    const Dictionary json{{"page", 1}};
    std::string sink;
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, "content-type: application/json;charset=utf-8");
    CURL* easy = bareHandle(peers().peer(tls).baseURL() + (body ? "/api/body" : "/api/call"), &sink,
                            headers);
    const std::string post = "{\"page\":1}";
    if (!body) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post.c_str());
    std::vector<double> serviceTimes;
    std::vector<double> bareTimes;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        int32_t result;
        if (body) {
            auto request = CProtocolHTTPSREST::protocolHTTSRESTWithRequestHead();
            request->setURI("api/body");
            request->setHTTPRESTMethod(CProtocolHTTPSREST::kMethodGET);
            CProtocolHTTPSREST response;
            result = service->sendHTTPRequest(*request, *provider->rest, response);
        } else {
            Value reply;
            result =
                service->HTTPRESTRequestURI("api/call", std::nullopt, json, 3, &reply, nullptr);
        }
        auto middle = Clock::now();
        sink.clear();
        CURLcode code = curl_easy_perform(easy);
        auto end = Clock::now();
        // Failures are checked only after the last clock reading, so the check adds nothing to
        // either measured span.
        if (result != GatewayResultCode::kSuccess || code != CURLE_OK)
            state.SkipWithError("an exchange failed");
        const double serviceSeconds = std::chrono::duration<double>(middle - start).count();
        const double bareSeconds = std::chrono::duration<double>(end - middle).count();
        serviceTimes.push_back(serviceSeconds * 1e6);
        bareTimes.push_back(bareSeconds * 1e6);
        // Under UseManualTime this sum is the round's reported time.
        state.SetIterationTime(serviceSeconds + bareSeconds);
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    const double serviceUs = median(serviceTimes);
    const double bareUs = median(bareTimes);
    state.counters["service_us"] = serviceUs;
    state.counters["bare_us"] = bareUs;
    // With service 300 us and bare 200 us, the ratio is 1.5. It is 0 when the bare median is 0, as
    // after no rounds at all.
    state.counters["ratio"] = bareUs > 0 ? serviceUs / bareUs : 0;
}

BENCHMARK(Service)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(BareCurl)->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK(ServiceBody1MiB)->UseRealTime();
BENCHMARK(BareCurlBody1MiB)->UseRealTime();
// Paired reports the times it sets itself; the other benchmarks use wall-clock time.
BENCHMARK(Paired)->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

}  // namespace
