#pragma once

// Device handles for the tests of the C interface: handles whose device runs
// on a clock of the test's and counts its own lifetime, a device of neither
// model, and a recorder of the events that reach the C handlers.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "api/c_interface_internal.h"
#include "api/kinlet_internal.h"
#include "device/device_clock.h"
#include "support/wait_until.h"
#include "vetra/vetra.h"

namespace vetra::test {

enum class Model { Kinlet, KinletAnimate };

inline const char* modelName(Model model) {
    return model == Model::Kinlet ? "Kinlet" : "KinletAnimate";
}

// A wrapper of the model whose device takes its time from the given clock and
// counts in live how many such devices exist.
template <typename Wrapper>
class TestDevice final : public Wrapper {
  public:
    TestDevice(std::shared_ptr<internal::DeviceClock> clock, std::atomic<int>* live)
        : Wrapper(nullptr), m_live(live) {
        if (clock) {
            this->SetClock(std::move(clock));
        }
        if (m_live != nullptr) {
            ++*m_live;
        }
    }
    ~TestDevice() override {
        this->ShutDown();
        if (m_live != nullptr) {
            --*m_live;
        }
    }

  private:
    std::atomic<int>* m_live;
};

// Fills handle as the create function of the model does, with a TestDevice.
inline void createTestHandle(kl_base_t* handle, Model model,
                             std::shared_ptr<internal::DeviceClock> clock = nullptr,
                             std::atomic<int>* live = nullptr) {
    using vetra_c_sdk::internal::attach_device;
    using vetra_c_sdk::internal::KinletAnimateInternal;
    using vetra_c_sdk::internal::KinletInternal;
    if (model == Model::Kinlet) {
        attach_device(handle, std::make_unique<TestDevice<KinletInternal>>(clock, live),
                      &vetra_c_sdk::internal::kKinletVtable);
    } else {
        attach_device(handle, std::make_unique<TestDevice<KinletAnimateInternal>>(clock, live),
                      &vetra_c_sdk::internal::kKinletAnimateVtable);
    }
}

// A device behind a handle that is neither model; it counts as connected
// when told so, which lets calls past their connection check.
class ForeignDevice final : public vetra_c_sdk::internal::DeviceInternalBase {
  public:
    explicit ForeignDevice(bool connected = false) : m_connected(connected) {}
    void SetDispatchFunction(vetra_c_sdk::internal::EventDispatchFunction) override {}
    void AddEventHandler(void (*)(vetra_event*, void*), void*) override {}
    void AddInternalEventHandler(std::shared_ptr<internal::Eventing::EventHandler>) override {}
    bool IsConnected() const override { return m_connected; }
    void Disconnect() override {}
    void NotifyConnectionState(bool) override {}
    std::optional<vetra::Event> GetLatestEvent() const override { return std::nullopt; }
    void GetDeviceHealth(vetra_status*) override {}
    void GetConnectionStatus(bool*, bool*) override {}
    void SendConfigurationInternal(const uint8_t*, uint32_t) override {}
    void SetConnectionStateCallback(void (*)(bool, void*), void*) override {}
    void RemoveEventHandler(void (*)(vetra_event*, void*), void*) override {}

  private:
    bool m_connected;
};

// A C event handler that records the type of every event it receives.
class EventLog {
  public:
    static void handler(vetra_event* event, void* user) {
        static_cast<EventLog*>(user)->add(event->type);
    }

    void add(int32_t type) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_types.push_back(type);
        ++count;
    }
    std::vector<int32_t> types() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_types;
    }
    bool waitForCount(int n) {
        return waitUntil([&] { return count.load() >= n; });
    }

    std::atomic<int> count{0};

  private:
    std::mutex m_mutex;  // guards m_types
    std::vector<int32_t> m_types;
};

}  // namespace vetra::test
