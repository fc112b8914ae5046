#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netdb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CPing.h"
#include "Clock.h"

namespace {

struct Status {
    int64_t code;
    double at;  // virtual seconds since the run started
    std::string text;
};

// Empty when this process may open raw ICMP sockets; else the system's reason.
std::string rawSocketsRefused() {
    const int fd = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

std::vector<int64_t> codes(const std::vector<Status>& statuses) {
    std::vector<int64_t> result;
    for (const auto& s : statuses) result.push_back(s.code);
    return result;
}

// Runs a ping of the host; `goOn` decides from the statuses so far.
std::vector<Status> runPing(const std::string& host,
                            const std::function<bool(const std::vector<Status>&)>& goOn) {
    std::vector<Status> statuses;
    const double start = Clock::monotonic();
    auto ping = std::make_shared<CPing>();
    ping->runWithHostName(host, [&](bool* flag, const NSError& status) {
        EXPECT_FALSE(*flag);
        EXPECT_EQ(status.domain(), "");
        statuses.push_back({status.code(), Clock::monotonic() - start,
                            status.code() == kPingFailed ? status.localizedDescription() : ""});
        *flag = goOn(statuses);
    });
    EXPECT_FALSE(ping->pinger());
    EXPECT_FALSE(ping->sendTimer());
    return statuses;
}

}  // namespace

TEST(CPing, UnresolvableHostFailsWithTheResolversText) {
    ManualClockScope clock;
    // The block asks to go on, but a failure ends the run all the same.
    const auto statuses = runPing("no-such-host.invalid", [](const auto&) { return true; });
    ASSERT_EQ(codes(statuses), std::vector<int64_t>{kPingFailed});
    // The resolver's own message (which one depends on the network the machine has).
    std::vector<std::string> resolverTexts;
    for (int code : {EAI_NONAME, EAI_AGAIN, EAI_FAIL, EAI_NODATA})
        resolverTexts.push_back(::gai_strerror(code));
    EXPECT_NE(std::find(resolverTexts.begin(), resolverTexts.end(), statuses[0].text),
              resolverTexts.end())
        << statuses[0].text;
}

TEST(CPing, ShortErrorPrefersTheResolverThenTheReasonThenTheDescription) {
    Dictionary lookup;
    lookup.set(kCFGetAddrInfoFailureKey, Value(int64_t{EAI_NONAME}));
    Dictionary zero;
    zero.set(kCFGetAddrInfoFailureKey, Value(int64_t{0}));
    Dictionary reason;
    reason.set("NSLocalizedFailureReason", Value(std::string("no route")));
    reason.set("NSLocalizedDescription", Value(std::string("long text")));
    Dictionary described;
    described.set("NSLocalizedDescription", Value(std::string("long text")));
    struct Case {
        NSError error;
        std::string expected;
    } cases[] = {
        {NSError(kCFErrorDomainCFNetwork, 2, lookup), ::gai_strerror(EAI_NONAME)},
        {NSError(kCFErrorDomainCFNetwork, 2, zero),
         "The operation couldn’t be completed. (kCFErrorDomainCFNetwork error 2.)"},
        {NSError(kCFErrorDomainCFNetwork, 1, lookup),
         "The operation couldn’t be completed. (kCFErrorDomainCFNetwork error 1.)"},
        {NSError("other", 2, reason), "no route"},
        {NSError("other", 2, described), "long text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.description());
        EXPECT_EQ(CPing::shortErrorFromError(c.error), c.expected);
    }
}

TEST(CPing, EchoOfLoopbackOncePerSecondWhileTheBlockGoesOn) {
    ManualClockScope clock;
    const std::string refused = rawSocketsRefused();
    if (!refused.empty()) {
        // Without raw sockets the run reports the system's refusal as a failure.
        const auto statuses = runPing("127.0.0.1", [](const auto&) { return true; });
        ASSERT_EQ(codes(statuses), std::vector<int64_t>{kPingFailed});
        EXPECT_FALSE(statuses[0].text.empty());
        GTEST_SKIP() << "raw ICMP sockets are refused here: " << refused;
    }

    // A block that leaves the flag unset ends the run at the first status.
    EXPECT_EQ(codes(runPing("127.0.0.1", [](const auto&) { return false; })),
              std::vector<int64_t>{kPingStarted});

    // Going on until the third reply: started, then sent and reply once a second.
    const auto statuses = runPing("127.0.0.1", [](const std::vector<Status>& so) {
        int replies = 0;
        for (const auto& s : so) replies += s.code == kPingReplied;
        return replies < 3;
    });
    ASSERT_EQ(codes(statuses),
              (std::vector<int64_t>{kPingStarted, kPingSent, kPingReplied, kPingSent, kPingReplied,
                                    kPingSent, kPingReplied}));
    EXPECT_EQ(statuses[2].at, 0);
    EXPECT_EQ(statuses[4].at, 1);
    EXPECT_EQ(statuses[6].at, 2);
}
