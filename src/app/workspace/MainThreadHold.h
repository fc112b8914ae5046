#pragma once
// A hold on a screen or view that work off the main thread keeps: screens and views are
// destroyed on the main thread only, so a hold dropped elsewhere hands its reference to the
// main queue instead of releasing it there (it may be the last one).

#include <memory>
#include <utility>

#include "CDispatchHelpers.h"
#include "Dispatch.h"

template <class T>
class MainThreadHold {
public:
    MainThreadHold() = default;
    explicit MainThreadHold(std::shared_ptr<T> held) : m_held(std::move(held)) {}
    MainThreadHold(const MainThreadHold&) = default;
    MainThreadHold(MainThreadHold&&) noexcept = default;
    MainThreadHold& operator=(const MainThreadHold& other) {
        MainThreadHold(other).swap(*this);
        return *this;
    }
    MainThreadHold& operator=(MainThreadHold&& other) noexcept {
        MainThreadHold(std::move(other)).swap(*this);
        return *this;
    }
    ~MainThreadHold() {
        if (m_held && !isMainThread())
            dispatchMainQueueAsync([held = std::move(m_held)]() mutable { held.reset(); });
    }

    T* operator->() const { return m_held.get(); }
    T& operator*() const { return *m_held; }
    const std::shared_ptr<T>& get() const { return m_held; }
    explicit operator bool() const { return static_cast<bool>(m_held); }
    void swap(MainThreadHold& other) noexcept { m_held.swap(other.m_held); }

private:
    std::shared_ptr<T> m_held;
};
