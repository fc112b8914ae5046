#pragma once
// What the information centre's tests share: the manual clock, a context of user 1001 in
// enterprise 77 whose folder holds the bundle's "information.db", and the recorded answer of
// an asynchronous operation with the thread it came on, and the log a list screen's recorder
// keeps of its delegate calls.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "CBundleResource.h"
#include "CContext.h"
#include "CGUID.h"
#include "CInfoLocalDataManager.h"
#include "Clock.h"
#include "Dispatch.h"
#include "FileManager.h"
#include "RunLoop.h"

namespace infotest {

constexpr int32_t kEnterprise = 77;

inline std::string userFolder() {
    return FileManager::documentsDirectory() + "/1001";
}
inline std::string entFolder() {
    return userFolder() + "/ent/" + std::to_string(kEnterprise);
}
inline std::string database() {
    return entFolder() + "/information.db";
}

// A GUID whose bytes all read n (distinct, ordered ids for tables of cases).
inline _GUID guidOf(int n) {
    _GUID guid{};
    auto* bytes = reinterpret_cast<uint8_t*>(&guid);
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(i < 12 ? 0x10 : n >> ((15 - i) * 8));
    return guid;
}
inline std::string textOf(const _GUID& guid) {
    return CGUID::GUIDStringWithGUIDBytes(guid);
}

// The id text of row n as the server sends it ("00000000-0000-0000-0000-000000000012").
inline std::string rowId(int n) {
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
    return text;
}

// The delegate calls a list recorder noted, in order, and whether all came on the main thread.
class CallLog {
public:
    std::vector<std::string> calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    size_t count() const { return calls().size(); }
    bool allOnMain() const {
        std::lock_guard lock(m_mutex);
        return m_offMain == 0;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

protected:
    void note(std::string call) {
        std::lock_guard lock(m_mutex);
        if (!isMainThread()) ++m_offMain;
        m_calls.push_back(std::move(call));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    int m_offMain = 0;
};

template <class... Args>
class Answer {
public:
    Answer() : m_state(std::make_shared<State>()) {}
    std::function<void(Args...)> block() const {
        return [state = m_state](Args... args) {
            std::lock_guard lock(state->mutex);
            state->values.emplace(std::move(args)...);
            state->thread = std::this_thread::get_id();
            ++state->calls;
        };
    }
    bool came() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls > 0;
    }
    // Runs the main loop, with virtual time standing still, until the call came.
    bool wait() const {
        return RunLoop::main().runUntil([this] { return came(); }, 600);
    }
    template <size_t I>
    auto get() const {
        std::lock_guard lock(m_state->mutex);
        return std::get<I>(*m_state->values);
    }
    std::thread::id thread() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->thread;
    }
    int calls() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->calls;
    }

private:
    struct State {
        std::mutex mutex;
        std::optional<std::tuple<Args...>> values;
        std::thread::id thread;
        int calls = 0;
    };
    std::shared_ptr<State> m_state;
};

class InfoTest : public ::testing::Test {
protected:
    InfoTest() {
        CInfoLocalDataManager::releaseSqlHelper();
        FileManager::removeItem(userFolder());
        CContext::clearContext();
        CContext::GetContext()->update([](CContextFields& f) {
            f.m_nUsernumber = 1001;
            f.m_szUsernumber = "1001";
            f.m_szUserpath = userFolder();
            f.m_nEnterprisenumber = kEnterprise;
        });
        FileManager::createDirectory(entFolder() + "/infodir", true);
        FileManager::createDirectory(entFolder() + "/download", true);
        EXPECT_TRUE(CBundleResource::copyToFolder("information", "db", entFolder()));
    }
    ~InfoTest() override {
        RunLoop::main().runPending();
        CInfoLocalDataManager::releaseSqlHelper();
        CContext::releaseContext();
        FileManager::removeItem(userFolder());
    }

    ManualClockScope clock;
};

}  // namespace infotest
