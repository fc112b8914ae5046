// Gateway exchanges over loopback through the channel pool and socket channels, beside a bare
// blocking socket doing the same exchanges with the same peer.
//
//   Channel/<payload>      one exchange per fresh channel (as every gateway call runs)
//   LongChannel/<payload>  exchanges on one long connection
//   BareFresh/<payload>    a blocking socket, connected per exchange
//   BarePersistent/<payload> a blocking socket kept open
//   PairedFresh/<payload>, PairedKept/<payload>
//                          a channel exchange and a bare one taken in turn, each timed on its
//                          own: counters channel_us and bare_us (medians) and their ratio. On
//                          a shared machine both sides meet the same load, so the ratio holds
//                          where the separate variants' times swing with the load.
//
// The peer echoes the request payload as the reply payload, so a 1 MiB exchange moves 1 MiB
// each way.

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "BareSocket.h"
#include "CMemoryStream.h"
#include "CRequestChannelPool.h"
#include "CSocketChannel.h"
#include "GatewayPeer.h"

namespace {

GatewayPeer& echoPeer() {
    static GatewayPeer* peer = [] {
        auto* p = new GatewayPeer();
        // No request log: the peer stays the same size however long the benchmark runs.
        p->setRequestLogLimit(0);
        p->fallback([](const GatewayRequest& r) { return GatewayReply::rawPayload(r.payload); });
        return p;
    }();
    return *peer;
}

std::shared_ptr<CRequestChannelPool>& pool() {
    static auto p = [] {
        auto created = std::make_shared<CRequestChannelPool>();
        created->startRequestRunLoop();
        return created;
    }();
    return p;
}

Data payloadOf(size_t size) {
    Data d(size);
    for (size_t i = 0; i < size; ++i) d[i] = static_cast<uint8_t>(i);
    // A request header, so that the peer sees a command.
    d[0] = 2;
    d[1] = 0;
    return d;
}

class Waiter : public CSocketChannelDelegate {
public:
    void socketOperateResult(CSocketChannel& channel, uint32_t type, int32_t) override {
        lastType = type;
        channel.stopWaiting();
    }
    std::atomic<uint32_t> lastType{0};
};

// A channel registered in the pool, as the gateway service makes one.
std::shared_ptr<CSocketChannel> newChannel(const std::shared_ptr<Waiter>& waiter) {
    GatewayPeer& peer = echoPeer();
    std::shared_ptr<CSocketChannel> channel;
    pool()->addRequestChannel([&] {
        channel = CSocketChannel::initWithIP(peer.host(), peer.port());
        return channel;
    });
    channel->setDelegate(waiter);
    return channel;
}

void dropChannel(const std::shared_ptr<CSocketChannel>& channel) {
    pool()->removeRequestChannel([&] { return channel; });
    channel->closeSocket();
}

// One exchange on a channel that is set up: begin and wait.
bool channelExchange(CSocketChannel& channel, Waiter& waiter, const Data& payload) {
    channel.setRequest(std::make_shared<CMemoryStream>(payload));
    auto response = std::make_shared<CMemoryStream>();
    channel.setResponse(response);
    if (channel.beginRequest()) channel.waitingFinish();
    return waiter.lastType == kSocketOperateFinished && response->length() == payload.size();
}

// One exchange on a fresh channel, as every gateway call runs.
bool freshChannelExchange(const std::shared_ptr<Waiter>& waiter, const Data& payload) {
    auto channel = newChannel(waiter);
    bool ok = channel->initSocketChannel() && channelExchange(*channel, *waiter, payload);
    dropChannel(channel);
    return ok;
}

// One exchange on a long connection, which stays for the next one.
bool keptChannelExchange(CSocketChannel& channel, Waiter& waiter, const Data& payload) {
    bool ok = channelExchange(channel, waiter, payload);
    channel.endRequest();
    return ok;
}

void Channel(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const Data payload = payloadOf(size);
    auto waiter = std::make_shared<Waiter>();
    for (auto _ : state) {
        if (!freshChannelExchange(waiter, payload)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}

void LongChannel(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const Data payload = payloadOf(size);
    auto waiter = std::make_shared<Waiter>();
    auto channel = newChannel(waiter);
    if (!channel->initLongConnectSocketChannel()) state.SkipWithError("set-up failed");
    for (auto _ : state) {
        if (!keptChannelExchange(*channel, *waiter, payload)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    dropChannel(channel);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}

bool bareFreshExchange(const Data& payload, Data& reply) {
    int fd = connectTo(echoPeer().port());
    bool ok = fd >= 0 && bareExchange(fd, payload, reply) && reply.size() == payload.size();
    if (fd >= 0) ::close(fd);
    return ok;
}

void BareFresh(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const Data payload = payloadOf(size);
    Data reply;
    for (auto _ : state) {
        if (!bareFreshExchange(payload, reply)) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}

void BarePersistent(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const Data payload = payloadOf(size);
    Data reply;
    int fd = connectTo(echoPeer().port());
    for (auto _ : state) {
        if (!bareExchange(fd, payload, reply) || reply.size() != size) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    ::close(fd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * 2));
}

// Times the two exchanges in turn, the first one first on even iterations and last on odd
// ones, and reports the median of each and their ratio.
template <class ChannelSide, class BareSide>
void paired(benchmark::State& state, ChannelSide channelSide, BareSide bareSide) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> channelTimes, bareTimes;
    auto timed = [](auto& side, std::vector<double>& times) {
        auto start = Clock::now();
        bool ok = side();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return ok;
    };
    bool even = true;
    for (auto _ : state) {
        bool ok = even ? timed(channelSide, channelTimes) && timed(bareSide, bareTimes)
                       : timed(bareSide, bareTimes) && timed(channelSide, channelTimes);
        even = !even;
        if (!ok) {
            state.SkipWithError("exchange failed");
            return;
        }
    }
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double channelMedian = median(channelTimes);
    const double bareMedian = median(bareTimes);
    state.counters["channel_us"] = channelMedian;
    state.counters["bare_us"] = bareMedian;
    state.counters["ratio"] = channelMedian / bareMedian;
}

void PairedFresh(benchmark::State& state) {
    const Data payload = payloadOf(static_cast<size_t>(state.range(0)));
    auto waiter = std::make_shared<Waiter>();
    Data reply;
    paired(
        state, [&] { return freshChannelExchange(waiter, payload); },
        [&] { return bareFreshExchange(payload, reply); });
}

void PairedKept(benchmark::State& state) {
    const Data payload = payloadOf(static_cast<size_t>(state.range(0)));
    auto waiter = std::make_shared<Waiter>();
    auto channel = newChannel(waiter);
    int fd = connectTo(echoPeer().port());
    Data reply;
    if (!channel->initLongConnectSocketChannel() || fd < 0) {
        state.SkipWithError("set-up failed");
    } else {
        paired(
            state, [&] { return keptChannelExchange(*channel, *waiter, payload); },
            [&] { return bareExchange(fd, payload, reply) && reply.size() == payload.size(); });
    }
    if (fd >= 0) ::close(fd);
    dropChannel(channel);
}

}  // namespace

BENCHMARK(Channel)->Arg(64)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BareFresh)->Arg(64)->Arg(1 << 20)->UseRealTime();
BENCHMARK(LongChannel)->Arg(64)->Arg(1 << 20)->UseRealTime();
BENCHMARK(BarePersistent)->Arg(64)->Arg(1 << 20)->UseRealTime();
BENCHMARK(PairedFresh)->Arg(64)->Arg(1 << 20)->UseRealTime();
BENCHMARK(PairedKept)->Arg(64)->Arg(1 << 20)->UseRealTime();
