#pragma once

#include <mutex>
#include <utility>
#include <vector>

namespace vetra::test {

// What callbacks on other threads saw, in the order they added it.
template <typename T>
class LockedList {
  public:
    void add(T item) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
    }
    std::vector<T> get() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_items;
    }

  private:
    mutable std::mutex m_mutex;  // guards m_items
    std::vector<T> m_items;
};

}  // namespace vetra::test
