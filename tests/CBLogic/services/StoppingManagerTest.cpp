// The asynchronous operations of the business managers answer their block once with 30005
// (no reply, no error) when the manager refuses them because it is stopping, whether the
// refusal comes at once or when a queued start meets its opening step; a terminated manager
// answers nobody; a running one runs the operation.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "CBusinessMessageManager.h"
#include "CContactMessageManager.h"
#include "CInformationMessageManager.h"
#include "CSystemMessageManager.h"
#include "CUserManager.h"
#include "Dispatch.h"
#include "ManagerTestSupport.h"
#include "Reachability.h"

namespace {

using namespace mgrtest;
using GR = GatewayResultCode;

constexpr int32_t kEnt = 9;

// Whether the block received a reply object.
template <class T>
bool present(const std::optional<T>& reply) {
    return reply.has_value();
}
template <class T>
bool present(const std::shared_ptr<T>& reply) {
    return reply != nullptr;
}
bool present(bool reply) {
    return reply;
}

// A manager that can be stopped, by another thread while a request of its own runs, just after
// a start has found it free and before that start's opening step.
template <class T>
class StopsOnce : public T {
public:
    std::atomic<bool> armed{false};

    bool isCanRequest() override {
        const bool can = T::isCanRequest();
        if (armed.exchange(false)) {
            auto self = this->shared_from_this();
            DispatchQueue::global()->async([self] { self->stopRequest(); });
            m_marked.wait();  // the stop has marked the manager
        }
        return can;
    }

protected:
    bool terminateSelfRequest(bool reject) override {
        const bool result = T::terminateSelfRequest(reject);
        m_marked.signal();
        return result;
    }

private:
    DispatchSemaphore m_marked{0};
};

// A request of the manager on a worker thread that runs until release().
class HeldRequest {
public:
    explicit HeldRequest(CDataOperationManager& manager) {
        manager.requestThreadComplete([this] {
            m_started.signal();
            m_gate.wait();
        });
        m_started.wait();
    }
    void release() { m_gate.signal(); }

private:
    DispatchSemaphore m_gate{0};
    DispatchSemaphore m_started{0};
};

// The block's result code, whether it got a reply object and whether it got an error.
using Reply = Answer<int32_t, bool, bool>;
using Start = std::function<uint32_t(CManagerService&, const Reply&)>;

// Turns a three-argument block of any operation into the recorded answer.
auto recordTo(const Reply& reply) {
    return [answer = reply.block()](int32_t code, const auto& object, const auto& error) {
        answer(code, present(object), error != nullptr);
    };
}

template <class T>
CManagerService::Ptr make() {
    return std::make_shared<StopsOnce<T>>();
}
template <class T>
void arm(CManagerService& manager) {
    static_cast<StopsOnce<T>&>(manager).armed = true;
}

struct Operation {
    const char* name;
    std::function<CManagerService::Ptr()> make;
    std::function<void(CManagerService&)> arm;
    Start start;
    // The operation hands its result to the main queue (the login screens' way).
    bool answersOnMain = false;
};

template <class T>
Operation operation(const char* name, std::function<uint32_t(T&, const Reply&)> start,
                    bool answersOnMain = false) {
    return {name, make<T>, arm<T>,
            [start](CManagerService& m, const Reply& r) { return start(static_cast<T&>(m), r); },
            answersOnMain};
}

std::vector<Operation> operations() {
    using BM = CBusinessMessageManager;
    using IM = CInformationMessageManager;
    using UM = CUserManager;
    return {
        operation<BM>("catalogue directory",
                      [](BM& m, const Reply& r) {
                          return m.GetBusinessDirectory(kEnt, "3.1", false, false, recordTo(r));
                      }),
        operation<BM>("catalogue list",
                      [](BM& m, const Reply& r) {
                          return m.GetBusinessList(kEnt, 1, "3.1", false, false, recordTo(r));
                      }),
        operation<BM>("one workflow",
                      [](BM& m, const Reply& r) {
                          return m.GetBusiness(kEnt, _GUID{}, false, false, recordTo(r));
                      }),
        operation<BM>("affairs of a node",
                      [](BM& m, const Reply& r) {
                          return m.GetAffairList(kEnt, "One", false, false, recordTo(r));
                      }),
        operation<IM>(
            "notices",
            [](IM& m, const Reply& r) { return m.GetInfoNotiListAsyncComplete(recordTo(r)); }),
        operation<IM>("comment count",
                      [](IM& m, const Reply& r) {
                          return m.GetInfoNotiCommentCountAsyncComplete(
                              _GUID{}, [answer = r.block()](int32_t code, int32_t, auto error) {
                                  answer(code, false, error != nullptr);
                              });
                      }),
        operation<CContactMessageManager>("enterprise list",
                                          [](CContactMessageManager& m, const Reply& r) {
                                              return m.SynchronizeDownload(std::nullopt, false,
                                                                           recordTo(r));
                                          }),
        operation<CSystemMessageManager>("version check",
                                         [](CSystemMessageManager& m, const Reply& r) {
                                             return m.CheckVersionAsyncComplete(recordTo(r));
                                         }),
        operation<UM>("password change",
                      [](UM& m, const Reply& r) {
                          return m.ChangePasswordWithNewPassword("new", "old", recordTo(r));
                      }),
        operation<UM>("logout",
                      [](UM& m, const Reply& r) {
                          return m.logoutComplete([answer = r.block()](int32_t code, auto error) {
                              answer(code, false, error != nullptr);
                          });
                      }),
        operation<UM>(
            "login by mobile",
            [](UM& m, const Reply& r) {
                return m.loginByMobile("13800000000", "secret", false,
                                       [answer = r.block()](int32_t code, auto error) {
                                           answer(code, false, error != nullptr);
                                       });
            },
            true),
    };
}

class StoppingManager : public ManagerTest {
protected:
    // A login that runs starts the network monitor; it goes with the test.
    ~StoppingManager() override { Reachability::releaseReachability(); }
    size_t sent() const { return gateway.requestCount() + enterprise.requestCount(); }
    // The answer of a refusal while stopping: 30005, no reply object, no error.
    static void expectAnsweredStopped(const Reply& reply) {
        EXPECT_EQ(reply.get<0>(), GR::kNotCompleted);
        EXPECT_FALSE(reply.get<1>());
        EXPECT_FALSE(reply.get<2>());
    }
    // Once the running request has ended: answered once in all, nothing sent since `before`,
    // and the manager takes requests again.
    void expectSettledOnce(const Reply& reply, CManagerService& manager, size_t before) const {
        Clock::advance(0);
        RunLoop::main().runPending();
        EXPECT_EQ(reply.calls(), 1);
        EXPECT_EQ(sent(), before);
        EXPECT_TRUE(manager.isCanRequest());
    }
};

// Stopping (a request of its own runs while a stop waits for it): 9 at once, and the block
// once with 30005, where the operation calls it: off the main thread when started from it,
// on the calling worker before the call returns; nothing reaches a server.
TEST_F(StoppingManager, AStoppingManagerAnswersEachOperationOnceWith30005) {
    for (bool fromWorker : {false, true}) {
        for (const Operation& op : operations()) {
            SCOPED_TRACE(std::string(op.name) + (fromWorker ? ", from a worker" : ", from main"));
            auto manager = op.make();
            auto running = std::make_unique<HeldRequest>(*manager);
            auto stopped = std::make_shared<std::atomic<int>>(-1);
            DispatchQueue::global()->async(
                [manager, stopped] { *stopped = manager->stopRequest() ? 1 : 0; });
            Clock::advance(0);  // settled: the stop waits for the running request
            ASSERT_TRUE(manager->isStopRequest());
            const size_t before = sent();

            Reply reply;
            Answer<uint32_t, bool, std::thread::id> started;
            auto start = [&op, manager, reply, done = started.block()] {
                const uint32_t result = op.start(*manager, reply);
                done(result, reply.came(), std::this_thread::get_id());
            };
            if (fromWorker) {
                DispatchQueue::global()->async(start);
            } else {
                start();
            }
            ASSERT_TRUE(started.wait());
            EXPECT_EQ(started.get<0>(), CDataOperationManager::kRequestRefused);
            ASSERT_TRUE(reply.wait());
            expectAnsweredStopped(reply);
            if (op.answersOnMain) {
                EXPECT_EQ(reply.thread(), std::this_thread::get_id());
            } else if (fromWorker) {
                EXPECT_TRUE(started.get<1>()) << "answered before the call returned";
                EXPECT_EQ(reply.thread(), started.get<2>());
            } else {
                EXPECT_NE(reply.thread(), std::this_thread::get_id());
            }

            running->release();
            ASSERT_TRUE(RunLoop::main().runUntil([&] { return *stopped >= 0; }, 60));
            expectSettledOnce(reply, *manager, before);
        }
    }
}

// A start that found the manager free and was queued (answered 2) but met its opening step
// once a stop had begun is answered with 30005 as well, instead of never.
TEST_F(StoppingManager, AQueuedStartThatMeetsAStopIsAnsweredWith30005) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        auto manager = op.make();
        auto running = std::make_unique<HeldRequest>(*manager);
        op.arm(*manager);
        const size_t before = sent();
        Reply reply;
        EXPECT_EQ(op.start(*manager, reply), CDataOperationManager::kRequestAccepted);
        ASSERT_TRUE(reply.wait());
        expectAnsweredStopped(reply);
        if (op.answersOnMain) {
            EXPECT_EQ(reply.thread(), std::this_thread::get_id());
        } else {
            EXPECT_NE(reply.thread(), std::this_thread::get_id());
        }
        running->release();
        expectSettledOnce(reply, *manager, before);
    }
}

// A terminated manager answers nobody, from whichever thread the operation is started; a
// manager that runs takes the operation and answers it once.
TEST_F(StoppingManager, ATerminatedManagerAnswersNobodyAndARunningOneRuns) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        auto terminated = op.make();
        ASSERT_TRUE(terminated->terminateService());
        Reply fromMain;
        EXPECT_EQ(op.start(*terminated, fromMain), CDataOperationManager::kRequestRefused);
        Reply fromWorker;
        Answer<uint32_t> started;
        DispatchQueue::global()->async([&op, terminated, fromWorker, done = started.block()] {
            done(op.start(*terminated, fromWorker));
        });
        ASSERT_TRUE(started.wait());
        EXPECT_EQ(started.get<0>(), CDataOperationManager::kRequestRefused);
        Clock::advance(0);
        RunLoop::main().runPending();
        EXPECT_EQ(fromMain.calls() + fromWorker.calls(), 0);

        auto runningManager = op.make();
        Reply ran;
        EXPECT_EQ(op.start(*runningManager, ran), CDataOperationManager::kRequestAccepted);
        ASSERT_TRUE(ran.wait());
        Clock::advance(0);
        RunLoop::main().runPending();
        EXPECT_EQ(ran.calls(), 1);
    }
}

}  // namespace
