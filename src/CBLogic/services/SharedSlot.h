#pragma once
// The process-wide slot through which a higher layer hands this one its implementation of an
// interface declared here, at start-up. Readers take a strong reference under the lock, so a
// replacement never pulls an object from under a caller; the one replaced is released after
// the lock, since its destructor may call back in.

#include <memory>
#include <mutex>
#include <utility>

template <typename T>
class SharedSlot {
public:
    std::shared_ptr<T> get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }
    void set(std::shared_ptr<T> value) {
        std::shared_ptr<T> old;
        std::lock_guard lock(m_mutex);
        old = std::exchange(m_value, std::move(value));
    }

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<T> m_value;
};
