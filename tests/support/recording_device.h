#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "device/base_vetra_device.h"

namespace vetra::test {

// The smallest concrete base device: it records the type of every event that
// reaches OnEvent, counts its disconnects and can run a hook in OnEvent (on
// the delivering thread, with no lock of the device held).
class RecordingDevice : public internal::BaseVetraDevice {
  public:
    using Hook = std::function<void(const internal::Eventing::Event&)>;

    explicit RecordingDevice(std::shared_ptr<internal::DeviceClock> clock = nullptr) {
        if (clock) {
            SetClock(std::move(clock));
        }
    }
    // OnEvent uses this object's members.
    ~RecordingDevice() override { ReleaseConnection(); }

    kl_base_t* GetBasePtr() override { return nullptr; }
    const kl_base_t* GetBasePtr() const override { return nullptr; }

    void Disconnect() override {
        ++disconnects;
        BaseVetraDevice::Disconnect();
    }

    void OnEvent(const internal::Eventing::Event& event) override {
        Hook hook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen.push_back(static_cast<uint32_t>(event.header.type));
            hook = m_hook;
        }
        if (hook) {
            hook(event);
        }
    }

    void setOnEvent(Hook hook) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hook = std::move(hook);
    }
    // The types of the events OnEvent received, in order.
    std::vector<uint32_t> seenTypes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    std::atomic<int> disconnects{0};

  private:
    std::mutex m_mutex;  // guards m_seen and m_hook
    std::vector<uint32_t> m_seen;
    Hook m_hook;
};

}  // namespace vetra::test
