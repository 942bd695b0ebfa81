#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

namespace vetra_c_sdk::internal {

class DeviceInternalBase;

// Whether the device behind a handle still exists, for objects that work on
// the handle without owning it and may be destroyed after it (event managers,
// C++ devices that borrow a handle). They keep it by shared pointer; the
// device ends it once it delivers nothing any more, before any part of it
// goes, and waits for those that use it at that moment.
class DeviceLifetime {
  public:
    explicit DeviceLifetime(DeviceInternalBase& device) : m_device(&device) {}
    DeviceLifetime(const DeviceLifetime&) = delete;
    DeviceLifetime& operator=(const DeviceLifetime&) = delete;

    // Runs use(device) unless the device has ended, and keeps it from ending
    // meanwhile. False, without running use, once it has ended. use may wait
    // (for a delivery, say): the device stops delivering before it ends.
    template <typename Use>
    bool use(Use&& use) {
        DeviceInternalBase* device = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_device == nullptr) {
                return false;
            }
            device = m_device;
            ++m_users;
        }
        const Release release{*this};
        std::forward<Use>(use)(*device);
        return true;
    }

    // Waits until no use runs, then marks the device gone. Called by the
    // device itself; a second call does nothing.
    void end() noexcept {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [&] { return m_users == 0; });
        m_device = nullptr;
    }

  private:
    struct Release {
        DeviceLifetime& lifetime;
        ~Release() {
            {
                std::lock_guard<std::mutex> lock(lifetime.m_mutex);
                --lifetime.m_users;
            }
            lifetime.m_idle.notify_all();
        }
    };

    // Guards m_device and m_users; never held while a use runs, so a use may
    // take a use of its own (a handler that destroys another manager).
    std::mutex m_mutex;
    std::condition_variable m_idle;
    DeviceInternalBase* m_device;
    int m_users = 0;
};

}  // namespace vetra_c_sdk::internal
