#pragma once
// What a recording stand-in was asked to do (messages sent, URLs opened), kept in order
// for tests to read; safe to use from any thread.

#include <mutex>
#include <vector>

template <typename T>
class RecordedList {
public:
    void add(T item) {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    std::vector<T> items() const {
        std::lock_guard lock(m_mutex);
        return m_items;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_items.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<T> m_items;
};
